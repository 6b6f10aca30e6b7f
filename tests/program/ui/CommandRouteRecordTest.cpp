// What each window type answers, asked of the program itself: each template row's window is
// opened with every module on, and the tables of its view, document and child frame (the
// main window's: main frame, application) are asked for every id. scripts/check-command-tables
// keeps the record of it from the source tables; the program must hold the same, or that
// check reads the source otherwise than the program routes.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "program/ui/EveryWindowFixture.h"
#include "shell/AppContext.h"
#include "shell/TemplateTable.h"

namespace {

// "33001" for a command handler, "33001 update" for an update handler.
using Answers = std::set<std::string>;

// The record, each range given id by id: window type -> what it answers.
std::map<std::string, Answers> recorded() {
    std::ifstream in(VANTREL_COMMAND_ROUTES);
    EXPECT_TRUE(in) << VANTREL_COMMAND_ROUTES;
    std::map<std::string, Answers> out;
    std::string window, line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            window = line.substr(1, line.find(']') - 1);
            out[window];
            continue;
        }
        // "ID_X = 33001", "ID_A..ID_B = 57616..57631 update"
        const size_t eq = line.find(" = ");
        EXPECT_NE(eq, std::string::npos) << line;
        if (eq == std::string::npos) continue;
        std::istringstream values(line.substr(eq + 3));
        std::string numbers, kind;
        values >> numbers >> kind;
        const size_t dots = numbers.find("..");
        const unsigned first = unsigned(std::stoul(numbers));
        const unsigned last =
            dots == std::string::npos ? first : unsigned(std::stoul(numbers.substr(dots + 2)));
        for (unsigned id = first; id <= last; ++id)
            out[window].insert(std::to_string(id) + (kind.empty() ? "" : " " + kind));
    }
    return out;
}

Answers answersOf(const std::vector<CCmdTarget*>& targets) {
    Answers out;
    for (CCmdTarget* target : targets)
        for (unsigned id = 1; id <= 0xFFFF; ++id)
            for (bool update : {false, true})
                if (!target->HandlersOf(id, update).empty())
                    out.insert(std::to_string(id) + (update ? " update" : ""));
    return out;
}

void expectSame(const std::string& window, const Answers& program, const Answers& record) {
    for (const std::string& a : program)
        EXPECT_TRUE(record.count(a)) << "the " << window << " window answers " << a
                                     << ", which scripts/command-routes.txt does not hold";
    for (const std::string& a : record)
        EXPECT_TRUE(program.count(a)) << "the " << window << " window does not answer " << a
                                      << ", which scripts/command-routes.txt holds";
}

class CommandRouteRecord : public EveryWindowFixture {
protected:
    CDocTemplate* templateOf(const DocTemplateRow& row) {
        std::vector<CDocTemplate*> templates = app->docManager().templates();
        templates.push_back(app->context().linescanTemplate);
        for (CDocTemplate* t : templates)
            if (t != nullptr && t->GetResourceId() == row.resourceId &&
                std::string_view(t->documentClass()->m_lpszClassName) == row.documentClass)
                return t;
        return nullptr;
    }
};

} // namespace

TEST_F(CommandRouteRecord, EachWindowTypeAnswersWhatTheRecordHolds) {
    const std::map<std::string, Answers> record = recorded();
    std::set<std::string> seen{"main window"};
    ASSERT_TRUE(record.count("main window"));
    expectSame("main window", answersOf({frame.get(), app.get()}), record.at("main window"));
    for (const DocTemplateRow& row : DocTemplateRows()) {
        const std::string window = std::string(row.documentClass) + "/" + row.viewClass;
        SCOPED_TRACE(window);
        CDocTemplate* tmpl = templateOf(row);
        ASSERT_NE(tmpl, nullptr) << "not registered";
        CDocument* doc = tmpl->OpenDocumentFile(std::string());
        ASSERT_NE(doc, nullptr) << "no window";
        processFor(0);
        ASSERT_FALSE(doc->views().empty());
        CView* view = doc->views().front();
        std::vector<CCmdTarget*> route{view, doc};
        if (CFrameWnd* child = view->GetParentFrame()) route.push_back(child);
        ASSERT_TRUE(record.count(window)) << "scripts/command-routes.txt has no set for it";
        expectSame(window, answersOf(route), record.at(window));
        seen.insert(window);
        closeEverything();
    }
    for (const auto& [window, answers] : record)
        EXPECT_TRUE(seen.count(window))
            << "scripts/command-routes.txt holds " << window << ", which no template row makes";
}
