/*
 * Passes every camera-driver and movie-camera call straight on to the CFrameGrabber it was built
 * with. It holds that grabber by reference, so the grabber must still be alive when this object is
 * destroyed. fgCheckRecordError turns the grabber's bool into 1 or 0 for the int the interface
 * returns. On destruction it stops any recording the grabber still has running.
 */
#include "imagedoc/FrameGrabberSeams.h"

#include "imagedoc/FrameGrabber.h"

FrameGrabberSeams::FrameGrabberSeams(CFrameGrabber& grabber) : m_grabber(grabber) {}

FrameGrabberSeams::~FrameGrabberSeams() {
    // The movie it records into lets go of it, so that the movie never reaches it afterwards.
    if (CZZMovie* movie = m_grabber.fgRecordingMovie()) m_grabber.fgStopRecording(movie);
}

bool FrameGrabberSeams::fgIsGrabbing() {
    return m_grabber.fgIsGrabbing();
}

int FrameGrabberSeams::fgWaitFrame() {
    return m_grabber.fgWaitFrame();
}

int FrameGrabberSeams::fgTriggerPending() {
    return m_grabber.fgTriggerPending();
}

bool FrameGrabberSeams::fgIsRecording() {
    return m_grabber.fgIsRecording();
}

int FrameGrabberSeams::fgCheckRecordError() {
    return m_grabber.fgCheckRecordError() ? 1 : 0;
}

bool FrameGrabberSeams::fgStopRecording(CZZMovie* movie) {
    return m_grabber.fgStopRecording(movie);
}

int FrameGrabberSeams::fgGetColourMode() {
    return m_grabber.fgGetColourMode();
}

bool FrameGrabberSeams::fgIsNonInterlaced() {
    return m_grabber.fgIsNonInterlaced();
}

double FrameGrabberSeams::fgGetFps() {
    return m_grabber.fgGetFps();
}

void FrameGrabberSeams::fgAllocbufs(int slots, int width, int height) {
    m_grabber.fgAllocbufs(slots, width, height);
}

bool FrameGrabberSeams::fgRecordMovie(CZZMovie* movie, int skip, int x, int y, int width, int height) {
    return m_grabber.fgRecordMovie(movie, skip, x, y, width, height);
}
