#pragma once
// What the video view computes without a screen: playback on its timer (speed, loop and
// the stop at the end), stepping and the frame scroll bar, dragging the image to correct
// or track movement, the stepped runs on the 1 ms timer, region editing, the frame,
// field and time readouts and what its drawing adds to the image view's. The Qt view
// hands it pointer positions in image pixels and timer ticks and does what it asks
// through DynaCapViewHost, so tests drive it with a recording host.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Geometry.h"
#include "shell/MouseTool.h"

class CDynaCapDoc;
class CZZimage;

class DynaCapViewHost {
public:
    virtual ~DynaCapViewHost() = default;
    // A repeating window timer every ms (a running one restarts); false when none started.
    virtual bool setTimer(unsigned id, unsigned ms) = 0;
    virtual void killTimer(unsigned id) = 0;
    // The frame scroll bar: its range 0 .. last and its thumb.
    virtual void setFrameScrollRange(int32_t last) = 0;
    virtual void setFrameScrollPos(int32_t pos) = 0;
    // Another frame is current; fields is how many fields it lies after the one before.
    virtual void frameChanged(int32_t fields) = 0;
    virtual void redrawNow() = 0;
    virtual void invalidate() = 0;
    // The image view's own Esc: the tool in progress ends, no tool is selected.
    virtual void cancelImageTool() = 0;
    // Playback starts and stops: the live line scan the view feeds runs while it plays.
    virtual void playbackStarting() {}
    virtual void playbackStopped() {}
};

// Scroll-bar requests, with the codes the view's scroll handling was written with.
enum FrameScrollCode : int32_t {
    kFrameLineLeft = 0,
    kFrameLineRight = 1,
    kFramePageLeft = 2,
    kFramePageRight = 3,
    kFrameThumbPosition = 4,
    kFrameThumbTrack = 5,
    kFrameTop = 6,
    kFrameBottom = 7,
};

class DynaCapViewLogic {
public:
    static constexpr unsigned kPlaybackTimer = 1234;
    static constexpr unsigned kStepInterval = 1; // ms between steps of a stepped run
    static constexpr unsigned kMovementCorrectionTimer = 32777;
    // F doubles the speed up to this: past it the frame arithmetic would overflow.
    static constexpr int32_t kMaxSpeed = 1 << 16;
    // The image tool and dimension list of region editing.
    static constexpr MouseTool kRegionTool = MouseTool::rectangles;
    static constexpr int32_t kRegionList = 7;

    DynaCapViewLogic(CDynaCapDoc& doc, DynaCapViewHost& host) : m_doc(doc), m_host(host) {}

    CDynaCapDoc& doc() const { return m_doc; }

    // ---- the document changed: the scroll bar follows the movie
    void OnUpdate();

    // ---- frames
    // Makes frame current (the movie takes an out-of-range frame as frame 0), carrying a
    // drag in progress over to it; nothing without a movie and a current image.
    void GoToFrame(int32_t frame);
    void StepForward();
    void StepBack();
    // The frame a scroll request leads to; the current one when it leads nowhere.
    int32_t ScrollTarget(int32_t code, int32_t thumb) const;
    void OnHScroll(int32_t code, int32_t thumb);

    // ---- playback
    // The play and loop commands' update rule: frames to show and no camera recording.
    bool CanPlay() const;
    bool playing() const { return m_playing; }
    bool looping() const { return m_loop; }
    int32_t speed() const { return m_speed; }
    // Play (P): starts, or stops when playing; either way at normal speed.
    void OnPlay();
    // Loop (Ctrl+L): plays in a loop, or stops a loop.
    void OnLoop();
    // Stop: only while playing.
    void OnStop();
    void StopPlayback();
    void Faster();
    void Slower();
    // One tick of the playback timer: the next frame at the present speed, stopping
    // without loop when that step would leave the sequence.
    void OnPlaybackTimer();
    // The playback timer's interval for a frame interval kept by the document.
    static unsigned PlaybackInterval(int32_t frameInterval);
    // The view's window goes.
    void OnDestroy();

    // ---- drag modes
    bool correctMovement() const { return m_correct; }
    bool trackMovement() const { return m_track; }
    bool dragging() const { return m_dragging; }
    bool dragMode() const { return m_correct || m_track; }
    CPoint dragStart() const { return m_dragStart; }
    CPoint dragShift() const { return m_dragShift; }
    CPoint appliedShift() const { return m_applied; }
    void ToggleCorrectMovement();
    void ToggleTrackMovement();
    // Esc: both drag modes off, and the image view's own Esc.
    void CancelTool();
    // Pointer events in image pixels while a drag mode is on (the window keeps the pointer
    // while its button is down); the button events return false (nothing done) without
    // one, leaving them to the image view's tools.
    bool OnLButtonDown(CPoint image);
    void OnMouseMove(CPoint image);
    bool OnLButtonUp(CPoint image, bool shift);

    // ---- drawing
    // A drag correcting movement shows the squared difference to the frame before.
    bool ShowsDifference() const;
    // That difference image of the current frame (at its origin, as dragged) and the one
    // before; false, leaving out alone, at frame 0 or without frames. *rms is the root of
    // the mean squared difference.
    bool DifferenceImage(CZZimage& out, double* rms);
    // The text drawn for it, and the speed mark drawn while faster than normal.
    static std::string RmsText(double rms);
    std::string SpeedText() const;
    // While the movement-correction regions are the current list: the path of the frame
    // origins from (0, 0) up to the current frame, and the current frame's outline at its
    // origin; false otherwise.
    bool OffsetTrail(std::vector<CPoint>* trail, CRect* outline);

    // ---- stepped runs (movement correction 32777, flow computation 32863)
    // Starts a run whose step does one frame and says whether more remain; false while a
    // run goes on or when the timer cannot start.
    bool StartSteppedRun(unsigned id, std::function<bool()> step);
    unsigned stepTimer() const { return m_stepTimer; }
    void OnStepTimer(unsigned id);
    // Tools/Automatic Movement Correction (32777): in one go when the settings show no
    // progress (and the regions are not asked for), otherwise one frame per timer tick.
    // False when no run started.
    bool OnAutoMovementCorrection();
    // Panoramic (33076): the same run in batch mode, averaging the corrected sequence at
    // its end; the batch switch is given back when no run starts.
    void OnPanoramic();

    // ---- movement-correction regions (33093)
    bool editingRegions() const;
    // Starts or ends editing the regions (list 7 with the dust-mask tool); the caller
    // clears the view's own dimension indices.
    void ToggleRegionEditing();

    // ---- readouts (status lines 4, 5 and 8)
    static std::string FrameStatus(int32_t current, int32_t count);
    static std::string FieldStatus(int32_t field);
    static std::string TimeStatus(int32_t elapsedFields, double fps);
    // Nothing (empty) without frames.
    std::string FrameStatus() const;
    std::string FieldStatus() const;
    std::string TimeStatus() const;

private:
    bool hasFrame() const;

    CDynaCapDoc& m_doc;
    DynaCapViewHost& m_host;
    bool m_playing = false;
    bool m_loop = false;
    int32_t m_speed = 1;
    bool m_correct = false;
    bool m_dragging = false;
    bool m_track = false;
    CPoint m_dragStart;
    CPoint m_applied;   // shift already given to the current frame during the drag
    CPoint m_dragShift; // pointer minus drag start
    unsigned m_stepTimer = 0;
    std::function<bool()> m_step;
    // The frame before the current one, kept while a drag shows the difference to it.
    int32_t m_previousIndex = -1;
    std::unique_ptr<CZZimage> m_previous;
};
