#pragma once
// What the image-document tests share: a settings file, a scripted user and a
// folder of their own, the working folder put back afterwards, and small images.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "image/Kernels_CapillaryFind.h"
#include "image/ZZimage.h"
#include "imaging/DimSettings.h"
#include "imaging/ZBasicDoc.h"
#include "imaging/ZBasicDocSettings.h"
#include "platform/framework/Archive.h"
#include "support/ArchiveBytes.h"
#include "support/LogCapture.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

// A grey image whose pixel (x, y) holds (x + 10 * y + seed) & 0xFF.
inline std::unique_ptr<CZZimage> patternImage(int32_t width, int32_t height, int32_t seed = 0) {
    auto image = std::make_unique<CZZimage>(width, height, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image->row(y)[x] = uint8_t((x + 10 * y + seed) & 0xFF);
    return image;
}

inline std::vector<uint8_t> storeDoc(ZBasicDoc& doc) {
    return storeBytes([&](CArchive& ar) { doc.Serialize(ar); });
}

inline void loadDoc(ZBasicDoc& doc, const std::vector<uint8_t>& bytes) {
    loadBytes(bytes, [&](CArchive& ar) { doc.Serialize(ar); });
}

class ZBasicDocFixture : public ::testing::Test {
protected:
    ZBasicDocFixture() {
        char buf[PATH_MAX];
        if (::getcwd(buf, sizeof buf) != nullptr) savedCwd = buf;
    }
    ~ZBasicDocFixture() override {
        if (!savedCwd.empty()) (void)::chdir(savedCwd.c_str());
        // Every document load sets these program-wide values.
        capillaryFindArgs = CapillaryFindArgs{};
        theTortuositySettings = TortuositySettings{};
        theFocusSwitch = FocusSwitch{};
    }
    // The folder that LoadSettings makes current.
    void setWorkingFolder(const std::string& folder) {
        theProfile.WriteString("settings", "directory", (folder + "/").c_str());
    }

    std::string savedCwd;
    ScopedProfile profile;
    TempDir dir;
    ScriptedUi script;
    ScopedUi installed{script};
    LogCapture log;
};
