/*
 * Registers how a video document gets its view, and the Qt dialogs for three video data
 * structures, then hands on to the other video dialogs' and views' registrations. Each dialog
 * class wraps its data struct: the constructor fills named line edits from the struct's fields,
 * and take copies the edited text back into it. A video document's view factory only exists once
 * registerDynamicViews has run.
 */
#include "video/ui/DynamicViews.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "imagedoc/ui/ZBasicView.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/DataDialogQt.h"
#include "platform/framework/qt/EditFieldsQt.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "shell/TemplateTable.h"
#include "video/DynaCapDlgs.h"
#include "video/DynaCapDoc.h"
#include "video/ui/AmcParametersDlgQt.h"
#include "video/ui/AviExportDlgQt.h"
#include "video/ui/DynaCapView.h"
#include "video/ui/FcfView.h"
#include "video/ui/FtpDialogsQt.h"
#include "video/ui/OpenCytoscanDlgQt.h"
#include "video/ui/ZZcytoView.h"

namespace {

class VideoPropertiesDlgQt : public DataDialogQt<CVideoPropertiesDlg> {
public:
    VideoPropertiesDlgQt(CVideoPropertiesDlg& data, QWidget* parent)
        : DataDialogQt(data, "Video Sequence Properties", parent) {
        m_path = namedEdit("moviePath", QString::fromStdString(data.m_moviePath), this);
        // Fifteen significant digits keep a rate such as 29.97 exact in the edit; the default six
        // digits could round a longer rate.
        m_fps = namedEdit("fps", QString::number(data.m_fps, 'g', 15), this);
        m_rate = namedEdit("rate", QString::number(data.m_rate), this);
        m_scale = namedEdit("scale", QString::number(data.m_scale), this);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Video data filename"), m_path);
        form->addRow(QStringLiteral("Frames per second"), m_fps);
        form->addRow(QStringLiteral("avi rate"), m_rate);
        form->addRow(QStringLiteral("/ avi scale"), m_scale);
        m_layout->addLayout(form);
        addButtons();
    }

private:
    bool take(CVideoPropertiesDlg& data) override {
        data.m_moviePath = m_path->text().toStdString();
        // The && chain stops at the first field that does not take, so the fields after it are
        // left as they were and take returns false.
        return takeDouble(m_fps, &data.m_fps) && takeInt(m_rate, &data.m_rate) &&
               takeInt(m_scale, &data.m_scale);
    }

    QLineEdit* m_path;
    QLineEdit* m_fps;
    QLineEdit* m_rate;
    QLineEdit* m_scale;
};

class SelectImagesDlgQt : public DataDialogQt<CSelectImagesDlg> {
public:
    SelectImagesDlgQt(CSelectImagesDlg& data, QWidget* parent) : DataDialogQt(data, "Select Images", parent) {
        m_first = namedEdit("first", QString::number(data.m_first), this);
        m_last = namedEdit("last", QString::number(data.m_last), this);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("select range of images from image number:"), m_first);
        form->addRow(QStringLiteral("upto, but not including image number:"), m_last);
        m_layout->addLayout(form);
        // The note from the data class is shown under the two numbers as Latin-1 text.
        m_layout->addWidget(new QLabel(QString::fromLatin1(CSelectImagesDlg::kNote), this));
        addButtons();
    }

private:
    bool take(CSelectImagesDlg& data) override {
        // Both bounds are taken as plain integers; nothing here checks that first is below last.
        return takeInt(m_first, &data.m_first) && takeInt(m_last, &data.m_last);
    }

    QLineEdit* m_first;
    QLineEdit* m_last;
};

class PlaybackDlgQt : public DataDialogQt<CPlaybackDlg> {
public:
    PlaybackDlgQt(CPlaybackDlg& data, QWidget* parent) : DataDialogQt(data, "Playback", parent) {
        m_interval = namedEdit("interval", QString::number(data.m_interval), this);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("wait between images"), m_interval);
        // The unit label sits in the value column of a row with an empty label, so it reads under
        // the interval field.
        form->addRow(QString(), new QLabel(QStringLiteral("msecs"), this));
        m_layout->addLayout(form);
        addButtons();
    }

private:
    bool take(CPlaybackDlg& data) override { return takeInt(m_interval, &data.m_interval); }

    QLineEdit* m_interval;
};

} // namespace

void registerDynamicViews() {
    // Video documents are only ever made by their templates: reference the class so it is linked.
    (void)RUNTIME_CLASS(CDynaCapDoc)->m_lpszClassName;
    registerViewFactory("CDynaCapDoc",
                        [](CDocTemplate& tmpl, const DocTemplateRow&, CMDIFrameWnd& mainFrame) {
                            auto* main = dynamic_cast<CMDIFrameWndQt*>(&mainFrame);
                            if (main == nullptr) {
                                LogPrintf("video views: the main frame is not a Qt frame\n");
                                return;
                            }
                            // Only a CDynaCapDoc gets a CDynaCapView; any other document gets null
                            // and no view.
                            setViewFactory(tmpl, *main, [](CDocument& doc) -> CViewQt* {
                                auto* video = dynamic_cast<CDynaCapDoc*>(&doc);
                                return video != nullptr ? new CDynaCapView(*video) : nullptr;
                            });
                        });
    // Each dialog is registered against its data type, so a request for that data struct's dialog
    // opens the matching Qt dialog.
    registerDataDialog<VideoPropertiesDlgQt, CVideoPropertiesDlg>();
    registerDataDialog<SelectImagesDlgQt, CSelectImagesDlg>();
    registerDataDialog<PlaybackDlgQt, CPlaybackDlg>();
    registerAviExportDialog();
    registerOpenCytoscanDialog();
    registerFtpDialogs();
    registerAmcParametersDialog();
    registerRecordingViews();
    registerFcfViews();
}
