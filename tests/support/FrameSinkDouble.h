#pragma once
// A frame subscriber that keeps what a camera driver handed it: each frame's image, field
// number and first pixel as it was when handed, and how often the camera closed. It is
// subscribed for its lifetime; onFrame runs after each frame is noted.

#include <cstdint>
#include <functional>
#include <vector>

#include "imagecore/ZZimage.h"
#include "imagedoc/FrameGrabber.h"
#include "imagedoc/FrameSink.h"

class FrameSinkDouble : public IFrameSink {
public:
    explicit FrameSinkDouble(CFrameGrabber& driver) : m_driver(driver) { m_driver.subscribe(this); }
    ~FrameSinkDouble() override { m_driver.unsubscribe(this); }
    FrameSinkDouble(const FrameSinkDouble&) = delete;
    FrameSinkDouble& operator=(const FrameSinkDouble&) = delete;

    void OnFrame(CZZimage& frame) override {
        frames.push_back(&frame);
        fields.push_back(frame.fieldNumber());
        firstPixels.push_back(frame.hasPixels() ? frame.row(0)[0] : 0);
        if (onFrame) onFrame(frame);
    }
    void OnCameraClosed() override { ++closed; }

    std::vector<CZZimage*> frames;
    std::vector<int> fields;
    std::vector<uint8_t> firstPixels;
    int closed = 0;
    std::function<void(CZZimage&)> onFrame;

private:
    CFrameGrabber& m_driver;
};
