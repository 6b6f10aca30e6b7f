// The AVI side of the movie: reading an AVI file as a movie, exporting a frame range
// to an AVI file, and the H.264 writer of recordings and processing passes.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "imagecore/AviCompressorData.h"
#include "imagecore/AviFile.h"
#include "imagecore/Movie.h"
#include "platform/base/Log.h"

namespace {

int roundUp(int v, int multiple) {
    return v % multiple == 0 ? v : v + multiple - v % multiple;
}

} // namespace

// The open result is not checked here; adoptAVI judges the reader by isOpen. Nothing is closed
// first: when this is reached through open, closeAll has already run.
bool CZZMovie::openAVI(const char* path) {
    LogPrintf("openAVI: %s", path);
    auto reader = std::make_unique<CAviReader>();
    reader->open(path);
    return adoptAVI(std::move(reader), path);
}

// Adopts a reader built elsewhere, so the movie has no path. Like doOpen, it leaves the movie
// neither derived nor modified, whatever adoptAVI returned.
bool CZZMovie::openReader(std::unique_ptr<CAviReader> reader) {
    closeAll();
    m_path.clear();
    LogPrintf("openAVI: (memory)");
    const bool ok = adoptAVI(std::move(reader), "");
    m_derived = 0;
    m_modified = 0;
    return ok;
}

// Takes ownership of the reader. On success the store is created for every frame and the rate
// comes from the stream; on failure the reader is dropped and m_aviFailure says why.
bool CZZMovie::adoptAVI(std::unique_ptr<CAviReader> reader, const std::string& path) {
    m_continuous = 0;
    m_wrapped = 0;
    m_avireader = std::move(reader);
    bool ok = m_avireader && m_avireader->isOpen();
    // This parses as (ok || !m_avireader) ? "" : failure(), so the reader's own failure text is
    // read only from a reader that exists but did not open.
    m_aviFailure = ok || !m_avireader ? "" : m_avireader->failure();
    m_aviNotice = ok ? m_avireader->notice() : "";
    if (ok) {
        m_path = path;
        m_mode = MOVIE_AVI;
        if (m_avireader->frameCount() < 1) {
            LogPrintf("no frames in the stream.\n");
            m_aviFailure = "its video stream holds no frames";
            ok = false;
        } else if (!create(m_avireader->frameCount(), m_avireader->width(), m_avireader->height())) {
            LogPrintf("could not allocate enough memory!\n");
            m_aviFailure = "there is not enough memory for its " + std::to_string(m_avireader->frameCount()) +
                           " frames of " + std::to_string(m_avireader->width()) + " x " +
                           std::to_string(m_avireader->height());
            ok = false;
        }
    }
    if (!ok && m_aviFailure.empty()) m_aviFailure = "it could not be read";
    if (ok) {
        // AVI rate over scale is frames per second: a rate of 30000 and a scale of 1001 give
        // 29.97.
        m_ratenum = m_avireader->rate();
        m_rateden = m_avireader->scale();
    } else {
        // A file that did not open leaves the movie closed, as a movie file does.
        m_avireader.reset();
        m_mode = MOVIE_CLOSED;
        m_ratenum = m_rateden = 1;
    }
    LogPrintf("openAVI done\n");
    return ok;
}

// A missing reader or image returns silently. A frame that fails to decode is logged and leaves
// the image as it was, field number included. Frame i becomes field 2 * i, so frame 3 is field 6.
void CZZMovie::readAVIframe(int i, CZZimage* image) {
    if (!m_avireader || !m_avireader->isOpen() || image == nullptr) return;
    if (!m_avireader->readFrame(i, image, m_colourweights ? *m_colourweights : ColourWeights{})) {
        LogPrintf("NULL%i\n", i);
        return;
    }
    image->setFieldNumber(2 * i);
}

std::vector<int> CZZMovie::undecodableAviFrames(const std::function<bool(int done, int total)>& carryOn) {
    if (m_mode != MOVIE_AVI || !m_avireader) return {};
    return m_avireader->undecodableFrames(carryOn);
}

void CZZMovie::closeAVI() {
    LogPrintf("closeavi\n");
    m_avireader.reset();
    LogPrintf("closeAVI done\n");
}

// A given report is overwritten and collects the outcome; a null one writes into a local string.
bool CZZMovie::saveAVI(const char* path, std::string* report, int rate, int step, int from, int to,
                       bool compress, int scale) {
    std::string ignored;
    std::string& out = report ? *report : ignored;
    out = "saveAVI::";
    clampRange(&from, &to);
    if (step < 1) step = 1;
    // The range must span at least one step: from 10 to 15 with step 10 gives 5 / 10 = 0, and the
    // export fails.
    if ((to - from) / step < 1) {
        out += "failed:n<1";
        return false;
    }

    CAviWriter::Settings settings; // uncompressed
    // A cancelled dialog keeps the uncompressed settings, and the report then says not
    // compressing.
    if (compress) {
        AviCompressorData choice;
        const bool chosen = ui().DoModal(choice) == IDOK;
        LogPrintf("fcchandler=%s.Iq=%i.Ikey=%i,Idatarate=%i\n", choice.encoder().c_str(), choice.quality,
                  choice.keyframe, choice.datarate);
        if (chosen) settings = choice.settings();
    }
    const bool compressing = settings.encoder != kAviUncompressed;
    if (!compressing) out += "not compressing.";

    CZZimage work;
    // Frame 0 supplies the interlace and colour mode of the canvas, whatever the range.
    getFrame(0, &work);
    int width = 0, height = 0, minX = 0, minY = 0;
    offsetBounds(&width, &height, &minX, &minY, from, to);
    // Offsets gone wild must not ask for a canvas no file can hold.
    const bool sane = width <= CAviReader::kMaxSide && height <= CAviReader::kMaxSide;
    width = roundUp(std::clamp(width, 1, CAviReader::kMaxSide), 8);
    height = roundUp(std::clamp(height, 1, CAviReader::kMaxSide), 2);
    // Frames land at their offsets on a canvas that keeps what earlier frames left.
    const bool rgb = compressing || work.colourMode() == ZZ_BAYER;
    CZZimage canvas(width, height, 0, work.interlace(), rgb ? ZZ_RGB : work.colourMode());
    if (!sane || !canvas.hasPixels()) {
        out += "failed:canvas too large";
        return false;
    }

    CAviWriter writer;
    if (!writer.open(path, canvas.width(), canvas.height(), canvas.colourMode() == ZZ_GREY ? 0 : 1, rate,
                     scale, settings)) {
        LogPrintf("saveAVI %s: %s\n", path, writer.error().c_str());
        switch (writer.failure()) {
        case CAviWriter::kFileOpen:
            out += "failed AVI file open";
            break;
        case CAviWriter::kCompressStart:
            out += "compress start failed.";
            break;
        case CAviWriter::kCreateStream:
            out += "failed AVI create stream";
            break;
        default:
            out += "failed AVI set format";
            break;
        }
        return false;
    }

    bool complete = true;
    // f is 64-bit so that f += step cannot overflow near INT_MAX.
    for (int64_t f = from; f < to; f += step) {
        getFrame(int(f), &work);
        // Origins are taken relative to the smallest one. With minX -3, a frame at originX -3
        // lands at x 0 and one at 5 lands at x 8.
        const int x = work.originX() - minX;
        const int y = work.frameoriginy() - minY;
        std::unique_ptr<CZZchildimage> place =
            canvas.childROI(CRect(x, y, x + work.width(), y + work.frameheight()));
        place->copyconverted(&work);
        if (!writer.writeFrame(&canvas)) {
            LogPrintf("saveAVI frame %i: %s\n", int(f), writer.error().c_str());
            out += "bad frame";
            complete = false;
        }
    }
    // A frame that failed does not stop the export, but the export is not a success:
    // the file keeps the frames written, and its length says how many.
    if (!writer.close()) {
        LogPrintf("saveAVI %s: %s\n", path, writer.error().c_str());
        out += "failed AVI file close";
        return false;
    }
    if (!complete) return false;
    out += "ok";
    return true;
}

void CZZMovie::aviwriteopen(const char* path) {
    aviwriteopen(path, m_current);
}

// Any earlier writer and conversion buffer are dropped first. On failure m_aviwriter stays null,
// which is what callers test to learn whether the open worked.
void CZZMovie::aviwriteopen(const char* path, const CZZimage& shape) {
    LogPrintf("aviwriteopen %s ", path);
    m_aviframeswritten = 0;
    m_aviwriter.reset();
    m_aviconvert.reset();
    const int colour = shape.colourMode();
    // The encoder takes grey and colour frames as they are; a Bayer mosaic is made colour first.
    if (colour == ZZ_BAYER)
        m_aviconvert =
            std::make_unique<CZZimage>(shape.width(), shape.frameheight(), 0, shape.interlace(), ZZ_RGB);
    // Recordings and passes use the recording encoder and keyframe setting at the movie's own
    // rate.
    CAviWriter::Settings settings;
    settings.encoder = kAviRecordingEncoder;
    settings.keyframe = kAviRecordingKeyframes;
    auto writer = std::make_unique<CAviWriter>();
    if (!writer->open(path, shape.width(), shape.height(), colour == ZZ_GREY ? 0 : 1, m_ratenum, m_rateden,
                      settings)) {
        switch (writer->failure()) {
        case CAviWriter::kFileOpen:
            LogPrintf("failed AVI file %s open ", path);
            break;
        case CAviWriter::kCompressStart:
            LogPrintf("failed to open AVI compressor\n");
            break;
        case CAviWriter::kCreateStream:
            LogPrintf(" failed AVI create stream");
            break;
        default:
            LogPrintf("failed AVI set format");
            break;
        }
        LogPrintf("(%s)\n", writer->error().c_str());
        m_aviconvert.reset();
        return;
    }
    // The path is kept for log messages and for the pass that reopens the written file.
    m_aviwritepath = path;
    m_aviwriter = std::move(writer);
}

void CZZMovie::aviwriteframe() {
    // With no open writer this does nothing. A failed frame is recorded through noteAviFailure
    // rather than returned.
    if (!m_aviwriter || !m_aviwriter->isOpen()) return;
    if (!writeAviFrame(m_current)) noteAviFailure();
}

bool CZZMovie::writeAviFrame(const CZZimage& frame) {
    const CZZimage* out = &frame;
    if (m_aviconvert) {
        m_aviconvert->copyconverted(&frame);
        out = m_aviconvert.get();
    }
    // Only frames the writer accepted are counted, so the count in the log names the frame that
    // failed.
    if (!m_aviwriter->writeFrame(out)) return false;
    ++m_aviframeswritten;
    return true;
}

void CZZMovie::noteAviFailure() {
    LogPrintf("aviwriteframe %i failed: %s\n", m_aviframeswritten, m_aviwriter->error().c_str());
    noteAviError();
}

void CZZMovie::noteAviError() {
    m_writefailed = 1;
    // The writer's system error is kept when it reports one; EIO is used when it reports 0.
    m_recorderror = m_aviwriter->systemError() != 0 ? m_aviwriter->systemError() : EIO;
}

void CZZMovie::aviwriteclose() {
    const bool recording = m_mode == MOVIE_RECORD_AVI;
    // A recording that already failed is not closed normally. A failed close of anything else is
    // noted, and because that sets m_writefailed, a recording whose close fails also goes on to
    // keepWritten below.
    if (m_aviwriter && m_aviwriter->isOpen() && !(recording && m_writefailed) && !m_aviwriter->close()) {
        LogPrintf("aviwriteclose %s failed: %s\n", m_aviwritepath.c_str(), m_aviwriter->error().c_str());
        noteAviError();
    }
    if (recording && m_aviwriter && m_writefailed) {
        // A recording cut short (a full disc) keeps the frames that reached the disc.
        const int kept = m_aviwriter->keepWritten();
        if (kept > 0)
            LogPrintf("recording %s cut short after %i frames\n", m_aviwritepath.c_str(), kept);
        else
            LogPrintf("%s\n", m_aviwriter->error().c_str());
    }
    m_aviwriter.reset();
    m_aviwritepath.clear();
    m_aviconvert.reset();
}
