// The video document's flow computation: the frames of the selected range in blocks, each
// block's planes into an FCF document and its FCF image as one frame of an FCF movie, one
// block per tick of the view's step timer.

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/ProgressWindow.h"
#include "platform/framework/Ui.h"
#include "shell/Devices.h"
#include "shell/DocumentOpeners.h"
#include "shell/InputDlg.h"
#include "video/DynaCapDlgs.h"
#include "video/DynaCapDoc.h"
#include "video/FcfDoc.h"

namespace {

// The prompt offers -1 for the whole video or selection; parseFlowBlockSize decides which typed
// values are accepted, and kBadFrames is the message shown when it refuses one.
constexpr const char* kFramesPrompt = "number of frames per FCD (-1 to use whole video or selection)";
constexpr const char* kBadFrames =
    "The number of frames per FCD must be a whole number above 0, or -1 for the whole video or selection.";

// True only while the document is still among the template's open documents, and false for a null
// template or document. The pointer is only compared, never dereferenced, so a closed document can
// be tested.
bool stillOpen(CDocTemplate* tmpl, const CDocument* doc) {
    if (tmpl == nullptr || doc == nullptr) return false;
    const std::vector<CDocument*>& docs = tmpl->documents();
    return std::find(docs.begin(), docs.end(), doc) != docs.end();
}

} // namespace

bool CDynaCapDoc::StartFcfComputation() {
    DocumentOpeners& openers = openersOf(*this);
    Devices& devices = devicesOf(*this);
    // A set m_progress or m_fcfRun means a run is under way. Both are cleared together only in
    // endFcfComputation, so a second run cannot start over the first.
    if (m_progress || m_fcfRun || openers.fcfTemplate == nullptr || !HasFrames()) return false;
    FcfSettings settings;
    loadSettings(fcfSettingsTable(), settings);
    CInputDlg input;
    input.m_value = settings.frames;
    input.m_prompt = kFramesPrompt;
    if (input.DoModal() != IDOK) return false;
    // A block of no frames would never move the run on.
    const std::optional<int32_t> n = parseFlowBlockSize(input.m_value);
    if (!n) {
        LogPrintf("fcf: frames per block \"%s\" refused\n", input.m_value.c_str());
        ui().MessageBox(kBadFrames, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The FCF document and the FCF movie document both take this name, built from the source's
    // path with its extension dropped.
    const std::string name = PathWithoutExtension(GetPathName()) + "-FCF";
    settings.frames = input.m_value;
    // Only the frames row is written, and only after parsing accepted it, so a refused value never
    // becomes the next run's default.
    saveSettingRows(fcfSettingsTable(), settings, {&FcfSettings::frames});

    auto run = std::make_unique<FcfRun>();
    // The plan fixes the range and block size. offsetBounds then gives the picture covering that
    // range's frames at their offsets.
    run->plan = planFlowBlocks(m_firstSelected, m_lastSelected, m_movie->frameCount(), *n);
    m_movie->offsetBounds(&run->coveringWidth, &run->coveringHeight, &run->coveringX, &run->coveringY,
                          run->plan.first, run->plan.last);
    m_progress = std::make_unique<CProgressWindow>();
    m_progress->Open("Calculating Functional Capillary Flow");

    if (run->plan.makeMovie && openers.videoTemplate != nullptr) {
        auto* movieDoc = dynamic_cast<CDynaCapDoc*>(openers.videoTemplate->OpenDocumentFile(std::string()));
        if (movieDoc != nullptr) {
            movieDoc->CopyFrom(this);
            movieDoc->SetTitle(name);
            movieDoc->SetPathName(name, true);
            movieDoc->DeriveFrom(*this);
            movieDoc->m_notes += "mve fcf of " + GetPathName() + "\r\n";
            movieDoc->m_paletteIndex = 1;
            // A movie held in memory gets its FCF movie in memory too.
            const std::string moviePath =
                m_movie->path().empty() ? std::string() : m_movie->path() + ".fcf.mve";
            movieDoc->m_movie = movieDoc->NewMovie();
            movieDoc->m_currentImage = nullptr;
            const CZZimage* frame = m_movie->currentImage();
            // A new file is the unsaved result's working copy; one already there is not ours.
            const bool made = !moviePath.empty() && !IsRegularFile(moviePath);
            // A failed Record is only logged: the document stays open and the run goes on. Each
            // step checks the movie's mode before appending a frame to it.
            if (!movieDoc->m_movie->Record(run->plan.blockCount, moviePath.c_str(), 0, 0, 0, frame->width(),
                                           frame->frameheight(), devices.movieCamera(), false))
                LogPrintf("fcf: the FCF movie of %i frames could not be recorded\n", run->plan.blockCount);
            // Tested after Record, so only a file that Record itself created is registered as the
            // working copy.
            if (made && IsRegularFile(moviePath)) movieDoc->m_movie->addWorkingCopy(moviePath);
            movieDoc->UseMovieFile();
            run->movieDoc = movieDoc;
        }
    }
    // current walks from plan.first to plan.last, moved to flowBlockEnd after each step.
    run->current = run->plan.first;
    m_progress->Message("processing images %i to %i", run->plan.first,
                        flowBlockEnd(run->plan, run->plan.first));

    // A null FCF document does not stop the run: each step then only advances current without
    // computing.
    auto* fcf = dynamic_cast<fcfdoc*>(openers.fcfTemplate->OpenDocumentFile(std::string()));
    if (fcf != nullptr) {
        fcf->SetPathName(name, true);
        fcf->DeriveFrom(*this);
        fcf->SetTitle(name);
        fcf->m_notes += "fcf of " + GetPathName() + "\r\n";
        fcf->m_paletteIndex = 1;
    }
    run->fcf = fcf;
    m_fcfRun = std::move(run);
    return true;
}

// Returns true after handling one block. Returns false when no run exists, or when the run has
// just ended through endFcfComputation, so the caller stops stepping.
bool CDynaCapDoc::StepFcfComputation() {
    DocumentOpeners& openers = openersOf(*this);
    if (!m_progress || !m_movie || !m_fcfRun) return false;
    FcfRun& run = *m_fcfRun;
    // The user may close either window while the run goes on.
    if (!stillOpen(openers.fcfTemplate, run.fcf)) run.fcf = nullptr;
    if (!stillOpen(openers.videoTemplate, run.movieDoc)) run.movieDoc = nullptr;
    // The range is done or the user pressed Stop. endFcfComputation dereferences m_fcfRun, and the
    // check above guarantees it is set here.
    if (run.current >= run.plan.last || m_progress->IsStopped()) {
        endFcfComputation();
        return false;
    }
    // A block longer than the frames left ends with the range (n may be near the int limit).
    const int32_t end = flowBlockEnd(run.plan, run.current);
    if (fcfdoc* fcf = run.fcf) {
        m_progress->Message("processing images %i to %i", run.current, end);
        int32_t w = 0, h = 0, x = 0, y = 0;
        // Each block may cover a different area, so the FCF picture is resized and re-originated
        // for every block.
        m_movie->offsetBounds(&w, &h, &x, &y, run.current, end);
        fcf->CopyFrom(this);
        fcf->SetSize(w, h);
        if (CZZimage* image = fcf->GetImage()) {
            image->setOrigin(x, image->originY());
            image->setframeoriginy(y);
        }
        FcfPlanes& planes = fcf->Planes();
        // The difference maps are written only into planes that are complete and match the block's
        // size. Otherwise they are not computed for this block.
        if (planes.complete() && planes.width == w && planes.height == h)
            m_movie->differenceMaps(planes.flux.data(), planes.conc.data(), planes.mask.data(), run.current,
                                    end, &run.work);
        UpdateCurrentImage();
        int32_t cw = 0, ch = 0, cx = 0, cy = 0;
        // This rectangle becomes the FCF document's ROI: it is recomputed and averaged, and it is
        // cut out as the movie frame below.
        m_movie->overlapBounds(&cw, &ch, &cx, &cy, run.current, end);
        fcf->m_roi = CRect(cx, cy, cx + cw, cy + ch);
        fcf->Recompute();
        fcf->UpdateAllViews(nullptr);
        fcf->OnAverageOfSelection();

        CZZMovie* fcfMovie = run.movieDoc != nullptr ? run.movieDoc->Movie() : nullptr;
        CZZimage* image = fcf->GetImage();
        // The movie holds the whole blocks; a last, shorter block would overwrite the first.
        const bool wholeBlock = (run.current - run.plan.first) / run.plan.n < run.plan.blockCount;
        if (fcfMovie != nullptr && fcfMovie->mode() != MOVIE_CLOSED && image != nullptr && wholeBlock) {
            std::unique_ptr<CZZchildimage> child = image->childROI(fcf->m_roi);
            // With n 10, the block at 20 gets field 4. The product is taken in 64 bits so a
            // current near the int limit cannot overflow.
            child->setFieldNumber(int32_t(2 * int64_t(run.current) / run.plan.n));
            fcfMovie->appendFrame(child.get(), 0, true);
        }
    }
    // Advanced even when the FCF document is gone, so the run still reaches its end.
    run.current = end;
    return true;
}

// Needs m_fcfRun and m_progress set, since both are used without a check. Only StepFcfComputation
// calls it, after its own test.
void CDynaCapDoc::endFcfComputation() {
    FcfRun& run = *m_fcfRun;
    if (CDynaCapDoc* movieDoc = run.movieDoc; movieDoc != nullptr && movieDoc->m_movie) {
        CZZMovie& fcfMovie = *movieDoc->m_movie;
        fcfMovie.stopRecording();
        // A block of millions of frames gives a playback interval beyond any int.
        if (const double fps = m_fps / run.plan.n; usableFps(fps))
            movieDoc->setFps(fps);
        else
            LogPrintf("fcf: the FCF movie's rate %g is kept at %g\n", fps, movieDoc->m_fps);
        // The rate is in thousandths: a numerator of 30 with n 10 gives 3000/1000. The 64-bit
        // product avoids overflow before the division.
        fcfMovie.setRate(int32_t(int64_t(m_movie->rateNumerator()) * 1000 / run.plan.n), 1000);
        fcfMovie.firstFrame();
        movieDoc->UpdateCurrentImage();
        movieDoc->UpdateAllViews(nullptr);
    }
    m_progress->Close();
    m_progress.reset();
    // With both cleared, StartFcfComputation accepts a new run.
    m_fcfRun.reset();
    m_movie->firstFrame();
    UpdateCurrentImage();
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}
