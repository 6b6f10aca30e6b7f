/*
 * Builds the Qt form for a movement-correction run from a CAmcParametersDlg and writes the user's
 * entries back into it. The constructor fills every edit, radio group and check box from the data
 * it is given. take copies them back in a fixed order when the dialog is accepted. Radio buttons
 * carry ids equal to the position of their label, so an option index stored in the data maps
 * straight to a button and back. registerAmcParametersDialog ties this dialog to its data type and
 * must run once at start-up.
 */
#include "video/ui/AmcParametersDlgQt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/framework/qt/EditFieldsQt.h"

namespace {

// A column of radio buttons numbered from 0, the checked one given.
QButtonGroup* radioColumn(QWidget* owner, QVBoxLayout* column, const char* name,
                          std::initializer_list<const char*> labels, int checked) {
    // The group and its buttons are parented to owner, so Qt deletes them with the dialog; ids
    // start at 0 and rise by one per label in list order.
    auto* group = new QButtonGroup(owner);
    int id = 0;
    for (const char* label : labels) {
        auto* button = new QRadioButton(QString::fromLatin1(label), owner);
        // Each button is named after the group and its id, e.g. "method0", "method1" and "method2"
        // for three labels.
        button->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(name)).arg(id));
        group->addButton(button, id);
        column->addWidget(button);
        ++id;
    }
    // A checked value with no button of that id (e.g. -1, or 3 with three labels) leaves nothing
    // checked, and checkedId() later gives -1.
    if (QAbstractButton* b = group->button(checked)) b->setChecked(true);
    return group;
}

QCheckBox* checkBox(QWidget* owner, const char* name, const char* label, bool on) {
    auto* box = new QCheckBox(QString::fromLatin1(label), owner);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(on);
    return box;
}

} // namespace

AmcParametersDlgQt::AmcParametersDlgQt(CAmcParametersDlg& data, QWidget* parent)
    : DataDialogQt(data, "Movement correction Parameters", parent) {
    auto* original = new QGroupBox(QStringLiteral("Settings for Original method using full image"), this);
    auto* form = new QFormLayout(original);
    // Each edit starts with its value written by QString::number, so take reads back what the user
    // saw unless it was edited.
    m_range = namedEdit("range", QString::number(data.m_range), this);
    m_resolution = namedEdit("resolution", QString::number(data.m_resolution), this);
    m_step = namedEdit("step", QString::number(data.m_step), this);
    m_window = namedEdit("window", QString::number(data.m_window), this);
    m_limit = namedEdit("limit", QString::number(data.m_limit), this);
    m_lowpass = namedEdit("lowpass", QString::number(data.m_lowpass), this);
    form->addRow(
        QStringLiteral("Range to check movement over (%of image size).  Larger will slow processing, "
                       "but will follow faster movements."),
        m_range);
    form->addRow(
        QStringLiteral("Resolution (in pixels/lines).  Coarser (larger value) will speed up processing "
                       "but at expense of coarse movement correction."),
        m_resolution);
    form->addRow(
        QStringLiteral("Step between pixels in resolution window.  1= use every pixel, 2 every other "
                       "pixel etc.  Increase this value to speed up processing."),
        m_step);
    form->addRow(
        QStringLiteral("Reference window size (% of image size, centred in image).  Larger will slow "
                       "processing, but may include more features to correlate to."),
        m_window);
    form->addRow(QStringLiteral("Limit (%of range).  When movement exceeds this limit, the current image "
                                "becomes the new reference image."),
                 m_limit);
    // The method buttons sit in their own box inside the original-method group, as one row of its
    // form.
    auto* methodBox = new QGroupBox(QStringLiteral("Method"), original);
    auto* methodColumn = new QVBoxLayout(methodBox);
    m_method = radioColumn(this, methodColumn, "method", {"Random points", "Grid of points", "Grid of lines"},
                           data.m_method);
    form->addRow(methodBox);
    form->addRow(
        QStringLiteral("Low pass filter window size (pixels).  Filters image before correlating image.  "
                       "Use zero for no filtering."),
        m_lowpass);
    m_layout->addWidget(original);

    // The region-mode column goes straight onto the dialog's layout, outside the original-method
    // group, because it chooses between that group and the fast settings below.
    auto* modeColumn = new QVBoxLayout;
    m_regionMode = radioColumn(
        this, modeColumn, "regionMode",
        {"Fast method use whole image", "Fast method use AMC regions", "Original method"}, data.m_regionMode);
    m_layout->addLayout(modeColumn);

    auto* fast = new QFormLayout;
    m_threshold = namedEdit("threshold", QString::number(data.m_threshold), this);
    m_ref = namedEdit("ref", QString::number(data.m_ref), this);
    fast->addRow(
        QStringLiteral("Fast method rms error threshold.    Raise to allow poorer fit before failing."),
        m_threshold);
    fast->addRow(QStringLiteral("Fast method reference window size as % of image"), m_ref);
    m_layout->addLayout(fast);

    auto* baseBox = new QGroupBox(QStringLiteral("Reference image"), this);
    auto* baseColumn = new QVBoxLayout(baseBox);
    // Reference-image choice: ids 0 to 2 in label order, stored as data.m_basemethod.
    m_basemethod = radioColumn(this, baseColumn, "basemethod",
                               {"Auto", "Previous image", "Always first image"}, data.m_basemethod);
    m_layout->addWidget(baseBox);

    // The three switches start from the data's flags and are copied back unchanged by take.
    m_restart = checkBox(this, "restart", "Restart at threshold failure", data.m_restart);
    m_autothreshold = checkBox(this, "autothreshold", "Auto threshold", data.m_autothreshold);
    m_showProgress =
        checkBox(this, "showProgress", "Show progress with whole image (slower)", data.m_showProgress);
    m_layout->addWidget(m_restart);
    m_layout->addWidget(m_autothreshold);
    m_layout->addWidget(m_showProgress);
    addButtons();
}

bool AmcParametersDlgQt::take(CAmcParametersDlg& data) {
    // The edits are read in this order and the || stops at the first that does not parse,
    // returning false; data members of edits read before it have already been overwritten.
    if (!takeInt(m_range, &data.m_range) || !takeInt(m_resolution, &data.m_resolution) ||
        !takeInt(m_step, &data.m_step) || !takeInt(m_window, &data.m_window) ||
        !takeInt(m_limit, &data.m_limit) || !takeInt(m_lowpass, &data.m_lowpass) ||
        !takeDouble(m_threshold, &data.m_threshold) || !takeDouble(m_ref, &data.m_ref))
        return false;
    // checkedId is the chosen button's label position, or -1 when no button in the group is
    // checked.
    data.m_method = m_method->checkedId();
    data.m_regionMode = m_regionMode->checkedId();
    data.m_basemethod = m_basemethod->checkedId();
    data.m_restart = m_restart->isChecked();
    data.m_autothreshold = m_autothreshold->isChecked();
    data.m_showProgress = m_showProgress->isChecked();
    return true;
}

// Without this call the dialog type is not linked to CAmcParametersDlg.
void registerAmcParametersDialog() {
    registerDataDialog<AmcParametersDlgQt, CAmcParametersDlg>();
}
