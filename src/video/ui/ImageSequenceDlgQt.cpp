/*
 * Provides the Qt form for the image sequence settings. The edits are created empty and filled by
 * refresh from m_shown, a working copy of the data. Finishing the frames, skip or duration edit,
 * or pressing browse, parses all edits into a copy of m_shown and lets the data class check or
 * recompute the copy. On success the copy is kept and every field is redrawn, including the size,
 * memory and rate texts. take parses into whatever object it is given, so it serves these live
 * updates as well as the base class.
 */
#include "video/ui/ImageSequenceDlgQt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/framework/qt/EditFieldsQt.h"

ImageSequenceDlgQt::ImageSequenceDlgQt(CImageSequenceDlg& data, QWidget* parent)
    : DataDialogQt(data, "Image Sequence Settings", parent), m_shown(data) {
    m_frames = namedEdit("frames", QString(), this);
    m_skip = namedEdit("skip", QString(), this);
    m_duration = namedEdit("duration", QString(), this);
    m_loop = new QCheckBox(QStringLiteral("Loop (record until stopped)"), this);
    m_loop->setObjectName(QStringLiteral("loop"));
    m_direct = new QCheckBox(QStringLiteral("save direct to disc"), this);
    m_direct->setObjectName(QStringLiteral("direct2disc"));
    m_folder = namedEdit("folder", QString(), this);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("browse"));
    m_browse->setAutoDefault(false);
    m_baseName = namedEdit("basename", QString(), this);
    m_size = new QLabel(this);
    m_size->setObjectName(QStringLiteral("size"));
    m_memory = new QLabel(this);
    m_memory->setObjectName(QStringLiteral("memory"));
    m_rate = new QLabel(this);
    m_rate->setObjectName(QStringLiteral("rate"));

    auto* grid = new QGridLayout;
    int row = 0;
    auto addRow = [&](const char* label, QWidget* field, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(field, row, 1);
        if (extra != nullptr) grid->addWidget(extra, row, 2);
        ++row;
    };
    addRow("Number of frames to acquire", m_frames);
    addRow("Frames to skip between each saved frame", m_skip);
    addRow("Duration of recording (secs.)", m_duration);
    // The two check boxes sit in the field column with no label.
    grid->addWidget(m_loop, row++, 1);
    grid->addWidget(m_direct, row++, 1);
    addRow("folder", m_folder, m_browse);
    addRow("base filename", m_baseName);
    addRow("using current source ROI:", m_size);
    addRow("memory required :", m_memory);
    addRow("required transfer rate:", m_rate);
    m_layout->addLayout(grid);
    addButtons();

    connect(m_frames, &QLineEdit::editingFinished, this, &ImageSequenceDlgQt::framesOrSkipDone);
    connect(m_skip, &QLineEdit::editingFinished, this, &ImageSequenceDlgQt::framesOrSkipDone);
    connect(m_duration, &QLineEdit::editingFinished, this, &ImageSequenceDlgQt::durationDone);
    connect(m_direct, &QCheckBox::toggled, this, [this](bool on) {
        m_folder->setEnabled(on);
        m_browse->setEnabled(on);
    });
    connect(m_browse, &QPushButton::clicked, this, &ImageSequenceDlgQt::browse);
    refresh();
}

// Setting the direct check box can fire toggled and enable the folder edits from it. The
// folderEnabled lines after it decide the final state.
void ImageSequenceDlgQt::refresh() {
    m_frames->setText(QString::number(m_shown.m_frames));
    m_skip->setText(QString::number(m_shown.m_skip));
    m_duration->setText(QString::number(m_shown.m_duration));
    m_loop->setChecked(m_shown.m_loop);
    m_direct->setChecked(m_shown.m_direct2disc);
    m_folder->setText(QString::fromStdString(m_shown.m_folder));
    m_folder->setEnabled(m_shown.folderEnabled());
    m_browse->setEnabled(m_shown.folderEnabled());
    m_baseName->setText(QString::fromStdString(m_shown.m_baseName));
    m_size->setText(QString::fromStdString(m_shown.sizeText()));
    m_memory->setText(QString::fromStdString(m_shown.memoryText()));
    m_rate->setText(QString::fromStdString(m_shown.rateText()));
}

// The numbers parse first and the first bad one stops the call; the check boxes and texts are
// copied only when all three parse.
bool ImageSequenceDlgQt::take(CImageSequenceDlg& data) {
    if (!takeInt(m_frames, &data.m_frames) || !takeInt(m_skip, &data.m_skip) ||
        !takeInt(m_duration, &data.m_duration))
        return false;
    data.m_loop = m_loop->isChecked();
    data.m_direct2disc = m_direct->isChecked();
    data.m_folder = m_folder->text().toStdString();
    data.m_baseName = m_baseName->text().toStdString();
    return true;
}

// Works on a copy, so an entry that does not parse or fails validation leaves m_shown and the
// fields unchanged. computeDuration runs only on a copy that validated.
void ImageSequenceDlgQt::framesOrSkipDone() {
    CImageSequenceDlg typed = m_shown;
    if (!take(typed)) return;
    if (std::optional<std::string> problem = typed.validate()) {
        refuse(*problem);
        return;
    }
    m_shown = typed;
    m_shown.computeDuration();
    refresh();
}

void ImageSequenceDlgQt::durationDone() {
    CImageSequenceDlg typed = m_shown;
    if (!take(typed)) return;
    // On this path the frames are derived before validation, so validate checks the derived count.
    // The frames/skip path validates the typed values first.
    typed.framesFromDuration();
    if (std::optional<std::string> problem = typed.validate()) {
        refuse(*problem);
        return;
    }
    m_shown = typed;
    refresh();
}

void ImageSequenceDlgQt::browse() {
    CImageSequenceDlg typed = m_shown;
    // The typed edits are kept before browsing; otherwise refresh would rewrite every field from
    // m_shown and lose them.
    if (!take(typed)) return;
    m_shown = typed;
    m_shown.browseFolder();
    refresh();
}

void registerImageSequenceDialog() {
    registerDataDialog<ImageSequenceDlgQt, CImageSequenceDlg>();
}
