#pragma once
// Recording from the camera into a movie. The driver hands the recorder every frame; while
// a recording runs, every (skip + 1)-th of them has its recording rectangle appended to the
// movie, the first one after the start included. The rectangle is kept inside the frame. A
// movie that can take no more frames stops the camera at once, and fgCheckRecordError ends
// the recording on the next idle pass. A movie the recorder lets go of (the recording
// stopped, another movie recorded into, a reset) is told so.

#include <memory>

#include "imagedoc/FrameSink.h"
#include "platform/framework/Geometry.h"

class CFrameGrabber;
class CZZchildimage;
class CZZMovie;

class CFrameRecorder final : public IFrameSink {
public:
    // camera: what the recorder starts and stops, and whose colour mode it records in.
    explicit CFrameRecorder(CFrameGrabber& camera);
    ~CFrameRecorder() override;
    CFrameRecorder(const CFrameRecorder&) = delete;
    CFrameRecorder& operator=(const CFrameRecorder&) = delete;

    void OnFrame(CZZimage& frame) override;
    void OnCameraClosed() override;

    // The recording image for a width x height rectangle at (0, 0); false when it cannot be had.
    bool fgAllocbufs(int frames, int width, int height);
    bool fgFreebufs();
    // Starts recording into movie and starts the camera grabbing; false when the camera would
    // not start (nothing records).
    bool fgRecordMovie(CZZMovie* movie, int skip, int x, int y, int width, int height);
    void fgSetRecordOffset(int x, int y);
    // The recording image over the rectangle of the newest frame.
    void fgUpdateRecordImage();
    // Stops recording into movie when movie is the recording target.
    bool fgStopRecording(CZZMovie* movie);
    bool fgIsRecording() const { return m_recording; }
    // The movie recorded into, from fgRecordMovie until it is let go of; null when none.
    CZZMovie* recordingMovie() const { return m_movie; }
    // 0 once after a recording that could take no more frames was stopped; else 1.
    bool fgCheckRecordError();
    void fgSetSkip(int skip) { m_skip = skip; }
    int fgGetSkip() const { return m_skip; }
    // No movie, not recording, skip 0, an empty rectangle; the recording image is kept
    // (fgFreebufs deletes it) but views no frame.
    void fgResetRecording();
    // A new grab: its first frame is recorded.
    void restartSkipCount() { m_skipcountdown = 0; }

private:
    // The rectangle cut to the frame and moved inside it, so that the recording image never
    // reaches outside the newest frame.
    void clampRecordRect();

    CFrameGrabber& m_camera;
    CZZimage* m_frame = nullptr; // the newest frame handed over
    std::unique_ptr<CZZchildimage> m_recimage;
    CZZMovie* m_movie = nullptr;
    bool m_recording = false;
    bool m_stopped = false; // the movie took no more frames
    int m_skip = 0;
    int m_skipcountdown = 0;
    CRect m_rect;
};
