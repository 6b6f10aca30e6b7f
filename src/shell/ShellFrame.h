#pragma once
// What the subject and examination commands need from the main frame, and from
// the image documents that Process Results opens. The main frame implements
// IShellFrame and calls the commands of SubjectExam.h from its handlers; the
// image document implements IImageDocProcessing.

#include <functional>
#include <string>

class IShellFrame {
public:
    virtual ~IShellFrame() = default;
    // Shows or hides the toolbars as "Settings"/"expertmode" says.
    virtual void ApplyExpertMode() = 0;
    // Closes every MDI child window.
    virtual void OnCloseAll() = 0;
    // Opens the live-video and instrument windows the modules provide.
    virtual void OpenAcquisitionWindows() = 0;
    // true: fills the record bar from the recording settings; false: reads it back.
    virtual void SyncRecordBar(bool toBar) = 0;
    virtual void ShowRecordBar(bool show) = 0;
    // Queues a command for the main window; it runs after the current handler.
    virtual void PostCommand(unsigned id) = 0;
};

// A task in two steps: work may run on another thread and touches only what the task holds;
// then runs afterwards on the thread that owns the windows and documents, and tells whether it
// changed the document.
struct TwoStepWork {
    std::function<void()> work;
    std::function<bool()> then;
};

// Whether a file may be written by work nobody attends; false, with the reason in *why
// ("is a symbolic link"), for a file that must be left alone.
using WriteCheck = std::function<bool(const std::string& path, std::string* why)>;

// An image document as Process Results drives it; found by dynamic_cast on the
// document that the image template opened.
class IImageDocProcessing {
public:
    virtual ~IImageDocProcessing() = default;
    virtual void RunFindCapillaries() = 0;
    // RunFindCapillaries in two steps, so that the searches of several documents can run side
    // by side; taken on the owning thread. By default the second step does all of it.
    virtual TwoStepWork FindCapillariesInSteps() {
        return {[] {},
                [this] {
                    RunFindCapillaries();
                    return true;
                }};
    }
    // The capillaries are marked already: a search gave the result text and its circles are in
    // the list. A run over the examination leaves such a document as it is.
    virtual bool CapillariesMarked() { return false; }
    // Saves the document to its own file without asking anything: the image is written whole,
    // never cropped to the ROI, and only files that mayWrite allows are written. False when
    // nothing was saved, with the reason in *why when it was refused before writing.
    virtual bool SaveProcessed(const WriteCheck& mayWrite, std::string* why) = 0;
};
