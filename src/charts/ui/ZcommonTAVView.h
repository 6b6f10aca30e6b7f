#pragma once
// The chart view of every Doppler document: the commands that choose the velocity estimator,
// edit the calculation parameters, trim the spectrum, swap the velocity units and tie the
// threshold to the spectrum's full scale. The arithmetic of the last two is the model's
// (DopplerViewCommands.h); this class routes the commands and repaints.

#include "charts/ZcommonTAVDoc.h"
#include "charts/ui/ZchartView.h"

class CCmdUI;

class ZcommonTAVView : public ZchartView {
    Q_OBJECT
    DECLARE_DYNAMIC(ZcommonTAVView)
public:
    explicit ZcommonTAVView(ZcommonTAVDoc& doc, QWidget* parent = nullptr);
    ~ZcommonTAVView() override;

    ZcommonTAVDoc& GetDocument() const { return m_tavDoc; }

    // ---- commands
    void OnVelocityFindMaximum();
    void OnVelocityFindPeak();
    void OnVelocityFindTotalPower();
    void OnVelocityFindAverage();
    void OnVelocityAutomatic();
    void OnUpdateVelocityFindMaximum(CCmdUI* cmd);
    void OnUpdateVelocityFindPeak(CCmdUI* cmd);
    void OnUpdateVelocityFindTotalPower(CCmdUI* cmd);
    void OnUpdateVelocityFindAverage(CCmdUI* cmd);
    void OnUpdateVelocityAutomatic(CCmdUI* cmd);
    // Dialog 8014; OK saves section "TAVcalcs".
    void OnCbvParameters();
    void OnTrimDoppler();
    void OnUpdateTrimDoppler(CCmdUI* cmd);
    // The active trace between "mm/s" and "kHz"; every chart view of the document is refreshed.
    void OnSwapUnits();
    // The spectrum's intensity full scale down or up a zoom step; with FSlinkthreshold on, the
    // threshold follows it.
    void OnReduceFullScale();
    void OnIncreaseFullScale();
    void OnUpdateFullScale(CCmdUI* cmd);

    DECLARE_MESSAGE_MAP()

protected:
    // The velocity method a command chooses (cbvMethod).
    virtual void SetVelocityMethod(int method);
    // After the chart view's full-scale step: the threshold follows when linked.
    virtual void ZoomFullScale(bool reduce);

private:
    ZcommonTAVDoc& m_tavDoc;
};
