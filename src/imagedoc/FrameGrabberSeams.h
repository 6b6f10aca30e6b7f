#pragma once
// The camera driver as the shell (an ICameraDriver its owner puts into the application
// context) and the movie store (theMovieCamera) reach it. The driver's owner makes one beside
// its driver: it fills the movie store's seam while it exists and clears it, when still its
// own, as it goes.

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
