#pragma once
// The recording document's view: the video view of the sequence being recorded, which
// also answers "stop" (the stop the idle pass sends every window after a recording
// error, or the live window's Stop) by ending its own playback. While the camera records
// into it, it has no frame to show and says what it holds instead.

#include "video/ui/DynaCapView.h"

class CCmdUI;
class ZZcytoDoc;

class ZZcytoView : public CDynaCapView {
    Q_OBJECT
    DECLARE_DYNAMIC(ZZcytoView)
public:
    explicit ZZcytoView(ZZcytoDoc& doc, QWidget* parent = nullptr);

    // Ends playback while it plays.
    void OnStopPlayback();
    // Ticked while nothing plays.
    void OnUpdateStopPlayback(CCmdUI* cmd);

    void DrawImage(QPainter& painter, const QRect& exposed) override;
    void DrawOverlays(QPainter& painter, bool printing) override;

    DECLARE_MESSAGE_MAP()

protected:
    bool showsFrames() const override;

private:
    ZZcytoDoc& m_recording;
};

// Links the recording documents, gives the recording template its window and the Image
// Sequence Settings dialog its Qt form. Called by registerDynamicViews.
void registerRecordingViews();
