#pragma once
// The view of a review chart: recomputes velocities, spectra, signal strength, contours and
// the pulsatility and resistance indices of recorded Doppler traces. What each command
// computes is the model's (charts/ReviewCommands.h); this class routes the commands, runs
// the modeless Threshold dialog for the CBV threshold and repaints. Its review state (the
// trace being recomputed, the trace it comes from and the selection the last command
// started with) lives in the chart view's logic: resultTrace, sourceTrace,
// sourceSelectionStart and sourceSelectionEnd.

#include "charts/ReviewDoc.h"
#include "charts/ui/ZcommonTAVView.h"
#include "imagedoc/ThresholdDlg.h"

class CCmdUI;

class CReView : public ZcommonTAVView, public IThresholdView {
    Q_OBJECT
    DECLARE_DYNAMIC(CReView)
public:
    explicit CReView(CReviewDoc& doc, QWidget* parent = nullptr);
    ~CReView() override;

    void OnActivateView(bool activate, CView* activateView, CView* deactiveView) override;
    void OnDestroy() override;

    // ---- commands
    void OnCalculateCbv();
    void OnSignalStrength();
    void OnPowerContour();
    void OnLevelContour();
    void OnPulsatilityIndex();
    void OnResistanceIndex();
    void OnRemovePulse();
    void OnRecalculateDopplerShift();
    // Enabled only while the active trace is two-dimensional, or one-dimensional.
    void OnUpdate2D(CCmdUI* cmd);
    void OnUpdate1D(CCmdUI* cmd);

    // WM_USER + 7 from the Threshold dialog: its value becomes the threshold; with wParam
    // set the velocities are calculated again.
    intptr_t OnThresholdMessage(uintptr_t wParam, intptr_t lParam) override;
    intptr_t OnThresholdApply(uintptr_t wParam) { return OnThresholdMessage(wParam, 0); }

    // The velocities of the source spectrum over the review range into the result trace.
    void CalculateCbv();
    // The line scan's velocity by FFT, on the active trace of a new review chart.
    void CalculateCbvUsingFft();
    // Maximum, value and view of the Threshold dialog when it is open and a source is set.
    void RefreshThresholdDlg();

    DECLARE_MESSAGE_MAP()

protected:
    void SetVelocityMethod(int method) override;
    void ZoomFullScale(bool reduce) override;

private:
    // The Threshold dialog no longer sends its Apply here (the view goes).
    void forgetThresholdDlg();

    CReviewDoc& m_reviewDoc;
};
