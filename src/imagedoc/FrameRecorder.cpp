/*
 * Keeps a child image that views a rectangle of the newest camera frame and appends it to a movie
 * while a recording runs. OnFrame remembers each frame, counts down the skip and appends.
 * fgAllocbufs makes the image, fgRecordMovie binds the movie and starts the grab, and
 * fgStopRecording, fgCheckRecordError and fgResetRecording let the movie go. The rectangle is
 * clamped to the current frame each time the view is re-aimed.
 */
#include "imagedoc/FrameRecorder.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "imagecore/Movie.h"
#include "imagecore/ZZchildimage.h"
#include "imagedoc/FrameGrabber.h"
#include "platform/base/Log.h"

CFrameRecorder::CFrameRecorder(CFrameGrabber& camera) : m_camera(camera) {}

CFrameRecorder::~CFrameRecorder() = default;

void CFrameRecorder::OnFrame(CZZimage& frame) {
    // Remembered even when not recording, so a later fgUpdateRecordImage aims at it.
    m_frame = &frame;
    if (!m_recording) return;
    if (m_skipcountdown > 0) {
        --m_skipcountdown;
        return;
    }
    // The countdown restarts at skip: with skip 2, frames 1, 4 and 7 are recorded, every third.
    m_skipcountdown = m_skip;
    if (!m_recimage || m_movie == nullptr || m_stopped) return;
    m_recimage->setFieldNumber(frame.fieldNumber());
    fgUpdateRecordImage();
    // A result of -1 from appendFrame means the movie takes no more frames.
    if (m_movie->appendFrame(m_recimage.get(), 0, true) == -1) {
        // The camera stops at once; the recording itself ends at the next fgCheckRecordError.
        m_camera.fgFreeze();
        m_stopped = true;
    }
}

void CFrameRecorder::OnCameraClosed() {
    m_frame = nullptr;
    if (m_recimage) m_recimage->pointTo(nullptr, 0, 0);
}

void CFrameRecorder::clampRecordRect() {
    // 64-bit values keep right minus left from overflowing. For a 640x480 frame, (600,0)-(700,100)
    // keeps width 100 but x is held to 540, giving (540,0)-(640,100).
    const int64_t fw = std::max(m_frame->width(), 0), fh = std::max(m_frame->height(), 0);
    const int64_t w = std::clamp<int64_t>(int64_t(m_rect.right) - m_rect.left, 0, fw);
    const int64_t h = std::clamp<int64_t>(int64_t(m_rect.bottom) - m_rect.top, 0, fh);
    const int64_t x = std::clamp<int64_t>(m_rect.left, 0, fw - w);
    const int64_t y = std::clamp<int64_t>(m_rect.top, 0, fh - h);
    m_rect = CRect(int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h));
}

bool CFrameRecorder::fgAllocbufs(int /*frames*/, int width, int height) {
    if (!m_recimage) {
        try {
            m_recimage = std::make_unique<CZZchildimage>();
        } catch (const std::bad_alloc&) {
            LogPrintf("fgAllocbufs. new recimage exception!\n");
            return false;
        }
        // The colour mode is set only when the image is made; an existing image keeps its mode.
        m_recimage->colourset(m_camera.fgIsColour() ? ZZ_BAYER : ZZ_GREY);
        m_recimage->setFieldNumber(-1);
        m_recimage->setInterlace(0);
        LogPrintf("fgAllocbufs. new recimage ok\n");
    }
    // Each call puts the rectangle back at the origin; fgRecordMovie moves it afterwards.
    m_rect = CRect(0, 0, width, height);
    fgUpdateRecordImage();
    return true;
}

bool CFrameRecorder::fgFreebufs() {
    m_recimage.reset();
    return true;
}

bool CFrameRecorder::fgRecordMovie(CZZMovie* movie, int skip, int x, int y, int width, int height) {
    fgAllocbufs(0, width, height);
    // A failed allocation leaves m_recimage null, which is what this checks.
    if (!m_recimage) {
        LogPrintf("fgRecordMovie. recimage==null!\n");
        return false;
    }
    // A different movie bound before is told the camera stopped before it is replaced.
    if (m_movie != nullptr && m_movie != movie) m_movie->cameraStopped();
    m_movie = movie;
    fgSetRecordOffset(x, y);
    m_skip = skip;
    m_skipcountdown = 0; // the first frame after the start is recorded
    m_recimage->setFieldNumber(-1);
    m_stopped = false;
    m_recording = true;
    // The flags are set before the grab starts and undone if it fails; the earlier movie stays let
    // go of.
    if (!m_camera.fggrab(1)) {
        m_recording = false;
        m_movie = nullptr;
        return false;
    }
    return true;
}

void CFrameRecorder::fgSetRecordOffset(int x, int y) {
    const int64_t w = int64_t(m_rect.right) - m_rect.left, h = int64_t(m_rect.bottom) - m_rect.top;
    // Moves the corner and keeps the size, with the far corner held to int's range.
    m_rect = CRect(x, y, int32_t(std::clamp<int64_t>(x + w, INT32_MIN, INT32_MAX)),
                   int32_t(std::clamp<int64_t>(y + h, INT32_MIN, INT32_MAX)));
    fgUpdateRecordImage();
}

void CFrameRecorder::fgUpdateRecordImage() {
    if (!m_recimage) return;
    // Before the first frame there is nothing to point at; the rectangle is kept inside the
    // frame that comes.
    if (m_frame == nullptr || !m_frame->hasPixels()) {
        m_recimage->pointTo(nullptr, 0, 0);
        return;
    }
    clampRecordRect();
    const int32_t stride = m_frame->stride();
    const size_t capacity = m_frame->capacity();
    // Counted in the frame's stride units: top 10, left 5 and stride 640 give 6405.
    const size_t offset = size_t(m_rect.top) * size_t(stride) + size_t(m_rect.left);
    if (offset > capacity) return; // the rectangle is inside the frame, so never
    m_recimage->pointTo(m_frame->pixels() + offset, capacity - offset, stride);
    m_recimage->setsize(m_rect.Width(), m_rect.Height());
}

bool CFrameRecorder::fgStopRecording(CZZMovie* movie) {
    // A null or other movie changes nothing and still returns true.
    if (movie != nullptr && movie == m_movie) {
        m_recording = false;
        m_movie = nullptr;
        movie->cameraStopped();
        LogPrintf("fgStopRecording:\n");
    }
    return true;
}

bool CFrameRecorder::fgCheckRecordError() {
    if (m_movie != nullptr && m_recording && m_stopped) {
        // Copied first, because fgStopRecording clears m_movie.
        CZZMovie* movie = m_movie;
        movie->stopCapture();
        // A movie store that does not reach this driver still sees its recording end once.
        if (m_recording && m_movie == movie) {
            fgStopRecording(movie);
            movie->stopRecording();
        }
        return false;
    }
    return true;
}

void CFrameRecorder::fgResetRecording() {
    // Not deleted: the image is the recorder's until fgFreebufs, and the next recording
    // sizes it anew. It views nothing until then.
    if (m_recimage) m_recimage->pointTo(nullptr, 0, 0);
    // Told before it is dropped, as everywhere else a movie is let go of.
    if (m_movie != nullptr) m_movie->cameraStopped();
    m_movie = nullptr;
    m_recording = false;
    m_stopped = false;
    m_skip = 0;
    m_skipcountdown = 0;
    m_rect = CRect();
}
