// Passes that read every frame of a range and write the frames they make, into the movie or
// into a movie file of their own.

#include "imagecore/Movie.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "imagecore/AviFile.h"
#include "imagecore/RawSamples.h"
#include "platform/base/Cores.h"
#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/Ui.h"

namespace {

constexpr unsigned IDS_PROCESSING_OUTPUT_FAILED = 11076;

} // namespace
void CZZMovie::dropOutput() {
    if (m_ownoutput) {
        m_ownoutput->close();
        m_passoutput.discard();
        m_ownoutput.reset();
    }
    // An abandoned pass through the H.264 writer must not become a later pass's output.
    if (m_aviwriter && m_mode != MOVIE_RECORD_AVI) {
        m_aviwriter->discard();
        aviwriteclose();
    }
    m_outputClaim.release();
    m_output = nullptr;
    m_passopen = 0;
}

bool CZZMovie::openprocessing(bool inPlace, const char* name) {
    return openOutput(inPlace, name, m_current);
}

bool CZZMovie::openOutput(bool inPlace, const char* name, const CZZimage& shape) {
    m_edited.clear();
    m_editedcount = 0;
    m_writefailed = 0;
    m_passok = 0;
    m_outputworkingcopy = 0;
    dropOutput();
    const bool compressed = compressedOutput();
    // Frames only ever held in memory are edited where they are: there is no file beside
    // which a new one could go, and none to protect.
    if (!compressed && inPlace && (m_derived || (m_mode == MOVIE_MEMORY && m_path.empty()))) {
        if (m_mode == MOVIE_FILE) m_output = &m_file;
        m_passopen = 1;
        return true;
    }
    // A new file never takes the movie's own name, nor overwrites the file the movie
    // came from (a raw import, a recording): without another name it gets a letter,
    // claimed so that a pass elsewhere running meanwhile takes another.
    const std::string given = name ? name : "";
    std::string outName = given;
    m_outputworkingcopy = given.empty() || given == m_path;
    if (m_outputworkingcopy) {
        m_outputClaim = CPassOutput::claimFreeName(m_path, compressed ? ".avi" : ".mve");
        if (!m_outputClaim.claimed()) {
            // Every lettered name is taken: never write over one of them.
            LogPrintf("movie::openprocessing: no free output name for %s%s%s\n", m_path.c_str(),
                      m_outputClaim.error().empty() ? "" : ": ", m_outputClaim.error().c_str());
            ui().MessageBox(IDS_PROCESSING_OUTPUT_FAILED);
            return false;
        }
        outName = m_outputClaim.path(0);
    }
    if (compressed) {
        aviwriteopen(outName.c_str(), shape);
        if (!m_aviwriter || !m_aviwriter->isOpen()) {
            LogPrintf("movie::openprocessing failed\n");
            m_outputClaim.release();
            ui().MessageBox(IDS_PROCESSING_OUTPUT_FAILED);
            return false;
        }
        m_passopen = 1;
        return true;
    }
    const std::string outputPath = CPassOutput::withExtension(outName, ".mve");
    LogPrintf("movie::openprocessing %s\n", outputPath.c_str());
    // Written beside the target and moved over it only once complete, so a failed
    // pass never damages a file that was there.
    m_ownoutput = std::make_unique<CMovieFile>();
    ImageFileHeader header;
    shape.makeheader(&header);
    if (!m_passoutput.begin(outputPath) ||
        !m_ownoutput->open(m_passoutput.temp(), CMovieFile::createTruncate) ||
        !m_ownoutput->writeInt(kMovieMarker) || !CZZimage::writeheader(m_ownoutput.get(), &header)) {
        LogPrintf("movie::openprocessing failed\n");
        dropOutput();
        ui().MessageBox(IDS_PROCESSING_OUTPUT_FAILED);
        return false;
    }
    m_output = m_ownoutput.get();
    m_passopen = 1;
    return true;
}

bool CZZMovie::finishOutput() {
    bool ok = !m_writefailed && m_ownoutput->writeInt(m_editedcount) && m_ownoutput->writeInt(0);
    ok = m_ownoutput->close() && ok;
    ok = ok && m_passoutput.commit();
    if (!ok) {
        LogPrintf("movie::closeprocessing: could not write %s\n", m_passoutput.target().c_str());
        m_passoutput.discard();
    }
    m_ownoutput.reset();
    return ok;
}

void CZZMovie::closeprocessing() {
    const bool passWasOpen = m_passopen;
    m_passopen = 0;
    m_passok = 0;
    auto copyEdited = [this] {
        for (size_t k = 0; k < m_edited.size() && k < m_records.size(); ++k)
            m_records[k] = m_edited[k];
    };
    auto failed = [this] {
        // The movie stays what it was; the failed output is gone, its name too.
        m_outputClaim.release();
        ui().MessageBox(IDS_PROCESSING_OUTPUT_FAILED);
        m_edited.clear();
    };
    if (passWasOpen && m_aviwriter && m_aviwriter->isOpen() && m_mode != MOVIE_RECORD_AVI) {
        const std::string written = m_aviwritepath;
        if (m_writefailed) m_aviwriter->discard();
        const bool ok = !m_writefailed && m_aviwriter->close();
        aviwriteclose();
        if (!ok) return failed();
        if (m_outputworkingcopy) addWorkingCopy(written);
        // The written file is the movie now: closing the old one must not release its name.
        m_outputClaim.keep();
        if (m_mode == MOVIE_MEMORY) m_mode = MOVIE_CLOSED;
        close();
        m_passok = open(written.c_str());
        copyEdited();
    } else if (m_output == nullptr) {
        m_passok = passWasOpen;
    } else {
        const int32_t num = m_ratenum, den = m_rateden;
        const bool separate = m_output != &m_file;
        std::string reopen = m_path;
        bool ok = true;
        m_output = nullptr;
        if (separate) {
            ok = finishOutput();
            if (ok) reopen = m_passoutput.target();
            if (ok && m_outputworkingcopy) addWorkingCopy(reopen);
        } else if (m_writefailed || !m_file.flush()) {
            // Part of the file may be rewritten already; what is on disk is reopened.
            ui().MessageBox(IDS_PROCESSING_OUTPUT_FAILED);
            m_writefailed = 1;
        }
        if (!ok) return failed();
        if (m_mode == MOVIE_MEMORY) m_mode = MOVIE_CLOSED; // the output file replaces the memory
        close();
        m_path = reopen;
        m_passok = doOpen() && !m_writefailed;
        m_derived = 1;
        m_ratenum = num;
        m_rateden = den;
        copyEdited();
    }
    m_edited.clear();
    m_outputClaim.keep();
    if (m_mode == MOVIE_MEMORY && passWasOpen) m_modified = 1;
}

bool CZZMovie::dosave(const char* path, int from, int to) {
    LogPrintf("movie::dosave:%s\n", path ? path : "");
    clampRange(&from, &to);
    if (from >= to) return false;
    goToFrame(from);
    if (!openprocessing(false, path)) return false;
    for (int i = from + 1; i < to; ++i)
        goToFrame(i);
    emitLeftFrame();
    closeprocessing();
    return m_passok != 0;
}

bool CZZMovie::save(const char* path, int from, int to) {
    const std::string target = path ? path : "";
    const int keep = m_currentframe;
    clampRange(&from, &to);
    bool result = false;
    std::string extNew, extOld;
    GetFileExtension(target, extNew);
    GetFileExtension(m_path, extOld);
    if (m_mode == MOVIE_MEMORY || from != 0 || to != m_framecount) {
        result = dosave(path, from, to);
    } else if (target == m_path) {
        result = false;
    } else if (extNew != extOld) {
        result = dosave(path, from, to);
    } else if (m_mode == MOVIE_FILE || m_mode == MOVIE_AVI) {
        const std::string old = m_path;
        const bool derived = m_derived;
        close();
        bool moved;
        if (derived) {
            LogPrintf("czzmovie::save rename %s to %s\n", old.c_str(), target.c_str());
            moved = moveFileOver(old, target);
        } else {
            LogPrintf("czzmovie::save copy %s to %s\n", old.c_str(), target.c_str());
            moved = CopyFileBytes(old, target);
        }
        if (!moved) {
            LogPrintf("czzmovie save %s to %s exception.\n", old.c_str(), target.c_str());
            open(old.c_str()); // the movie stays where it was
            m_derived = derived ? 1 : 0;
        } else {
            if (derived) forgetWorkingCopy(old);
            result = open(target.c_str());
        }
    } else {
        LogPrintf("czzmovie didn't save %s to %s\n", m_path.c_str(), target.c_str());
    }
    goToFrame(keep);
    return result;
}

void CZZMovie::addWorkingCopy(const std::string& path) {
    if (!path.empty() &&
        std::find(m_workingcopies.begin(), m_workingcopies.end(), path) == m_workingcopies.end())
        m_workingcopies.push_back(path);
}

void CZZMovie::forgetWorkingCopy(const std::string& path) {
    m_workingcopies.erase(std::remove(m_workingcopies.begin(), m_workingcopies.end(), path),
                          m_workingcopies.end());
}

void CZZMovie::keepFile(const std::string& path) {
    forgetWorkingCopy(path);
    // Rewriting it in place would change what the saved document shows.
    if (path == m_path) m_derived = 0;
}

void CZZMovie::removeWorkingCopies(const std::string& keep) {
    closeAll();
    for (const std::string& path : m_workingcopies) {
        if (!IsRegularFile(path)) continue;
        if (!keep.empty() && (path == keep || IsSameFile(path, keep))) {
            LogPrintf("movie: working copy %s kept, it is read again\n", path.c_str());
            continue;
        }
        if (std::remove(path.c_str()) == 0)
            LogPrintf("movie: working copy %s removed\n", path.c_str());
        else
            LogPrintf("movie: working copy %s not removed: %s\n", path.c_str(), std::strerror(errno));
    }
    m_workingcopies.clear();
}

namespace {

// Frames first .. first + frames - 1 of a raw file into rows lying one after the other at
// dst. One thread reading and converting stays well behind the page cache, so a large run
// is read in bands of frames side by side, each through a handle of its own; a small one
// by file alone. The bands do not follow the cores: whether a file reads (the handles it
// needs) is the same on any machine, and on fewer cores the bands only take turns.
bool readRawFrames(CMovieFile& file, uint8_t* dst, int first, int frames, int width, int height,
                   size_t stride) {
    const uint64_t frameBytes = uint64_t(width) * uint64_t(height) * 2;
    const uint64_t total = frameBytes * uint64_t(frames);
    const int bands = total < (uint64_t(64) << 20) ? 1 : std::min(4, frames);
    auto band = [&](int b) {
        return std::pair(int64_t(frames) * b / bands, int64_t(frames) * (b + 1) / bands);
    };
    auto readBand = [&](CArchiveStream& from, int b) {
        const auto [f0, f1] = band(b);
        RawRowsParams rows;
        rows.width = width;
        rows.rows = uint64_t(f1 - f0) * uint64_t(height);
        rows.dstStride = stride;
        return from.seek((int64_t(first) + f0) * int64_t(frameBytes), CArchiveStream::begin) &&
               ReadRawRows(&from, dst + size_t(f0) * size_t(height) * stride, rows);
    };
    return RunBandsSideBySide(bands, [&](int b, bool ownThread) {
        if (!ownThread) return readBand(file, b);
        CMovieFile own;
        return own.open(file.path(), CMovieFile::readOnly) && readBand(own, b);
    });
}

std::string memoryText(uint64_t bytes) {
    if (bytes < (uint64_t(10) << 20)) return std::to_string((bytes + 1023) >> 10) + " KB";
    if (bytes < (uint64_t(10) << 30)) return std::to_string((bytes + (uint64_t(1) << 19)) >> 20) + " MB";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / double(uint64_t(1) << 30));
    return text;
}

} // namespace

std::optional<std::string> rawFileProblem(uint64_t rawBytes, int width, int height, int frames) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width < 1 || height < 1)
        return "its frame size " + std::to_string(width) + " x " + std::to_string(height) + " is no size";
    const uint64_t frameBytes = uint64_t(width) * uint64_t(height) * 2;
    const uint64_t held = rawBytes / frameBytes;
    if (frames >= 1) {
        // Bytes past the frames given are not read.
        if (uint64_t(frames) <= held) return std::nullopt;
        return "it holds " + std::to_string(held) + " frames of " + size + ", fewer than the " +
               std::to_string(frames) + " its header gives";
    }
    if (held < 1) return "it holds no whole frame of " + size;
    // Frames follow one another without gaps or trailer: bytes left over are a frame cut off.
    if (rawBytes % frameBytes != 0)
        return "it holds " + std::to_string(held) + " frames of " + size + " and " +
               std::to_string(rawBytes % frameBytes) + " bytes of one more: it was cut short";
    return std::nullopt;
}

uint64_t memoryReserve(const MemoryStatus& memory) {
    return std::max(memory.totalPhys / 4, kMinMemoryReserve);
}

uint64_t memoryForFrames(const MemoryStatus& memory) {
    const uint64_t available = std::min(memory.availPhys, memory.availVirtual);
    const uint64_t reserve = memoryReserve(memory);
    return available > reserve ? available - reserve : 0;
}

bool CZZMovie::importRaw(const char* path, int width, int height, int frames,
                         const RawImportProgress& progress) {
    closeAll();
    m_path = path ? path : "";
    m_importFailure.clear();
    auto fail = [&](std::string why) {
        LogPrintf("importRaw %s: %s\n", m_path.c_str(), why.c_str());
        m_importFailure = std::move(why);
        return false;
    };
    CMovieFile file;
    if (!file.open(m_path, CMovieFile::readOnly)) return fail(file.openFailure());
    // Never size memory for frames the file does not hold, nor take a torn file's frames for
    // the recording.
    if (std::optional<std::string> problem = rawFileProblem(file.length(), width, height, frames))
        return fail(*problem);
    const uint64_t frameSamples = uint64_t(width) * uint64_t(height);
    if (frames < 1) frames = int(std::min<uint64_t>(file.length() / 2 / frameSamples, INT32_MAX));
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    // The frames stay in memory as long as the movie is open, beside everything done with
    // them; frames beyond what may be spared would only be paged out again, or end the
    // program with its work.
    const MemoryStatus memory = GetMemoryStatus();
    const uint64_t budget = memoryForFrames(memory);
    const uint64_t need = uint64_t(frames) * frameSamples;
    if (need > budget)
        return fail("it is too large: its " + std::to_string(frames) + " frames of " + size + " need " +
                    memoryText(need) + " of memory, more than the " + memoryText(budget) +
                    " an import may take: of the " +
                    memoryText(std::min(memory.availPhys, memory.availVirtual)) + " available, " +
                    memoryText(memoryReserve(memory)) +
                    " stay free for the work done with the frames and for the rest of the system");
    m_mode = MOVIE_MEMORY;
    // Not cleared first: the read below writes every byte, 0 where the file fails it.
    if (createImages(frames, width, height, ZZ_GREY, false) == 0 && m_slotcount != frames) {
        closeAll();
        return fail("it is too large: there is no memory for its " + std::to_string(frames) + " frames of " +
                    size + " (" + std::to_string(need >> 20) + " MB)");
    }
    m_framecount = 0;
    m_wrapped = 0;
    m_oldest = 0;
    // The slots lie one after the other in one block, so the movie is one run of rows
    // the file fills in large reads, in steps between which progress is asked.
    const size_t stride = size_t(m_work.stride());
    const uint64_t frameBytes = frameSamples * 2;
    const int step = int(std::clamp<uint64_t>(kRawImportStepBytes / frameBytes, 1, uint64_t(frames)));
    for (int first = 0; first < frames; first += step) {
        const int count = std::min(step, frames - first);
        // Frames half read are no movie: nothing of them may be shown or saved.
        if (progress && !progress(uint64_t(first) * frameBytes, uint64_t(frames) * frameBytes)) {
            closeAll();
            return fail("its reading was stopped");
        }
        // The frames take their memory as they are read; what another program took since
        // the import began is no longer there for the rest of them.
        if (first > 0) {
            const MemoryStatus now = GetMemoryStatus();
            const uint64_t rest = uint64_t(frames - first) * frameSamples, left = memoryForFrames(now);
            if (rest > left) {
                closeAll();
                return fail("it no longer fits: after " + std::to_string(first) + " of its " +
                            std::to_string(frames) + " frames, the rest need " + memoryText(rest) +
                            " of memory, more than the " + memoryText(left) +
                            " an import may take now: of the " +
                            memoryText(std::min(now.availPhys, now.availVirtual)) + " available, " +
                            memoryText(memoryReserve(now)) + " stay free for the rest of the system");
            }
        }
        if (!readRawFrames(file, m_memory.data() + size_t(first) * size_t(height) * stride, first, count,
                           width, height, stride)) {
            closeAll();
            return fail("its frames could not be read");
        }
    }
    for (int k = 0; k < frames; ++k)
        m_records[size_t(k)] = {k, 0, 0, 0}; // the whole record: an origin of -1 would shift the frame
    m_framecount = frames;
    m_currentframe = 0;
    pointCurrentAtSlot(0);
    file.close();
    m_modified = 1;
    return true;
}
