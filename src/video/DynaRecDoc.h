#pragma once
// The recording documents. CDynaRecDoc is a video document whose movie the camera fills
// while the live window shows it: into memory, or straight into a movie file in the
// recording folder. At the stop it becomes an ordinary video sequence, saved as ".dvt"
// beside a movie recorded to disc and filed in the examination. ZZcytoDoc is the one the
// program makes: at most one is open, the current recording document (its context's
// recordingDoc) that the main frame's Record sequence and the live view's Stop drive.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "platform/base/NameClaim.h"
#include "platform/profile/SettingsTable.h"
#include "shell/ContextParts.h"
#include "shell/Neighbours.h"
#include "shell/SlotClaim.h"
#include "video/DynaCapDoc.h"

// Section "Dynamic settings": what a new recording document takes (missing keys keep the
// document's own frame count and skip) and the loop switch. Written by Image Sequence Settings.
struct SequenceSettings {
    int frames = 150; // "no of frames"
    int skip = 0;     // "skip frames"
    int loop = 1;     // "loop": a full movie goes on over its oldest frames until stopped

    bool operator==(const SequenceSettings&) const = default;
};
SettingsTable<SequenceSettings> sequenceSettingsTable();

// Section "cyto settings": the selected range of the recording document closed last.
// Written only.
struct CytoRangeSettings {
    int first = -1;
    int last = -1;

    bool operator==(const CytoRangeSettings&) const = default;
};
SettingsTable<CytoRangeSettings> cytoRangeSettingsTable();

class CDynaRecDoc : public CDynaCapDoc, public IRecordingDoc {
    DECLARE_DYNCREATE(CDynaRecDoc)
public:
    // The parts of the application context it, its views and its commands use, with
    // its base's.
    static constexpr ContextParts kContextParts =
        CDynaCapDoc::kContextParts | ContextParts{ContextPart::Devices, ContextPart::Registrations,
                                                  ContextPart::Display, ContextPart::CurrentExamination};
    unsigned contextParts() const override { return kContextParts.bits(); }

    using Clock = std::function<std::time_t()>;

    CDynaRecDoc();

    // Takes the sequence settings and the camera's frame rate.
    bool OnNewDocument() override;
    // A recording document is never read from a file.
    bool OnOpenDocument(const std::string& path) override;
    // The camera stops recording into the movie first, so the movie is whole when written.
    bool OnSaveDocument(const std::string& path) override;
    // A recording still running is stopped (and saved when it goes to disc) first.
    void OnCloseDocument() override;

    // ---- IRecordingDoc
    // Starts recording the live camera's ROI; while recording, stops instead. A start that
    // fails says so and leaves the document not recording, linking no movie.
    void StartRecording() override;
    // Ends a running recording: the movie shows its first frame, the camera's settings go
    // to the notes, and a recording to disc is saved as ".dvt" beside its movie.
    void StopRecording() override;
    void OnImageSequenceSettings() override;

    bool IsRecording() const { return m_recording != 0; }
    // Tests drive the time the recordings are stamped and named with.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    uint8_t m_recording = 0;
    std::time_t m_startTime = 0; // when the last recording started

protected:
    // A document of a derived class, with the families of type's row of the family table.
    explicit CDynaRecDoc(const CRuntimeClass& type);

private:
    // Claims the movie (movieExt) and the video document (".dvt") of recorddir/basename +
    // "-%Y%m%d_%H%M%S" of start; a stem that any file of that folder has already, or that
    // another recording claims meanwhile, gets "_1", "_2", ... so that no recording ever
    // truncates another.
    NameClaim claimDiscStem(std::time_t start, const std::string& movieExt) const;
    // Undoes what a start that did not reach the camera left: the movie closed, the names
    // it claimed and the file it began removed, no movie path, not recording. Tells the user
    // unless they were told why already.
    void abandonStart(const std::string& moviePath, const std::string& title, bool tell = true);
    // Tells why a recording to disc ended early (errno error) and where its frames are:
    // savedAs is the video document saved beside the movie, empty when none was.
    void tellCutShort(int error, const std::string& savedAs);

    Clock m_clock;
    NameClaim m_discClaim; // the names of a recording to disc until it is saved or given up
};

class ZZcytoDoc : public CDynaRecDoc {
    DECLARE_DYNCREATE(ZZcytoDoc)
public:
    // Records 150 frames.
    ZZcytoDoc();
    // Its context's recordingDoc is cleared as it goes when it is this document.
    ~ZZcytoDoc() override;

    // The first one opened while its context holds none becomes its recordingDoc; only that
    // one succeeds: the template never shows a second one.
    bool OnNewDocument() override;
    // Writes the selected range to "cyto settings".
    void OnCloseDocument() override;

private:
    SlotClaim<IRecordingDoc> m_recordingClaim;
};
