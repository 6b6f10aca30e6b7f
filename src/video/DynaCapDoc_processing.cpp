// The video document's frame pass over the selected range, which its sequence commands
// (SequenceCommands) and the dust-mask repair run; the logic is SequenceProcessing's.

#include <string>

#include "platform/framework/Ui.h"
#include "video/DynaCapDoc.h"
#include "video/SequenceProcessing.h"

namespace {

using Kind = FrameStep::Kind;

// The document's first view, when it shows passes as they go.
IPassRedraw* passView(CDocument& doc) {
    return doc.views().empty() ? nullptr : dynamic_cast<IPassRedraw*>(doc.views().front());
}

} // namespace

FrameRange CDynaCapDoc::SelectedRange() const {
    return {m_firstSelected, m_lastSelected};
}

// ---------------------------------------------------------------------------
// The frame pass

bool CDynaCapDoc::ProcessFrames(const std::string& note, bool applyDustMask,
                                const std::function<void(CZZimage&)>& edit) {
    if (!m_movie) return false;
    CWaitCursor wait;
    IPassRedraw* view = passView(*this);
    const bool ok = runFramePass(*m_movie, SelectedRange(), true, [&](CZZimage& frame) {
        if (applyDustMask) UpdateCurrentImage();
        edit(frame);
        if (view != nullptr) view->RedrawNow();
    });
    UseMovieFile();
    m_movie->firstFrame();
    UpdateCurrentImage();
    // Only a pass whose frames became the movie goes into the notes.
    if (ok) {
        m_notes += note;
        EndNoteLine();
        SetModifiedFlag();
    }
    UpdateAllViews(nullptr);
    return ok;
}

bool CDynaCapDoc::ProcessFrames(const FrameStep& step) {
    const CRect roi = m_roi;
    return ProcessFrames(step.note(), step.kind != Kind::removeDust,
                         [&](CZZimage& frame) { step.apply(frame, roi); });
}

void CDynaCapDoc::RemoveDustMarks() {
    // The mask shows while its marks are repaired on every frame.
    List(kDustMaskList).hidden = false;
    if (m_movie) {
        CWaitCursor wait;
        IPassRedraw* view = passView(*this);
        if (runFramePass(*m_movie, SelectedRange(), true, [&](CZZimage&) {
                m_currentImage = m_movie->currentImage();
                ApplyDustMask();
                if (view != nullptr) view->RedrawNow();
            })) {
            NoteRemoveDust();
        }
        UseMovieFile();
        m_movie->firstFrame();
        UpdateCurrentImage();
    }
    List(kDustMaskList).hidden = true;
    UpdateAllViews(nullptr);
}
