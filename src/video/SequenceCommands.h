#pragma once
// The video document's sequence commands, a command family of the document: the image
// document's pixel commands run on every frame of the selected range, the commands that
// change the frame set, and the reductions of a range into a new image document or a
// chart. Each gathers its parameters here; the frame pass is the document's
// (CDynaCapDoc::ProcessFrames) and the logic SequenceProcessing's.

#include <cstdint>

#include "platform/framework/CmdTarget.h"

class CDynaCapDoc;

class SequenceCommands : public CCmdTarget {
public:
    explicit SequenceCommands(CDynaCapDoc& doc) : m_doc(doc) {}
    SequenceCommands(const SequenceCommands&) = delete;
    SequenceCommands& operator=(const SequenceCommands&) = delete;

    void OnSequenceAdjustBrightness();
    void OnSequenceEqualise();
    void OnSequenceRemoveDust();
    void OnSequenceHighPass();
    void OnSequenceLowPass();
    void OnSequenceNegative();
    void OnSequenceSimpleThreshold();
    void OnSequenceModifiedLaplacian();
    void OnSequenceL3();
    void OnSequenceU3();
    void OnSequenceMlulu();
    void OnSequenceMin3x3();
    void OnSubtractImages();
    void OnSequenceSubtractImage();
    void OnSquareOfDifferences();
    void OnSquareOfDifferencesCurrent();
    void OnDeleteSelected();
    void OnDeleteNonselected();
    void OnUpdateDeleteFrames(CCmdUI* cmd);
    void OnFftPerPixel();
    void OnColourPlanesToRgb();
    void OnSequenceConvertToGrey();
    void OnFieldCommand();
    void OnSequenceDuplicateImage();
    void OnUpdateDynacapCommand(CCmdUI* cmd);
    void OnAverageWholeSequence();
    void OnAverageAllInFocus();
    void OnRmsOfSequence();
    void OnSpeedByRms();
    void OnCalculateFluxConcSpeed();
    void OnFocusCheck();
    DECLARE_MESSAGE_MAP()

private:
    void SequenceWindowFilter(bool highPass);
    void SquareDifferences(bool toCurrent);
    void DeleteFrames(bool keepRange);
    // The mean of the range (divisions 0) or the mean of the best-focused frames in
    // divisions x divisions tiles, in a new image document.
    void MakeAverage(int32_t divisions);
    // The movie's new frames shown: path, frame 0, modified, views.
    void AfterNewFrames();

    CDynaCapDoc& m_doc;
};
