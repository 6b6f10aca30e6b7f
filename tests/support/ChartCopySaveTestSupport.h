#pragma once
// The saves of a chart that writes copies (the instrument monitor, the live chart) in a
// database of two examinations, walked through the commands a user gives.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "charts/ZchartDoc.h"
#include "platform/framework/StandardIds.h"
#include "shell/DbStatement.h"
#include "shell/VantrelApp.h"
#include "shell/dbDocument.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

// Examination 12 of AB_1 (folder AB_1-left, current) and 13 of CD_2 (CD_2-right) in app's
// database under dir's "data"; the database closes when this goes.
class TwoExaminations {
public:
    TwoExaminations(CVantrelApp& app, TempDir& dir, ScriptedUi& script) : m_app(app), m_dir(dir) {
        dir.write("data/AB_1-left/.keep", "");
        dir.write("data/CD_2-right/.keep", "");
        script.folderAnswers.push_back(dir.path() + "/data");
        open = OpenVantrelDatabase(app) && app.db != nullptr &&
               DbExec(app.db, "INSERT INTO patients ( id, lastused ) VALUES ( 'AB_1', datetime('now') );"
                              "INSERT INTO patients ( id, lastused ) VALUES ( 'CD_2', datetime('now') );"
                              "INSERT INTO exams VALUES ( 12, 'AB_1', '2024-01-01 10:00:00', 'left', '', "
                              "'AB_1-left' );"
                              "INSERT INTO exams VALUES ( 13, 'CD_2', '2024-01-01 11:00:00', 'right', '', "
                              "'CD_2-right' );");
        choose(12);
    }
    ~TwoExaminations() { CloseVantrelDatabase(m_app); }
    TwoExaminations(const TwoExaminations&) = delete;
    TwoExaminations& operator=(const TwoExaminations&) = delete;

    // What Select Exam leaves current.
    void choose(int exam) {
        m_app.subjectId = exam == 12 ? "AB_1" : "CD_2";
        m_app.examId = exam;
        m_app.examFolder = folder(exam);
    }
    static std::string folder(int exam) { return exam == 12 ? "AB_1-left" : "CD_2-right"; }
    std::string path(int exam, const std::string& name) const {
        return m_dir.path() + "/data/" + folder(exam) + "/" + name;
    }
    // Examination and file name of each results row, oldest first.
    std::vector<std::pair<int, std::string>> rows() const {
        std::vector<std::pair<int, std::string>> out;
        DbStatement s(m_app.db, "SELECT examid, filename FROM results ORDER BY id;");
        while (s.stepRow())
            out.emplace_back(s.columnInt(0), s.columnText(1));
        return out;
    }

    bool open = false;

private:
    CVantrelApp& m_app;
    TempDir& m_dir;
};

// Every save of doc asks for the name, proposed in the folder of the examination current at
// that save: the second File > Save keeps the first copy, saved under the proposed name, as
// it was; a save after another examination is chosen is filed under that one; so is the save
// on closing.
inline void expectEveryCopyAskedAndFiledWhereItIsMade(ZchartDoc& doc, TwoExaminations& exams, TempDir& dir,
                                                      ScriptedUi& script) {
    ASSERT_TRUE(exams.open);
    ASSERT_NE(doc.flags & ZchartDoc::kSaveWritesCopy, 0u);
    const auto folderOf = [](const std::string& path) {
        return std::filesystem::path(path).parent_path().filename().string();
    };

    // Cancelled: nothing written, the proposal seen.
    script.saveFileAnswers.push_back(std::nullopt);
    doc.OnFileSave();
    ASSERT_EQ(script.saveFileSpecs.size(), 1u);
    const std::string proposed = script.saveFileSpecs[0].initialPath;
    ASSERT_EQ(folderOf(proposed), "AB_1-left");
    ASSERT_FALSE(std::filesystem::exists(proposed));

    // The first copy under the proposed name.
    script.saveFileAnswers.push_back(proposed);
    script.answers.push_back(IDNO); // not opened
    doc.OnFileSave();
    ASSERT_EQ(script.saveFileSpecs.size(), 2u);
    const std::string firstName = std::filesystem::path(proposed).filename().string();
    const auto first = dir.readBytes("data/AB_1-left/" + firstName);
    ASSERT_TRUE(first.has_value());

    // The second asks again, before writing over anything.
    script.saveFileAnswers.push_back(exams.path(12, "second.zz1"));
    script.answers.push_back(IDNO);
    doc.OnFileSave();
    EXPECT_EQ(script.saveFileSpecs.size(), 3u) << "the second save asks for its name";
    EXPECT_EQ(script.saveFileSpecs.back().initialPath, proposed);
    EXPECT_TRUE(script.saveFileSpecs.back().overwritePrompt);
    EXPECT_EQ(dir.readBytes("data/AB_1-left/" + firstName), first) << "the first copy is kept";
    EXPECT_TRUE(dir.exists("data/AB_1-left/second.zz1"));
    script.saveFileAnswers.clear();
    script.answers.clear();

    // Another examination chosen while the chart stays open, then closing with changes: Yes
    // asks for the name too.
    exams.choose(13);
    struct Case {
        const char* what;
        std::function<void()> save;
        const char* name;
    };
    const Case cases[] = {
        {"Save As", [&] { doc.OnFileSaveAs(); }, "third.zz1"},
        {"closing",
         [&] {
             doc.SetModifiedFlag();
             script.answers.push_front(IDYES);
             EXPECT_TRUE(doc.SaveModified());
         },
         "fourth.zz1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t asked = script.saveFileSpecs.size();
        script.saveFileAnswers.push_back(exams.path(13, c.name));
        script.answers.push_back(IDNO);
        c.save();
        ASSERT_EQ(script.saveFileSpecs.size(), asked + 1);
        EXPECT_EQ(folderOf(script.saveFileSpecs.back().initialPath), "CD_2-right");
        EXPECT_TRUE(dir.exists("data/CD_2-right/" + std::string(c.name)));
        ASSERT_FALSE(exams.rows().empty());
        EXPECT_EQ(exams.rows().back(), std::make_pair(13, std::string(c.name)));
        script.answers.clear();
    }
    EXPECT_EQ(doc.GetPathName(), "") << "the chart takes no name from its copies";
}
