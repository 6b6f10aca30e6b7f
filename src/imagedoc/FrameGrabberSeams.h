#pragma once
// The camera driver as the shell and the movie store reach it: its owner puts it into the
// application context (cameraDriver, whose movieCamera() is this) and makes one beside its driver. As it
// goes it stops recording into its movie, which so never holds it once it is gone.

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
    IMovieCamera* movieCamera() override { return this; }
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
