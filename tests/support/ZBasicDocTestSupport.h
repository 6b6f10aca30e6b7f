#pragma once
// What the image-document tests share: a settings file, a scripted user and a
// folder of their own, the working folder put back afterwards, and small images.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "imagecore/Kernels_CapillaryFind.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/DimSettings.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/framework/Archive.h"
#include "platform/framework/DocTemplate.h"
#include "shell/DbStatement.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/ArchiveBytes.h"
#include "support/DocTemplateStrings.h"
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

// A copy the test owns.
inline std::unique_ptr<CZZimage> copyOf(const CZZimage& image) {
    auto out = std::make_unique<CZZimage>();
    out->copy(&image);
    return out;
}

// Same size and the same pixel values.
inline bool samePixels(const CZZimage& a, const CZZimage& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            if (a.row(y)[x] != b.row(y)[x]) return false;
    return true;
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

// Subject "AB_1" with examination 12 in the folder "AB_1-left" of dir's "data", made current
// in app over a new database there.
inline void openExamination(CVantrelApp& app, TempDir& dir, ScriptedUi& script) {
    dir.write("data/AB_1-left/.keep", "");
    script.folderAnswers.push_back(dir.path() + "/data");
    ASSERT_TRUE(OpenVantrelDatabase(app));
    ASSERT_NE(app.db, nullptr);
    ASSERT_TRUE(DbExec(app.db, "INSERT INTO patients ( id, lastused ) VALUES ( 'AB_1', datetime('now') );"
                               "INSERT INTO exams VALUES ( 12, 'AB_1', '2024-01-01 10:00:00', 'left', '', "
                               "'AB_1-left' );"));
    app.subjectId = "AB_1";
    app.examId = 12;
    app.examFolder = "AB_1-left";
}

// What File/Process Results works on: examination 12 (openExamination) in app, the image
// template as the program registers it, the finder's loading defaults and
// "settings"/"postprocess" on.
class ProcessResultsFixture : public ZBasicDocFixture {
protected:
    void SetUp() override {
        openExamination(app, dir, script);
        tmpl = new CDocTemplate(IDR_IMAGE, kImageDocString, RUNTIME_CLASS(ZBasicDoc));
        tmpl->setContext(&app.context());
        app.AddDocTemplate(tmpl);
        app.context().imageTemplate = tmpl;
        app.context().capillaryFind = capillaryFindDocumentDefaults();
        theProfile.WriteInt("settings", "postprocess", 1);
    }
    void TearDown() override {
        tmpl->CloseAllDocuments(false);
        app.context().imageTemplate = nullptr;
        CloseVantrelDatabase(app);
    }
    std::string folder() const { return dir.path() + "/data/AB_1-left"; }

    CVantrelApp app;
    CDocTemplate* tmpl = nullptr;
};

// The file names of examination 12's results rows, in the order they were filed.
inline std::vector<std::string> filedNames(CVantrelApp& app) {
    std::vector<std::string> out;
    DbStatement s(app.db, "SELECT filename FROM results WHERE examid=12 ORDER BY id;");
    while (s.stepRow())
        out.push_back(s.columnText(0));
    return out;
}
