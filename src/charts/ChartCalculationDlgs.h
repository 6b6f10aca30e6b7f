#pragma once
// The dialogs of the chart calculations as data: "Apply Smoothing" (modal) and
// the modeless "Artifact Filter", whose window the chart views open and close.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/framework/Ui.h"
#include "shell/ModelessWindows.h"
#include "shell/res/commands.h"
#include "signal/ArtifactFilter.h"

// Dialog 8072: one of the four fixed time constants or a typed one.
class CSmoothingDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_SMOOTHING;
    static constexpr float kMaxTimeConstant = 1000.0f;

    // A choice must be made; the typed value within 0 to 1000 seconds.
    std::optional<std::string> validate() const override;

    int choice = -1; // 0-4, -1 when none
    float other = 1.0f;
};

// What receives the dialog's changes (WM_USER + 6): the chart view that opened it.
class IArtifactFilterTarget {
public:
    virtual ~IArtifactFilterTarget() = default;
    virtual intptr_t OnArtifactFilterApply() = 0;
};

// Dialog 8024 "Artifact Filter". Limits are edited in the trace's units and kept
// in raw units: shown = raw x scale. The window is the Qt side's; at most one
// exists, held in the context's modeless windows (artifactFilterDlgIn).
class CArtifactFilterDlg : public ModelessWindow {
public:
    static constexpr unsigned kDialogId = IDD_ARTIFACT_FILTER;

    CArtifactFilterDlg();

    // The eight filter fields from settings; the display scales from the trace's
    // y scale (1.0 for a limit in percent); then the controls show them.
    void Fill(IArtifactFilterTarget* target, const ArtifactFilterSettings& s, const std::string& yUnits,
              double yScale);
    ArtifactFilterSettings Settings() const;
    // Raw limits to the shown ones, and back.
    void ShowFields();
    void ReadBack();
    // A radio click or an edit left: read back and tell the view.
    void Apply();

    // The window shows the fields / goes away (deleting this object).
    virtual void UpdateControls() {}
    virtual void DestroyWindow() = 0;

    // ---- fields, in order
    IArtifactFilterTarget* view = nullptr;
    float lowScale = 1.0f, highScale = 1.0f;
    float lowLimitRaw = 0.0f, highLimitRaw = 0.0f;
    int lowAction = -1;
    int lowMode = -1;
    std::string units;
    float lowLimitShown = 0.0f;
    int highMode = -1;
    float highLimitShown = 0.0f;
    int highAction = -1;
    double invalidValue = 0.0;
    int invalidAction = -1;

protected:
    // For the window: this becomes the Artifact Filter dialog of windows until it goes or
    // lets go (unless windows hold another already).
    void Hold(ModelessWindows& windows) { holdSlot(windows, ModelessSlot::ArtifactFilter); }
    // The window closes: the next command opens a new dialog, though this object is yet
    // to be deleted.
    void LetGo() { releaseSlot(); }
};

// The open dialog of windows, null when none.
inline CArtifactFilterDlg* artifactFilterDlgIn(const ModelessWindows* windows) {
    return modelessWindowIn<CArtifactFilterDlg>(windows, ModelessSlot::ArtifactFilter);
}
