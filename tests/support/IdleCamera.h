#pragma once
// A camera driver whose grabbing and recording the test sets: it never delivers a frame.
#include <optional>

#include "shell/Neighbours.h"

class IdleCamera : public ICameraDriver {
public:
    bool grabbing = false;
    bool recording = false;
    IMovieCamera* movieCamera() override { return nullptr; }
    bool fgIsGrabbing() override { return grabbing; }
    int fgWaitFrame() override { return 0; }
    int fgTriggerPending() override { return 0; }
    bool fgIsRecording() override { return recording; }
    int fgCheckRecordError() override { return 1; }
};
