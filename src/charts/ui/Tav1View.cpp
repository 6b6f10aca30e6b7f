#include "charts/ui/Tav1View.h"

#include "charts/ScreenTrace.h"
#include "signal/C2DTrace.h"

#include <ctime>

#include "charts/Tav1ViewCommands.h"
#include "platform/framework/CmdTarget.h"
#include "shell/res/commands.h"

IMPLEMENT_DYNAMIC(Ctav1View, ZcommonTAVView)

BEGIN_MESSAGE_MAP(Ctav1View, ZcommonTAVView)
ON_COMMAND(ID_RUN_MONITOR, OnRunMonitor)
ON_UPDATE_COMMAND_UI(ID_RUN_MONITOR, OnUpdateRunMonitor)
ON_COMMAND(ID_STOP_MONITOR, OnStopMonitor)
ON_UPDATE_COMMAND_UI(ID_STOP_MONITOR, OnUpdateStopMonitor)
ON_COMMAND(ID_CONTROLS_LASER, OnLaser)
ON_UPDATE_COMMAND_UI(ID_CONTROLS_LASER, OnUpdateLaser)
ON_COMMAND(ID_CONTROLS_SAVE_IMAGE, OnSaveImage)
ON_COMMAND(ID_DECREASE_BANDWIDTH, OnDecreaseBandwidth)
ON_COMMAND(ID_INCREASE_BANDWIDTH, OnIncreaseBandwidth)
END_MESSAGE_MAP()

Ctav1View::Ctav1View(Ctav1Doc& doc, QWidget* parent) : ZcommonTAVView(doc, parent), m_tav1Doc(doc) {}

Ctav1View::~Ctav1View() = default;

void Ctav1View::OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) {
    const ZZTrace* before = logic().activeTrace;
    ZchartView::OnUpdate(sender, hint, hintObject);
    // The spectrum is what the monitor is for: the raw samples, dense at one block a pixel,
    // lie beneath it and the CBV line, and become active only when the user picks them.
    ZZTrace* raw = m_tav1Doc.rawTrace;
    if (raw == nullptr || !logic().screenTraces.MoveToFront(raw)) return;
    if (logic().activeTrace != raw || before == raw) return;
    ZZTrace* shown = m_tav1Doc.spectrumTrace;
    if (shown == nullptr) shown = m_tav1Doc.cbvTrace;
    if (shown != nullptr && logic().screenTraces.Lookup(shown) != nullptr) logic().SetActiveTrace(shown);
    invalidateChart();
}

void Ctav1View::DrawTraces(QPainter& painter, const QRect& chart, int32_t x0, int32_t x1) {
    // The chart draws its spectra before its lines; the raw samples fill every column they
    // reach, so drawn among the lines they would hide the spectrum.
    const ZZTrace* raw = m_tav1Doc.rawTrace;
    CScreenTrace* under = raw != nullptr ? logic().screenTraces.Lookup(raw) : nullptr;
    if (under == nullptr) {
        ZchartView::DrawTraces(painter, chart, x0, x1);
        return;
    }
    const int32_t origin = logic().scrollOrigin;
    DrawScreenTrace(*under, painter, chart, origin, x0, x1);
    for (bool spectra : {true, false})
        for (const auto& st : logic().screenTraces)
            if (st.get() != under && (dynamic_cast<C2DScreenTrace*>(st.get()) != nullptr) == spectra)
                DrawScreenTrace(*st, painter, chart, origin, x0, x1);
}

void Ctav1View::StartMonitor() {
    ZchartView::StartMonitor();
    // The new run is 0 s on the ruler.
    refreshTimeRuler();
}

void Ctav1View::AdvanceLiveScroll(double seconds) {
    ZchartView::AdvanceLiveScroll(seconds);
    // The samples move towards the ring's start while the run's seconds grow: the labels
    // move with them.
    refreshTimeRuler();
}

void Ctav1View::refreshTimeRuler() {
    setTimeRulerOrigin(logic().scrollOrigin, true);
}

void Ctav1View::setTimeRulerOrigin(int32_t origin, bool redraw) {
    ZchartView::setTimeRulerOrigin(tav1TimeRulerOrigin(m_tav1Doc, logic(), origin), redraw);
}

void Ctav1View::setStatusLine(int line, const std::string& text) {
    ZchartView::setStatusLine(line, line == 1 ? tav1XStatus(m_tav1Doc, logic()) : text);
}

void Ctav1View::ShowAuxStatus() {
    setStatusLine(5, tav1BandwidthStatus(m_tav1Doc));
}

void Ctav1View::OnStopMonitor() {
    if (m_tav1Doc.running) StopMonitor();
}

void Ctav1View::OnUpdateRunMonitor(CCmdUI* cmd) {
    cmd->Enable(!m_tav1Doc.running);
}

void Ctav1View::OnUpdateStopMonitor(CCmdUI* cmd) {
    cmd->Enable(m_tav1Doc.running);
}

void Ctav1View::OnLaser() {
    m_tav1Doc.SwitchLaser(!m_tav1Doc.LaserOn());
}

void Ctav1View::OnUpdateLaser(CCmdUI* cmd) {
    cmd->SetCheck(m_tav1Doc.LaserOn() ? 1 : 0);
}

void Ctav1View::OnSaveImage() {
    tav1SaveImageMarker(m_tav1Doc, logic(), this, std::time(nullptr));
}

void Ctav1View::changeBandwidth(int delta) {
    tav1ChangeBandwidth(m_tav1Doc, logic(), delta);
    ShowAuxStatus();
}

void Ctav1View::OnDecreaseBandwidth() {
    changeBandwidth(-1);
}

void Ctav1View::OnIncreaseBandwidth() {
    changeBandwidth(+1);
}
