#pragma once
// The camera driver as the shell (theCameraDriver) and the movie store (theMovieCamera) reach
// it. The driver's owner makes one beside its driver: it fills both seams while it exists and
// clears those still its own when it goes.

#include "imagecore/Movie.h"
#include "shell/Neighbours.h"

class CFrameGrabber;

class FrameGrabberSeams final : public ICameraDriver, public IMovieCamera {
public:
    explicit FrameGrabberSeams(CFrameGrabber& grabber);
    ~FrameGrabberSeams() override;
    FrameGrabberSeams(const FrameGrabberSeams&) = delete;
    FrameGrabberSeams& operator=(const FrameGrabberSeams&) = delete;

    // ---- ICameraDriver
    bool fgIsGrabbing() override;
    int fgWaitFrame() override;
    int fgTriggerPending() override;
    bool fgIsRecording() override;
    int fgCheckRecordError() override;

    // ---- IMovieCamera
    bool fgStopRecording(CZZMovie* movie) override;
    int fgGetColourMode() override;
    bool fgIsNonInterlaced() override;
    double fgGetFps() override;
    void fgAllocbufs(int slots, int width, int height) override;
    bool fgRecordMovie(CZZMovie* movie, int skip, int x, int y, int width, int height) override;

private:
    CFrameGrabber& m_grabber;
};
