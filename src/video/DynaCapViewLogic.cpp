/*
 * Holds the video view's logic with no screen of its own, and every frame change goes through
 * GoToFrame. Scroll requests, single steps and each playback tick end there, and GoToFrame carries
 * a drag in progress from the frame it leaves to the frame it reaches. Playback runs on
 * kPlaybackTimer and moves m_speed frames per tick. Stepped runs share m_stepTimer and m_step, so
 * only one can run at a time. A drag shifts the current frame as the pointer moves, and on release
 * it passes the shift to the following frames.
 */
#include "video/DynaCapViewLogic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "imagecore/Amc.h"
#include "imagecore/Movie.h"
#include "imagedoc/ImageTools.h"
#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "platform/profile/ProfileIni.h"
#include "shell/Devices.h"
#include "shell/UserSettings.h"
#include "shell/VantrelApp.h"
#include "video/DynaCapDoc.h"

namespace {

// Works in 64 bits and saturates to the int32 range, so INT32_MAX + 1 gives INT32_MAX instead of
// wrapping to a negative frame.
int32_t clampFrame(int64_t frame) {
    return int32_t(
        std::clamp<int64_t>(frame, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Subtracts each coordinate in 64 bits and then saturates, so a huge pointer jump cannot wrap the
// sign of a shift.
CPoint minus(CPoint a, CPoint b) {
    return CPoint(clampFrame(int64_t(a.x) - b.x), clampFrame(int64_t(a.y) - b.y));
}

} // namespace

// Most entry points check this before they dereference Movie() or GetImage().
bool DynaCapViewLogic::hasFrame() const {
    return m_doc.HasFrames() && m_doc.GetImage() != nullptr;
}

// ---------------------------------------------------------------------------
// Frames

void DynaCapViewLogic::OnUpdate() {
    CZZMovie* movie = m_doc.Movie();
    if (movie == nullptr) return;
    // The last frame index is floored at 0, so an empty movie gives the range 0..0 instead of
    // 0..-1.
    m_host.setFrameScrollRange(std::max(movie->frameCount() - 1, 0));
    m_host.setFrameScrollPos(movie->currentFrame());
}

void DynaCapViewLogic::GoToFrame(int32_t frame) {
    if (!hasFrame()) return;
    CZZMovie& movie = *m_doc.Movie();
    // This is read before the move so that frameChanged gets the distance in fields; going from
    // field 10 to field 14 reports 4.
    const int32_t oldField = m_doc.GetImage()->fieldNumber();
    // Tracking: the frame being left keeps the shift the pointer followed on it.
    if (m_dragging && m_track) movie.moveCurrent(-m_dragShift.x, -m_dragShift.y);
    movie.goToFrame(frame);
    m_doc.UpdateCurrentImage();
    if (CZZimage* image = m_doc.GetImage()) {
        // In correct mode the new frame takes the whole drag shift, and m_applied records it so
        // that OnMouseMove adds only what comes after.
        if (m_dragging && m_correct && !m_track) {
            movie.moveCurrent(m_dragShift.x, m_dragShift.y);
            m_applied = m_dragShift;
        }
        m_host.frameChanged(clampFrame(int64_t(image->fieldNumber()) - oldField));
    }
    m_host.setFrameScrollPos(movie.currentFrame());
    m_host.redrawNow();
}

void DynaCapViewLogic::StepForward() {
    // Stepping past the last frame or before frame 0 gives an out-of-range frame, which
    // GoToFrame's movie takes as frame 0.
    if (hasFrame()) GoToFrame(clampFrame(int64_t(m_doc.Movie()->currentFrame()) + 1));
}

void DynaCapViewLogic::StepBack() {
    if (hasFrame()) GoToFrame(m_doc.Movie()->currentFrame() - 1);
}

int32_t DynaCapViewLogic::ScrollTarget(int32_t code, int32_t thumb) const {
    CZZMovie* movie = m_doc.Movie();
    if (movie == nullptr) return 0;
    const int32_t current = movie->currentFrame();
    const int32_t last = std::max(movie->frameCount() - 1, 0);
    // A page is a tenth of the last index, so last 99 gives 9, and a movie of ten frames or fewer
    // gives 0, where page steps stay put.
    const int32_t page = last / 10;
    switch (code) {
    case kFrameLineLeft:
        return std::max(current - 1, 0);
    case kFrameLineRight:
        return std::min(current + 1, last);
    case kFramePageLeft:
        // A page that would cross an end leaves the frame where it is instead of stopping at the
        // end; with current 5 and page 9 it stays at 5.
        return current - page >= 0 ? current - page : current;
    case kFramePageRight:
        return current + page <= last ? current + page : current;
    case kFrameThumbPosition:
    case kFrameThumbTrack:
        return std::clamp(thumb, 0, last);
    case kFrameTop:
        return 0;
    case kFrameBottom:
        return last;
    default:
        return current;
    }
}

void DynaCapViewLogic::OnHScroll(int32_t code, int32_t thumb) {
    GoToFrame(ScrollTarget(code, thumb));
}

// ---------------------------------------------------------------------------
// Playback

bool DynaCapViewLogic::CanPlay() const {
    const CZZMovie* movie = m_doc.Movie();
    if (movie == nullptr) return false;
    const int mode = movie->mode();
    const bool frames = mode == MOVIE_MEMORY || mode == MOVIE_FILE || mode == MOVIE_AVI;
    IMovieCamera* camera = devicesOf(m_doc).movieCamera();
    // With no camera present, playback is allowed; a camera that is recording blocks it.
    return frames && (camera == nullptr || !camera->fgIsRecording());
}

unsigned DynaCapViewLogic::PlaybackInterval(int32_t frameInterval) {
    // The Playback dialog keeps any number, and a rate above 1000 frames a second gives 0:
    // a timer never faster than every millisecond.
    return unsigned(std::max(frameInterval, 1));
}

void DynaCapViewLogic::OnPlay() {
    if (!m_playing) {
        m_host.playbackStarting();
        // m_playing takes the timer's result, so a timer that fails to start leaves the view not
        // playing.
        m_playing = m_host.setTimer(kPlaybackTimer, PlaybackInterval(m_doc.m_frameInterval));
        if (!m_playing) LogPrintf("video view: the playback timer did not start\n");
    } else {
        StopPlayback();
    }
    // The speed goes back to 1 both when playback starts and when it stops.
    m_speed = 1;
}

void DynaCapViewLogic::OnLoop() {
    // If plain playback is running, OnPlay stops it, and StopPlayback then clears the loop again,
    // so Loop during plain play ends playback.
    if (!m_loop) {
        m_loop = true;
        OnPlay();
    } else {
        StopPlayback();
    }
}

void DynaCapViewLogic::OnStop() {
    if (m_playing) StopPlayback();
}

void DynaCapViewLogic::StopPlayback() {
    m_host.killTimer(kPlaybackTimer);
    m_playing = false;
    m_loop = false;
    m_host.playbackStopped();
    // The toggles turn a drag mode off, end any drag in progress and cancel the image tool.
    if (m_correct) ToggleCorrectMovement();
    if (m_track) ToggleTrackMovement();
}

void DynaCapViewLogic::Faster() {
    // The doubling stops at kMaxSpeed: 32768 becomes 65536, which no longer passes the test.
    if (m_speed <= kMaxSpeed / 2) m_speed *= 2;
}

void DynaCapViewLogic::Slower() {
    if (m_speed >= 2) m_speed /= 2;
}

void DynaCapViewLogic::OnPlaybackTimer() {
    if (!hasFrame()) return;
    // This is 64-bit so that current + m_speed cannot overflow before the comparison.
    const int64_t current = m_doc.Movie()->currentFrame();
    // A step past the last frame ends a playback without loop, at any speed: a fast one
    // would otherwise jump over the last frame and wrap round for ever.
    if (!m_loop && current + m_speed >= m_doc.Movie()->frameCount()) {
        m_host.invalidate();
        StopPlayback();
    }
    // Past the end this lands on frame 0.
    GoToFrame(clampFrame(current + m_speed));
}

void DynaCapViewLogic::OnDestroy() {
    // Unlike StopPlayback, this sends the host no playback notice and leaves the drag modes as
    // they are.
    if (m_playing) m_host.killTimer(kPlaybackTimer);
    m_playing = false;
    m_loop = false;
    if (m_stepTimer != 0) m_host.killTimer(m_stepTimer);
    m_stepTimer = 0;
    m_step = nullptr;
}

// ---------------------------------------------------------------------------
// Dragging

void DynaCapViewLogic::ToggleCorrectMovement() {
    // Each toggle clears the other mode, so correct and track are never on together.
    m_dragging = false;
    m_track = false;
    m_correct = !m_correct;
    m_host.cancelImageTool();
}

void DynaCapViewLogic::ToggleTrackMovement() {
    m_dragging = false;
    m_correct = false;
    m_track = !m_track;
    m_host.cancelImageTool();
}

void DynaCapViewLogic::CancelTool() {
    m_correct = m_dragging = m_track = false;
    m_host.cancelImageTool();
}

bool DynaCapViewLogic::OnLButtonDown(CPoint image) {
    if (!dragMode()) return false;
    m_dragStart = image;
    m_applied = CPoint(0, 0);
    m_dragShift = CPoint(0, 0);
    m_dragging = true;
    m_previousIndex = -1; // the frame before is read again for this drag
    // The document is marked modified at the start of each drag, because a drag moves frames.
    m_doc.SetModifiedFlag();
    return true;
}

void DynaCapViewLogic::OnMouseMove(CPoint image) {
    if (!m_dragging) return;
    // With start (10,10) and pointer (13,8), the shift is (3,-2).
    m_dragShift = minus(image, m_dragStart);
    if (m_correct && !m_track && hasFrame()) {
        // Only the part not yet applied moves the frame: with applied (2,0) and shift (3,-2), the
        // frame moves (1,-2).
        const CPoint step = minus(m_dragShift, m_applied);
        m_doc.Movie()->moveCurrent(step.x, step.y);
        m_applied = m_dragShift;
        m_host.invalidate();
    }
}

bool DynaCapViewLogic::OnLButtonUp(CPoint, bool shift) {
    if (!dragMode()) return false;
    CZZMovie* movie = m_doc.Movie();
    // Track mode moves the frame against the drag; correct mode has already moved the frame while
    // the pointer moved.
    if (m_track && m_dragging && hasFrame()) movie->moveCurrent(-m_dragShift.x, -m_dragShift.y);
    const bool wasDragging = m_dragging;
    m_dragging = false;
    // Shift keeps the correction to the frame in hand.
    if (wasDragging && !shift && movie != nullptr) {
        CWaitCursor wait;
        // Track passes the opposite of the drag to the following frames, so a drag of (3,-2) gives
        // (-3,2); correct passes the drag as it is.
        const CPoint d = m_track ? minus(CPoint(0, 0), m_dragShift) : m_dragShift;
        // The offset reaches the following frames only up to the document's last selected frame.
        movie->offsetFollowing(d.x, d.y, m_doc.m_lastSelected);
    }
    m_host.invalidate();
    return true;
}

// ---------------------------------------------------------------------------
// Drawing

bool DynaCapViewLogic::ShowsDifference() const {
    return m_correct && m_dragging && !m_track && m_doc.Movie() != nullptr;
}

bool DynaCapViewLogic::DifferenceImage(CZZimage& out, double* rms) {
    if (!hasFrame()) return false;
    CZZMovie& movie = *m_doc.Movie();
    const int32_t current = movie.currentFrame();
    // Frame 0 has no frame before it to compare with.
    if (current <= 0) return false;
    CZZimage* image = m_doc.GetImage();
    // A drag repaints with every move; the frame before stays the same.
    if (m_previous == nullptr || m_previousIndex != current - 1) {
        if (m_previous == nullptr) m_previous = std::make_unique<CZZimage>();
        movie.getFrame(current - 1, m_previous.get());
        m_previousIndex = current - 1;
    }
    if (!out.copy(image)) return false;
    const double msd = out.squareddifference(image, m_previous.get());
    // A mean squared difference of 6.25 gives an rms of 2.5, which RmsText shows as "2.5".
    if (rms != nullptr) *rms = std::sqrt(msd);
    return true;
}

std::string DynaCapViewLogic::RmsText(double rms) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", rms);
    return text;
}

std::string DynaCapViewLogic::SpeedText() const {
    // Nothing is shown at normal speed; speed 4 gives ">>x4".
    if (m_speed <= 1) return {};
    return ">>x" + std::to_string(m_speed);
}

bool DynaCapViewLogic::OffsetTrail(std::vector<CPoint>* trail, CRect* outline) {
    if (m_doc.GetCurrentListIndex() != kRegionList || !hasFrame()) return false;
    CZZMovie& movie = *m_doc.Movie();
    // The trail always starts at (0,0), before the origins of frames 0 through the current one.
    trail->assign(1, CPoint(0, 0));
    for (int32_t i = 0; i <= movie.currentFrame(); ++i) {
        // A frame never read has no origin yet: it reads as it was recorded.
        const MovieFrameRecord* r = movie.frameRecord(i);
        if (r != nullptr && r->fieldnumber != -1) trail->emplace_back(r->originx, r->originy);
    }
    const CZZimage* image = m_doc.GetImage();
    *outline = CRect(0, 0, image->width() - 1, image->frameheight() - 1);
    outline->OffsetRect(image->originX(), image->frameoriginy());
    return true;
}

// ---------------------------------------------------------------------------
// Stepped runs

bool DynaCapViewLogic::StartSteppedRun(unsigned id, std::function<bool()> step) {
    // Only one run at a time is allowed, and an empty step is refused.
    if (m_stepTimer != 0 || !step) return false;
    // The run's state is set only after its timer has started.
    if (!m_host.setTimer(id, kStepInterval)) return false;
    m_stepTimer = id;
    m_step = std::move(step);
    return true;
}

void DynaCapViewLogic::OnStepTimer(unsigned id) {
    // A tick keeps the timer only while it belongs to the current run and the step reports more to
    // do; any other id has its timer killed and leaves the run's state alone.
    if (id == m_stepTimer && m_step && m_step()) {
        m_host.redrawNow();
        return;
    }
    m_host.killTimer(id);
    if (id == m_stepTimer) {
        m_stepTimer = 0;
        m_step = nullptr;
    }
}

bool DynaCapViewLogic::OnAutoMovementCorrection() {
    CAmcState& amc = m_doc.m_amc;
    if (amc.ready) return false;
    amc.loadSettings();
    if (!m_doc.ConfirmAmcRange()) return false;
    // With progress display off and no region mode 1, the whole run happens in this call.
    if (!amc.showProgress && amc.regionMode != 1) {
        // Without the view's display, the progress window still shows the run (not in batch).
        const bool ran = m_doc.RunAmcWithoutDisplay(!theBatchMode);
        m_host.invalidate();
        return ran;
    }
    if (!m_doc.InitAmc(true)) return false;
    if (StartSteppedRun(kMovementCorrectionTimer, [this] { return m_doc.StepAmc(); })) return true;
    // Another run holds the timer: this one must not stay busy for good.
    LogPrintf("movement correction: no step timer\n");
    m_doc.FinishAmc();
    return false;
}

void DynaCapViewLogic::OnPanoramic() {
    // The batch switch is saved and forced on; these two stay set when a run starts and are given
    // back only when none does.
    m_doc.m_averageAfterCorrection = 1;
    m_doc.m_savedVideoFlag = theBatchMode;
    theBatchMode = 1;
    if (OnAutoMovementCorrection()) return;
    m_doc.m_averageAfterCorrection = 0;
    theBatchMode = m_doc.m_savedVideoFlag;
}

// ---------------------------------------------------------------------------
// Movement-correction regions

bool DynaCapViewLogic::editingRegions() const {
    return m_doc.m_amc.regionEditing != 0;
}

void DynaCapViewLogic::ToggleRegionEditing() {
    CancelTool();
    if (editingRegions()) {
        // Ending the edit hides the region list and makes list 0 current again.
        m_doc.m_amc.regionEditing = 0;
        m_doc.List(kRegionList).hidden = true;
        m_doc.SetCurrentListIndex(0);
    } else {
        userSettingsOf(m_doc).imageTool = kRegionTool;
        m_doc.List(kRegionList).hidden = false;
        m_doc.m_amc.regionEditing = 1;
        m_doc.SetCurrentListIndex(kRegionList);
        // Region mode 1 sends later movement corrections down the stepped path; only that settings
        // row is saved.
        m_doc.m_amc.regionMode = 1;
        saveSettingRows(CAmcState::settingsTable(), m_doc.m_amc, {&CAmcState::regionMode});
    }
    m_doc.UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// Readouts

std::string DynaCapViewLogic::FrameStatus(int32_t current, int32_t count) {
    char text[64];
    // Frame 7 of 150 reads "Image# 007/150".
    std::snprintf(text, sizeof text, "Image# %03i/%03i", current, count);
    return text;
}

std::string DynaCapViewLogic::FieldStatus(int32_t field) {
    char text[64];
    std::snprintf(text, sizeof text, "Field# %3li", long(field));
    return text;
}

std::string DynaCapViewLogic::TimeStatus(int32_t elapsedFields, double fps) {
    // The document refuses unusable rates; a field count from a file may run backwards.
    const double t = fps > 0.0 && std::isfinite(fps) ? elapsedFields / (2.0 * fps) : 0.0;
    const double magnitude = std::fabs(t);
    const int32_t minutes = int32_t(magnitude / 60.0);
    char text[64];
    // 150 s gives 2 minutes and reads "02:30.00"; a negative time gets a leading "-".
    std::snprintf(text, sizeof text, "%s%02i:%05.2f", t < 0 ? "-" : "", minutes, magnitude - minutes * 60.0);
    return text;
}

std::string DynaCapViewLogic::FrameStatus() const {
    const CZZMovie* movie = m_doc.Movie();
    // The readouts are empty strings when the movie has no frames.
    if (movie == nullptr || !m_doc.HasFrames()) return {};
    return FrameStatus(movie->currentFrame(), movie->frameCount());
}

std::string DynaCapViewLogic::FieldStatus() const {
    if (!hasFrame()) return {};
    return FieldStatus(m_doc.GetImage()->fieldNumber());
}

std::string DynaCapViewLogic::TimeStatus() const {
    if (!m_doc.HasFrames()) return {};
    return TimeStatus(m_doc.Movie()->elapsedFields(), m_doc.m_fps);
}
