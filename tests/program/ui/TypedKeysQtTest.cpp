// Keys typed into the main window as the keyboard types them, through its shortcut map: a
// running chart takes every letter and digit, also those the main window's key table holds
// for the images, and an image window still answers those keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest/QTest>

#include "charts/ChartMarker.h"
#include "charts/ZchartDoc.h"
#include "imagecore/DisplayPalettes.h"
#include "imagedoc/ZBasicDoc.h"
#include "program/ui/EveryWindowFixture.h"

namespace {

struct Typed {
    char character; // what the key types, also the label of the marker it inserts
    Qt::KeyboardModifiers mods;
};

// B, 7 and D are in no key table; A, C and Shift+C are the main window's display keys.
const Typed kTyped[] = {
    {'b', Qt::NoModifier},    {'a', Qt::NoModifier}, {'c', Qt::NoModifier},
    {'C', Qt::ShiftModifier}, {'7', Qt::NoModifier}, {'d', Qt::NoModifier},
};

class TypedKeys : public EveryWindowFixture {
protected:
    void SetUp() override {
        EveryWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        // Keys go to the active window only.
        ASSERT_TRUE(waitFor([&] {
            frame->activateWindow();
            return QApplication::activeWindow() == frame.get();
        }));
    }

    // The window of a view in front and the view with the focus, as a click on it leaves them.
    bool focusOn(CView* view) {
        auto* w = dynamic_cast<QWidget*>(view);
        if (w == nullptr) return false;
        QMdiSubWindow* sub = nullptr;
        for (QWidget* p = w; p != nullptr && sub == nullptr; p = p->parentWidget())
            sub = qobject_cast<QMdiSubWindow*>(p);
        if (sub == nullptr) return false;
        frame->activateWindow();
        frame->mdiArea()->setActiveSubWindow(sub);
        w->setFocus(Qt::MouseFocusReason);
        return QApplication::focusWidget() == w && QApplication::activeWindow() == frame.get();
    }

    // An image window with a picture, whose display keys the main window's key table holds.
    ZBasicDoc* openImage() {
        auto* doc = dynamic_cast<ZBasicDoc*>(app->context().imageTemplate->OpenDocumentFile(std::string()));
        if (doc == nullptr) return nullptr;
        doc->m_image = std::make_unique<CZZimage>(64, 48, -1, 0, ZZ_GREY);
        doc->UpdateAllViews(nullptr);
        processFor(0);
        return doc;
    }

    static std::vector<std::string> labels(const ZchartDoc& doc) {
        std::vector<std::string> out;
        for (POSITION pos = doc.content.markers.GetHeadPosition(); pos != nullptr;)
            out.push_back(static_cast<const CMarker*>(doc.content.markers.GetNext(pos))->label);
        return out;
    }
};

} // namespace

TEST_F(TypedKeys, ARunningChartTakesEveryLetterAndDigit) {
    struct Chart {
        const char* name;
        CDocTemplate* tmpl;
    };
    const Chart charts[] = {
        {"instrument monitor", app->context().tav1Template},
        {"live line scan", app->context().linescanTemplate},
    };
    for (const Chart& c : charts) {
        SCOPED_TRACE(c.name);
        // The image window was the one in front when the window's keys were last brought up
        // to date: its display keys were live then.
        ZBasicDoc* image = openImage();
        ASSERT_NE(image, nullptr);
        frame->OnIdleUpdateCmdUI();
        ASSERT_NE(c.tmpl, nullptr);
        auto* doc = dynamic_cast<ZchartDoc*>(c.tmpl->OpenDocumentFile(std::string()));
        ASSERT_NE(doc, nullptr);
        processFor(0);
        ASSERT_FALSE(doc->views().empty());
        CView* view = doc->views().front();
        ASSERT_TRUE(frame->SendCommand(ID_RUN_MONITOR));
        ASSERT_TRUE(doc->running);
        ASSERT_TRUE(focusOn(view));
        // Typed at once, before any idle pass: as a click and a key a moment apart.
        std::vector<std::string> expected = labels(*doc);
        for (const Typed& t : kTyped) {
            QTest::keyClick(QApplication::focusWidget(), t.character, t.mods);
            expected.push_back(std::string(1, t.character));
        }
        EXPECT_EQ(labels(*doc), expected);
        frame->SendCommand(ID_STOP_MONITOR);
        closeEverything();
    }
}

TEST_F(TypedKeys, TheImageWindowsDisplayKeysStillWorkThere) {
    // A chart in front last, its window's keys brought up to date then.
    CDocument* chart = app->context().chartTemplate->OpenDocumentFile(std::string());
    ASSERT_NE(chart, nullptr);
    processFor(0);
    frame->OnIdleUpdateCmdUI();
    ZBasicDoc* image = openImage();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(focusOn(image->views().front()));
    const int32_t first = image->m_paletteIndex;
    const bool autoContrast = app->context().displayContrast.autoContrast;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C);
    EXPECT_EQ(image->m_paletteIndex, (first + 1) % kDisplayPalettes);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ShiftModifier);
    EXPECT_EQ(image->m_paletteIndex, first);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    EXPECT_NE(app->context().displayContrast.autoContrast, autoContrast);
    // From the main window's own part, the image still the window in front: the main
    // window's table takes the keys to it.
    frame->mdiArea()->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), frame->mdiArea());
    QTest::keyClick(frame->mdiArea(), Qt::Key_C);
    EXPECT_EQ(image->m_paletteIndex, (first + 1) % kDisplayPalettes);
    closeEverything();
}
