#pragma once
// What the camera driver hands each new frame to. A subscriber reads the frame in place: the
// camera does not refill its buffer until the next frame has been handed out, so the frame
// stays valid until then, or until the camera closes.

class CZZimage;

class IFrameSink {
public:
    virtual ~IFrameSink() = default;
    // A new frame; its field number counts two fields for every frame since the grab started.
    virtual void OnFrame(CZZimage& frame) = 0;
    // The camera closed: the last frame handed out is gone.
    virtual void OnCameraClosed() {}
};
