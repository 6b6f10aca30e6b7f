#pragma once
// The FCF document: the result of a flow computation on a video sequence. It holds the
// FLUX, CONC and MASK planes of a block of frames, the FCF map derived from them (FLUX /
// CONC where the threshold plane reaches the threshold) and shows one of the four as its
// grey image, scaled by a gain. The ".zzfcf" is the image document's archive with a small
// block after it; the planes lie beside it in a ".zzrawfcf". The arithmetic is
// FcfPlanes; this class keeps the fields, the files and the commands.

#include <cstdint>
#include <string>

#include "imagedoc/ZBasicDoc.h"
#include "platform/profile/SettingsTable.h"
#include "shell/ContextParts.h"
#include "video/FcfPlanes.h"

class CCmdUI;

// The FCF settings: the document's threshold and gain as the user last set them, and the
// block length of a flow run as typed ("FCF"/"frames", kept as its text).
struct FcfSettings {
    double threshold = 5.0;
    double gain = 64.0;
    std::string frames = "16";

    bool operator==(const FcfSettings&) const = default;
};
SettingsTable<FcfSettings> fcfSettingsTable();

class fcfdoc : public ZBasicDoc {
    DECLARE_DYNCREATE(fcfdoc)
public:
    // The parts of the application context it, its views and its commands use, with
    // its base's.
    static constexpr ContextParts kContextParts =
        ZBasicDoc::kContextParts | ContextParts{ContextPart::ResultTables};
    unsigned contextParts() const override { return kContextParts.bits(); }

    // The version says which plane thresholds FCF: 1000 CONC, any later one MASK. The file
    // keeps no other record of that choice, so a save writes the version that reads it back.
    static constexpr int32_t kConcVersion = 1000, kMaskVersion = 1001;
    // Versions 1000 to 1999 carry the block; 1000 kept no MASK plane.
    static constexpr int32_t kFirstVersion = 1000, kEndVersion = 2000;
    static constexpr double kThresholdStep = 0.2;
    static constexpr int kResultColumns = 12;

    fcfdoc();
    ~fcfdoc() override;

    // ---- framework operations
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    // Writes the raw planes and the document together: both go to temporaries first and
    // the planes replace their old file only once the document was written, so a save
    // that fails leaves both old files as they were, and says so.
    bool OnSaveDocument(const std::string& path) override;
    void DeleteContents() override;
    void Serialize(CArchive& ar) override;

    // ---- own operations
    bool AllocPlanes();
    void FreePlanes();
    bool SetSize(int32_t w, int32_t h);
    void Recompute();
    // The same with the automatic threshold on or off for this pass alone.
    void Recompute(bool autoThreshold);
    void DisplayPlane(int32_t plane);
    void OnAverageOfSelection();
    // The ROI made local and clipped to the image (the whole image without a ROI).
    CRect Region();
    FcfPlanes& Planes() { return m_planes; }
    // The statistics of the region as OnAverageOfSelection adds them.
    FcfStatistics Statistics();
    // The pixel readout at an image point: its grey value (-1 off the image) and the gain.
    std::string PixelStatus(CPoint imagePoint);

    // ---- commands
    void OnRecalculate();
    void OnThresholdUp();
    void OnThresholdDown();
    void OnViewPlane(unsigned id);
    void OnUpdateViewPlane(CCmdUI* cmd);
    void OnUseConc();
    void OnUseMask();
    void OnUpdateUseConc(CCmdUI* cmd);
    void OnUpdateUseMask(CCmdUI* cmd);

    // ---- data, in the order of the record
    double m_gain = 64.0;
    double m_threshold = 5.0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint8_t m_useConc = 0;
    int32_t m_viewPlane = kPlaneFcf;
    uint8_t m_autoGain = 1;
    uint8_t m_autoThreshold = 1;

    DECLARE_MESSAGE_MAP()

private:
    void stepThreshold(double delta);
    void useThresholdPlane(bool conc);
    FcfPlanes m_planes;
    // The last archive read held the threshold that the saved FCF was made with.
    bool m_thresholdFromFile = false;
};
