#pragma once
// Documents, views and frames for the command and document tests.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/Archive.h"
#include "platform/framework/Document.h"
#include "platform/framework/Frame.h"

// A document holding one text: a tag, the text and an end tag on file.
class NoteDoc : public CDocument {
    DECLARE_DYNCREATE(NoteDoc)
public:
    static constexpr uint32_t kTag = 0x45544F4E; // "NOTE"
    static constexpr uint32_t kEnd = 0x21444E45; // "END!"

    std::string text;
    bool throwWhileStoring = false; // fails after the text is written
    int deleteContentsCalls = 0;

    void DeleteContents() override {
        text.clear();
        ++deleteContentsCalls;
    }
    void Serialize(CArchive& ar) override;
};

// A second class for the same extension.
class OtherNoteDoc : public NoteDoc {
    DECLARE_DYNCREATE(OtherNoteDoc)
};

// The bytes NoteDoc writes for a text.
std::string noteFileBytes(const std::string& text);

class RecordingView : public CView {
public:
    CFrameWnd* frame = nullptr;
    int initialUpdates = 0;
    int updates = 0;
    CView* lastSender = nullptr;
    intptr_t lastHint = 0;

    CFrameWnd* GetParentFrame() const override { return frame; }
    void OnInitialUpdate() override { ++initialUpdates; }
    void OnUpdate(CView* sender, intptr_t hint, CObject*) override {
        ++updates;
        lastSender = sender;
        lastHint = hint;
    }
};

// Owns its views and deletes them when destroyed, as a window does.
class OwningFrame : public CMDIChildWnd {
public:
    static int liveFrames;
    std::vector<RecordingView*> ownedViews;
    int activations = 0;
    bool* destroyedFlag = nullptr;

    OwningFrame() { ++liveFrames; }
    ~OwningFrame() override {
        for (RecordingView* v : ownedViews)
            delete v;
        --liveFrames;
        if (destroyedFlag) *destroyedFlag = true;
    }
    RecordingView* addView(CDocument& doc) {
        auto* v = new RecordingView;
        v->frame = this;
        ownedViews.push_back(v);
        doc.AddView(v);
        return v;
    }
    CView* GetActiveView() const override { return ownedViews.empty() ? nullptr : ownedViews.front(); }
    void ActivateFrame(int) override { ++activations; }
    void DestroyWindow() override { delete this; }
};
