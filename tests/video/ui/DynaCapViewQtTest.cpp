// The video view in the main window: a ".dvt" opened through its template gets it, with
// the scroll bar over the frames; the keys' commands step, play to the end and loop on
// the real timer, a mouse drag corrects movement into the movie's offsets, and a print
// puts the open measurement table under the image.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <QApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>

#include "imagecore/Movie.h"
#include "imagedoc/ui/ImagePrintQt.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/res/commands.h"
#include "shell/ui/StatusDlg.h"
#include "support/ImageWindowFixture.h"
#include "support/InContext.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/VideoSequenceFile.h"
#include "support/VideoWindowFixture.h"
#include "video/DynaCapDoc.h"
#include "video/ui/DynaCapView.h"
#include "video/ui/DynamicViews.h"

namespace {

// The global position is mapped from the widget. sendEvent delivers the event synchronously, so
// the view has handled it when this returns.
void sendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(&w, &event);
}

class DynaCapViewQt : public VideoWindowFixture {
protected:
    // A ".dvt" over a ".mve" of count 32 x 24 frames; frame i is grey level 10 i, field
    // number 2 i.
    std::string writeSequence(int count, double fps) {
        // The movie is recorded in memory, filled frame by frame, stopped, and then written by
        // writeVideoDocument as a ".dvt" beside its movie at the given fps.
        CZZMovie movie;
        EXPECT_TRUE(movie.Record(count, "", 0, 0, 0, 32, 24, nullptr, false));
        CZZimage image(32, 24, -1, 0, ZZ_GREY);
        for (int i = 0; i < count; ++i) {
            for (int y = 0; y < 24; ++y)
                std::fill(image.row(y), image.row(y) + 32, uint8_t(10 * i));
            image.setFieldNumber(2 * i);
            movie.appendFrame(&image, 0, true);
        }
        movie.stopRecording();
        return writeVideoDocument(dir, movie, fps);
    }

    // This returns nullptr if opening fails or the document has anything other than one view.
    CDynaCapView* open(const std::string& path) {
        CDocument* doc = tmpl->OpenDocumentFile(path, true);
        if (doc == nullptr || doc->views().size() != 1) return nullptr;
        processFor(0);
        return dynamic_cast<CDynaCapView*>(doc->views().front());
    }

    // The CCmdUI is routed through the frame the way a menu would be, so m_bEnabled and m_nCheck
    // show the state that command's item would get.
    CCmdUI state(unsigned id) {
        CCmdUI cmd(id);
        frame->OnCmdMsg(id, &cmd);
        return cmd;
    }
};

TEST_F(DynaCapViewQt, ADvtOpensInTheVideoViewThatStepsAndPlaysToTheEnd) {
    CDynaCapView* view = open(writeSequence(6, 100.0));
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    ASSERT_TRUE(doc.HasFrames());
    // 100 frames a second gives 1000 / 100 = 10, and six frames make a scroll range of 0 to 5.
    EXPECT_EQ(doc.m_frameInterval, 10);
    EXPECT_EQ(view->frameScrollBar()->maximum(), 5);
    EXPECT_EQ(view->frameScrollBar()->value(), 0);
    ASSERT_NE(frame->statusBox(), nullptr);
    // The status box must be owned by this view before its lines describe this document's frames.
    frame->statusBox()->SetOwner(view);

    ASSERT_TRUE(frame->SendCommand(ID_STEP_FORWARD));
    EXPECT_EQ(doc.Movie()->currentFrame(), 1);
    EXPECT_EQ(doc.GetImage()->row(0)[0], 10);
    EXPECT_EQ(view->frameScrollBar()->value(), 1);
    EXPECT_EQ(frame->statusBox()->GetLine(4), "Image# 001/006");
    EXPECT_EQ(frame->statusBox()->GetLine(5), "Field#   2");
    EXPECT_EQ(frame->statusBox()->GetLine(8), "00:00.01");
    // The scroll bar's page step goes (6 - 1) / 10 = 0 frames: nowhere.
    view->frameScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(doc.Movie()->currentFrame(), 5);
    // A single step back moves one frame, from 5 to 4, and the slider follows.
    view->frameScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(doc.Movie()->currentFrame(), 4);
    EXPECT_EQ(view->frameScrollBar()->sliderPosition(), 4);

    // P plays on the timer and stops after the last frame, showing frame 0 again.
    EXPECT_TRUE(state(ID_PLAY).m_bEnabled);
    ASSERT_TRUE(frame->SendCommand(ID_PLAY));
    EXPECT_TRUE(view->playing());
    EXPECT_EQ(state(ID_PLAY).m_nCheck, 1);
    EXPECT_EQ(state(ID_CONTROLS_LOOP).m_nCheck, 0);
    // waitFor keeps the event loop and the play timer running until play stops on its own after
    // the last frame.
    ASSERT_TRUE(waitFor([&] { return !view->playing(); }));
    EXPECT_EQ(doc.Movie()->currentFrame(), 0);
    EXPECT_EQ(state(ID_PLAY).m_nCheck, 0);

    // F four times: sixteen frames a tick, still stopping at the end.
    ASSERT_TRUE(frame->SendCommand(ID_PLAY));
    for (int i = 0; i < 4; ++i)
        frame->SendCommand(ID_PLAY_FASTER);
    // Four ID_PLAY_FASTER commands leave speed() at 16 while the playback is still running.
    EXPECT_EQ(view->logic().speed(), 16);
    ASSERT_TRUE(waitFor([&] { return !view->playing(); }));

    // Ctrl+L loops until Stop.
    ASSERT_TRUE(frame->SendCommand(ID_CONTROLS_LOOP));
    EXPECT_EQ(state(ID_CONTROLS_LOOP).m_nCheck, 1);
    int wraps = 0;
    // wraps counts each poll that finds the last frame. Two of them followed by frame 0 mean play
    // passed the end and went on from the start instead of stopping.
    ASSERT_TRUE(waitFor([&] {
        if (doc.Movie()->currentFrame() == 5) ++wraps;
        return wraps >= 2 && doc.Movie()->currentFrame() == 0;
    }));
    EXPECT_TRUE(view->playing());
    // Stop ends the playback and also clears the loop mode.
    ASSERT_TRUE(frame->SendCommand(ID_STOP));
    EXPECT_FALSE(view->playing());
    EXPECT_FALSE(view->logic().looping());
}

// File/Import AVI... in a video window: the window then shows the AVI's sequence under its
// name, with its frame count in the scroll bar and in the status box.
TEST_F(DynaCapViewQt, AfterImportingAnAviTheWindowIsNamedAndCountedAfterIt) {
    CDynaCapView* view = open(writeSequence(6, 25.0));
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    ASSERT_NE(frame->statusBox(), nullptr);
    frame->statusBox()->SetOwner(view);
    ASSERT_TRUE(frame->SendCommand(ID_STEP_FORWARD));
    EXPECT_EQ(frame->statusBox()->GetLine(4), "Image# 001/006");

    CZZMovie clip;
    ASSERT_TRUE(clip.Record(3, "", 0, 0, 0, 16, 8, nullptr, false));
    CZZimage image(16, 8, -1, 0, ZZ_GREY);
    for (int i = 0; i < 3; ++i) {
        image.setFieldNumber(2 * i);
        clip.appendFrame(&image, 0, true);
    }
    clip.stopRecording();
    const std::string avi = dir.file("clip.avi");
    std::string report;
    // The three-frame clip is written as a real AVI, and report collects what saveAVI says if it
    // fails.
    ASSERT_TRUE(clip.saveAVI(avi.c_str(), &report, 10, 1, 0, -1, false)) << report;
    // This queued answer stands in for the user in the file dialog that ID_FILE_IMPORT_AVI opens.
    script.openFileAnswers.push_back(avi);
    ASSERT_TRUE(frame->SendCommand(ID_FILE_IMPORT_AVI));
    // processFor(0) lets the title and scroll bar updates that the import posted take effect.
    processFor(0);

    EXPECT_EQ(doc.GetTitle(), avi + ".dvt");
    auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->windowTitle().toStdString(), avi + ".dvt");
    EXPECT_EQ(doc.m_frameCount, 3);
    EXPECT_EQ(view->frameScrollBar()->maximum(), 2);
    // After the import, the status box restarts at frame 0 of the clip's 3 frames, with field 0.
    EXPECT_EQ(frame->statusBox()->GetLine(4), "Image# 000/003");
    EXPECT_EQ(frame->statusBox()->GetLine(5), "Field#   0");
}

TEST_F(DynaCapViewQt, DraggingTheImageCorrectsTheFramesFromTheCurrentOne) {
    CDynaCapView* view = open(writeSequence(4, 25.0));
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    // The shift between two client points, in image pixels at the view's zoom.
    const auto shift = [&](QPoint from, QPoint to) {
        CPoint a(from.x(), from.y()), b(to.x(), to.y());
        view->ClientToImage(&a);
        view->ClientToImage(&b);
        return CPoint(b.x - a.x, b.y - a.y);
    };
    ASSERT_TRUE(frame->SendCommand(ID_STEP_FORWARD));
    // The test steps to frame 1 first so the drag starts from a frame after the first one. The
    // command turns on the correct-movement mode that the drag needs.
    ASSERT_TRUE(frame->SendCommand(ID_CORRECT_MOVEMENT));
    EXPECT_EQ(state(ID_CORRECT_MOVEMENT).m_nCheck, 1);

    const CPoint first = shift(QPoint(10, 10), QPoint(30, 2));
    // The drag must map to a nonzero image shift; otherwise a correction could not be told apart
    // from none.
    ASSERT_NE(first, CPoint(0, 0));
    sendMouse(*view, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    sendMouse(*view, QEvent::MouseMove, QPoint(30, 2), Qt::NoButton, Qt::LeftButton);
    // While the button is held the view shows the difference image, and grab renders it, so the
    // drawing path in this mode runs.
    EXPECT_TRUE(view->logic().ShowsDifference());
    EXPECT_FALSE(view->grab().toImage().isNull());
    sendMouse(*view, QEvent::MouseButtonRelease, QPoint(30, 2), Qt::LeftButton, Qt::NoButton);
    // The release applied the shift to the current frame, 1, and to every later frame, while frame
    // 0 keeps its zero offset.
    for (int i = 0; i < 4; ++i) {
        const MovieFrameRecord* r = doc.Movie()->frameRecord(i);
        EXPECT_EQ(CPoint(r->originx, r->originy), i == 0 ? CPoint(0, 0) : first) << "frame " << i;
    }
    EXPECT_TRUE(doc.IsModified());

    // Shift at the release keeps the correction to the current frame; Esc ends the mode.
    ASSERT_TRUE(frame->SendCommand(ID_STEP_FORWARD));
    const CPoint second = shift(QPoint(10, 10), QPoint(40, 10));
    ASSERT_NE(second, CPoint(0, 0));
    sendMouse(*view, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    sendMouse(*view, QEvent::MouseMove, QPoint(40, 10), Qt::NoButton, Qt::LeftButton);
    sendMouse(*view, QEvent::MouseButtonRelease, QPoint(40, 10), Qt::LeftButton, Qt::NoButton,
              Qt::ShiftModifier);
    // The shift release corrected only frame 2, which now sums both drags, while frame 3 keeps the
    // first drag alone.
    EXPECT_EQ(doc.Movie()->frameRecord(2)->originx, first.x + second.x);
    EXPECT_EQ(doc.Movie()->frameRecord(3)->originx, first.x);
    // ID_CANCEL_TOOL, the command Esc sends, leaves the mode and unchecks its command.
    ASSERT_TRUE(frame->SendCommand(ID_CANCEL_TOOL));
    EXPECT_FALSE(view->logic().correctMovement());
    EXPECT_EQ(state(ID_CORRECT_MOVEMENT).m_nCheck, 0);
}

TEST_F(DynaCapViewQt, PrintingPutsTheMeasurementTableUnderTheImage) {
    CDynaCapView* view = open(writeSequence(2, 25.0));
    ASSERT_NE(view, nullptr);
    InContext<CResultDoc> table;
    // Auto-delete is off so that the InContext keeps ownership of the table.
    table.m_bAutoDelete = false;
    const ResultColumnDesc columns[] = {{0, 1, "line", 12, 12, 0}, {1, 1, "velocity", 14, 12, 0}};
    table.AddColumns(2, columns);
    CResultRecord row;
    row.m_text1 = "seq.dvt";
    row.m_text2 = "vessel-seven";
    ASSERT_TRUE(table.AddRow(row));
    // On a page of its own the rows begin right under the image, which the table would
    // otherwise leave white.
    const auto inkUnderImage = [&] {
        // The page is drawn into a white image. bottom is the printed image's lower edge, its 24
        // rows times the placement scale, and dark pixels are counted in the 39 rows below it.
        QImage page(1000, 1400, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        const ImagePrintPlacement at = printImagePage(*view, painter, page.rect(), 100, 100, 0);
        painter.end();
        const int bottom = at.origin.y + 24 * at.scale;
        int ink = 0;
        for (int y = bottom + 1; y < std::min(bottom + 40, page.height()); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128) ++ink;
        return ink;
    };
    EXPECT_EQ(inkUnderImage(), 0);
    // Pointing measurementResults at the table is what makes printing add it under the image.
    app->context().measurementResults = &table;
    EXPECT_GT(inkUnderImage(), 0);
    // The same table must also reach a real 300 dpi PDF. pdftotext, which must be on the path,
    // turns the PDF into words within a 60-second limit.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(300);
    printer.setOutputFileName(QString::fromStdString(dir.file("page.pdf")));
    ASSERT_TRUE(printImageView(*view, printer));
    QProcess text;
    text.start("pdftotext",
               {QString::fromStdString(dir.file("page.pdf")), QString::fromStdString(dir.file("page.txt"))});
    ASSERT_TRUE(text.waitForFinished(60000));
    std::ifstream in(dir.file("page.txt"));
    const std::string words{std::istreambuf_iterator<char>(in), {}};
    // Both a cell value and a column title must appear in the printed text.
    EXPECT_NE(words.find("vessel-seven"), std::string::npos) << words;
    EXPECT_NE(words.find("velocity"), std::string::npos) << words;
}

} // namespace
