// The application object's commands (About, New, Open, Help, Print Setup, dropped
// files) and the template table's registration rules.

#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "AppTestDoubles.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "shell/AboutDlgData.h"
#include "shell/Settings.h"
#include "shell/TemplateTable.h"
#include "shell/res/commands.h"

namespace {

// Tests run against the shell fixture's application; startAllModules turns on all three module
// switches in the settings and gives the context a tav1 before start.
class CommandsTest : public ShellFixture {
protected:
    void startAllModules() {
        writeSettings("[Settings]\ntavEN=1\nvantrelEN=1\ndynacapEN=1\n");
        app->context().tav1 = &tav1;
        ASSERT_TRUE(start());
    }
    // As a menu or key sends it: through the main frame's route.
    bool send(unsigned id) { return app->frame.SendCommand(id); }
};

// Each case holds the chosen files, how many documents end up open, how many cascades the frame
// makes and how many messages appear; three files cascade once, while a single file does not.
TEST_F(CommandsTest, FileOpenOpensEveryChosenFileAndCascadesSeveral) {
    startAllModules();
    const std::string a = dir.write("a.vt1", goodDocumentBytes());
    const std::string b = dir.write("b.dvt", goodDocumentBytes());
    const std::string c = dir.write("c.zz1", goodDocumentBytes());
    // Two bytes that are no document, so opening this file fails with one message.
    const std::string damaged = dir.write("d.zz1", "xx");
    struct Case {
        std::vector<std::string> chosen;
        size_t opened;
        int cascades;
        size_t messages;
    };
    const Case cases[] = {
        {{a, b, c}, 3, 1, 0},
        {{a}, 1, 0, 0},
        {{}, 0, 0, 0},              // cancel: nothing, not even a message
        {{damaged, b, c}, 2, 1, 1}, // one that fails does not stop the others
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.chosen.size());
        // Each case starts with no documents, no cascades, no messages and no recorded dialogs.
        app->docManager().CloseAllDocuments(false);
        app->frame.cascades = 0;
        user.messages.clear();
        user.openFileSpecs.clear();
        // With no answer queued the dialog returns nothing, which is the cancel case.
        if (!k.chosen.empty()) user.openFilesAnswers.push_back(k.chosen);

        EXPECT_TRUE(send(ID_FILE_OPEN));
        ASSERT_EQ(user.openFileSpecs.size(), 1u);
        // The first filter entry joins every type's pattern; one entry per type and an all-files
        // entry follow.
        EXPECT_EQ(
            user.openFileSpecs[0].filter,
            "ZZ files|*.vt1;*.dvt;*.zz1;*.rst;*.zzl;*.zzfcf;*.zzxy;*.avi|Images (*.vt1)|*.vt1|"
            "Videos (*.dvt)|*.dvt|AVI Videos (*.avi)|*.avi|Charts (*.zz1)|*.zz1|Results (*.rst)|*.rst|"
            "Linescans (*.zzl)|*.zzl|FCF (*.zzfcf)|*.zzfcf|XY charts (*.zzxy)|*.zzxy|All files (*.*)|*.*||");
        EXPECT_TRUE(user.openFileSpecs[0].multiSelect);
        EXPECT_EQ(openDocumentPaths(*app).size(), k.opened);
        EXPECT_EQ(app->frame.cascades, k.cascades);
        EXPECT_EQ(user.messages.size(), k.messages);
    }
}

// File/Open starts in the current examination's folder (the data folder without one); it
// used to start wherever the program's working folder happened to be.
TEST_F(CommandsTest, FileOpenStartsInTheCurrentExaminationFolder) {
    startAllModules();
    // Writing a file makes data/AB_1-left exist, the only exam folder in the cases that does.
    dir.write("data/AB_1-left/.keep", "");
    struct Case {
        std::string dataFolder, examFolder, start;
    };
    const std::string data = dir.file("data") + "/";
    // An existing exam folder gives its path with a trailing slash; an empty, missing or
    // ..-relative one gives the data folder; no data folder gives an empty start.
    for (const Case& c : {Case{data, "AB_1-left", data + "AB_1-left/"}, Case{data, "", data},
                          Case{data, "gone", data}, Case{data, "../AB_1-left", data}, Case{"", "", ""}}) {
        SCOPED_TRACE(c.examFolder);
        app->dataFolder = c.dataFolder;
        app->examFolder = c.examFolder;
        user.openFileSpecs.clear();
        EXPECT_TRUE(send(ID_FILE_OPEN));
        ASSERT_EQ(user.openFileSpecs.size(), 1u);
        EXPECT_EQ(user.openFileSpecs[0].initialPath, c.start);
    }
}

TEST_F(CommandsTest, FileOpenWithoutDocumentTypesDoesNothing) {
    // With both module switches off, neither the dialog nor a message appears.
    writeSettings("[Settings]\ntavEN=0\nvantrelEN=0\n");
    ASSERT_TRUE(start());
    EXPECT_TRUE(send(ID_FILE_OPEN));
    EXPECT_TRUE(user.openFileSpecs.empty());
    EXPECT_TRUE(user.messages.empty());
}

// File New offers the types that have a file-new name, in template order.
TEST_F(CommandsTest, FileNewOffersTheNamedTypes) {
    startAllModules();
    std::vector<std::string> offered;
    // Selection 5 of the seven names is Linescan, which makes one document of class
    // ZlineScanBaseDoc; Video is offered twice because two templates carry that name.
    user.answerDialog<CNewTypeDlgData>([&](CNewTypeDlgData& d) {
        offered = d.names;
        d.selection = 5;
    });
    EXPECT_TRUE(send(ID_FILE_NEW));
    EXPECT_EQ(offered,
              (std::vector<std::string>{"Image", "Video", "Video", "Chart", "XYChart", "Linescan", "FCF"}));
    const std::vector<CDocument*> docs = app->docManager().allDocuments();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_STREQ(docs[0]->GetRuntimeClass()->m_lpszClassName, "ZlineScanBaseDoc");
}

TEST_F(CommandsTest, DroppedFilesOpenInOrderWithoutCascade) {
    startAllModules();
    const std::string a = dir.write("a.zz1", goodDocumentBytes());
    const std::string b = dir.write("b.zzxy", goodDocumentBytes());
    // Dropped files open in the given order, a.zz1 first, and several of them cause no cascade,
    // unlike several chosen through File Open.
    app->OnDropFiles({a, b});
    std::vector<std::string> classes;
    for (CDocument* d : app->docManager().allDocuments())
        classes.push_back(d->GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(classes, (std::vector<std::string>{"CReviewDoc", "xychartdoc"}));
    EXPECT_EQ(app->frame.cascades, 0);
}

TEST_F(CommandsTest, HelpOpensTheProgramsHelpPage) {
    ASSERT_TRUE(start());
    // The help page is looked for at help/index.html in the program folder, here the temp dir, and
    // both help commands open that same page.
    const std::string page = dir.write("help/index.html", "<html></html>");
    EXPECT_TRUE(send(ID_HELP_USER_MANUAL));
    EXPECT_TRUE(send(ID_HELP));
    EXPECT_EQ(user.openedWithDesktop, (std::vector<std::string>{page, page}));
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(CommandsTest, HelpThatCannotBeShownSaysSo) {
    ASSERT_TRUE(start());
    // No page beside the program.
    send(ID_HELP_USER_MANUAL);
    // A missing page opens nothing, and both the message and the log name the page's full path.
    EXPECT_TRUE(user.openedWithDesktop.empty());
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_NE(user.lastMessage().find(dir.file("help/index.html")), std::string::npos);
    EXPECT_NE(log().find("help page missing: " + dir.file("help/index.html") + "\n"), std::string::npos);

    // A page but no program to show it.
    dir.write("help/index.html", "<html></html>");
    // The desktop open is tried once and reports failure, which adds a second message.
    user.openWithDesktopResult = false;
    send(ID_HELP_USER_MANUAL);
    EXPECT_EQ(user.openedWithDesktop.size(), 1u);
    EXPECT_EQ(user.messages.size(), 2u);
    EXPECT_NE(log().find("help page not opened: "), std::string::npos);
}

TEST_F(CommandsTest, HelpWithoutAProgramFolderDoesNothing) {
    dir.write("help/index.html", "<html></html>");
    // Without a program folder there is nowhere to look, so even an existing page is not opened
    // and nothing is said.
    theProgramFolder.clear();
    app->OnHelp();
    EXPECT_TRUE(user.openedWithDesktop.empty());
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(CommandsTest, PrintSetupAsksTheUi) {
    // A UI that only counts print-setup requests, installed for this test's scope.
    struct PrinterUi : ScriptedUi {
        int setups = 0;
        bool PrintSetup() override {
            ++setups;
            return true;
        }
    } printerUi;
    ScopedUi scoped(printerUi);
    ASSERT_TRUE(start());
    EXPECT_TRUE(send(ID_FILE_PRINT_SETUP));
    EXPECT_EQ(printerUi.setups, 1);
}

TEST_F(CommandsTest, AboutShowsTheInstalledModules) {
    struct Case {
        int tav, vantrel;
        const char* product;
    };
    // Each pair of tavEN and vantrelEN switches maps to a product text; both on and both off give
    // the same text.
    const Case cases[] = {
        {1, 1, "Vantrel 4.60.0.0"}, {0, 0, "Vantrel 4.60.0.0"}, {0, 1, "Vantrel"}, {1, 0, "TAV1"}};
    ASSERT_TRUE(start());
    for (const Case& c : cases) {
        app->context().modules.tavEN = c.tav;
        app->context().modules.vantrelEN = c.vantrel;
        CAboutDlgData shown;
        user.answerDialog<CAboutDlgData>([&](CAboutDlgData& d) { shown = d; });
        EXPECT_TRUE(send(ID_APP_ABOUT));
        EXPECT_EQ(shown.product, c.product) << c.tav << c.vantrel;
        // The figures of this machine: only their form is known.
        EXPECT_NE(shown.totalPhysical.find(" KB  Total Physical memory"), std::string::npos);
        EXPECT_NE(shown.diskFree.find(" KB  Free on Drive /"), std::string::npos) << shown.diskFree;
    }
}

// 8 << 30 bytes / 1024 = 8388608 KB, and 3 << 30 gives 3145728 KB; the virtual memory used is
// total minus available, 1 MiB + 512 bytes, shown as 1024 KB with the 512 dropped.
TEST(AboutTexts, FiguresAsTheDialogShowsThem) {
    MemoryStatus m;
    m.totalPhys = uint64_t(8) << 30;
    m.availPhys = uint64_t(3) << 30;
    m.memoryLoad = 62;
    m.totalVirtual = uint64_t(128) << 40;
    m.availVirtual = m.totalVirtual - (uint64_t(1) << 20) - 512; // part of a KB is not shown
    CAboutDlgData data;
    data.Fill(0, 1, m, DiskSpace{123456, "/data"});
    EXPECT_EQ(data.product, "Vantrel");
    EXPECT_EQ(data.totalPhysical, "8388608 KB  Total Physical memory");
    EXPECT_EQ(data.availablePhysical, "3145728 KB  Available Physical Memory");
    EXPECT_EQ(data.memoryLoad, "62 %  Memory load");
    EXPECT_EQ(data.virtualUsed, "Using 1024 KB of virtual memory");
    EXPECT_EQ(data.diskFree, "123456 KB  Free on Drive /data:");

    // Zeroed memory figures give 0 KB used, and no disk space reads Unavailable.
    data.Fill(1, 0, MemoryStatus{}, std::nullopt);
    EXPECT_EQ(data.product, "TAV1");
    EXPECT_EQ(data.diskFree, "Unavailable");
    EXPECT_EQ(data.virtualUsed, "Using 0 KB of virtual memory");
}

// Free space is blocks times block size in whole KB, rounded down: 1 x 512 gives 0 and 3 x 512 =
// 1536 gives 1, while (2^62 - 1) x 4096 = 2^74 - 4096 bytes is 2^64 - 4 KB, that is max - 3; max
// blocks saturate at max.
TEST(AboutTexts, FreeKilobytesDoNotOverflow) {
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    struct Case {
        uint64_t blocks, size, kb;
    };
    const Case cases[] = {
        {0, 4096, 0},
        {1, 512, 0},
        {3, 512, 1},
        {1000, 4096, 4000},
        {(uint64_t(1) << 62) - 1, 4096, max - 3}, // the product needs more than 64 bits
        {max, 4096, max},                         // saturates
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeKilobytes(c.blocks, c.size), c.kb) << c.blocks << " x " << c.size;
}

TEST(AboutTexts, MountPointAndDiskSpace) {
    TempDir dir;
    // /proc/self lies on the /proc mount; the temp dir's mount must be a leading part of its path
    // ending at a slash, and a missing path gives an empty mount and no disk space.
    EXPECT_EQ(MountPointOf("/"), "/");
    EXPECT_EQ(MountPointOf("/proc/self"), "/proc");
    const std::string mount = MountPointOf(dir.path());
    ASSERT_FALSE(mount.empty());
    EXPECT_EQ(dir.path().rfind(mount == "/" ? "/" : mount + "/", 0), 0u) << mount;
    EXPECT_EQ(MountPointOf(dir.file("missing")), "");

    const std::optional<DiskSpace> space = GetDiskSpace(dir.path());
    ASSERT_TRUE(space);
    EXPECT_EQ(space->mountPoint, mount);
    EXPECT_FALSE(GetDiskSpace(dir.file("missing")));
}

// ---- the template table's rules

bool always(const TemplateSwitches&) {
    return true;
}
bool never(const TemplateSwitches&) {
    return false;
}

// Of the six rows only ZDimDoc and ZlineScanDoc are counted: the unlinked class is skipped with no
// log line, the two non-creatable classes are logged, and the never row is skipped. ZlineScanDoc's
// row ends in false and its template stays out of the manager's list, so the list grows by one.
TEST_F(CommandsTest, OnlyLinkedCreatableDocumentClassesAreRegistered) {
    AppContext context;
    const DocTemplateRow rows[] = {
        {always, 10002, "NoSuchDoc", "CMDIChildWnd", "NoSuchView", nullptr, true},
        {always, 10002, "CFrameWnd", "CMDIChildWnd", "View", nullptr, true}, // not a document
        {always, 10002, "CDocument", "CMDIChildWnd", "View", nullptr, true}, // not creatable
        {never, 10024, "CReviewDoc", "CMDIChildWnd", "CReView", &AppContext::dimListTemplate, true},
        {always, 10009, "ZDimDoc", "CMDIChildWnd", "ZDimView", &AppContext::dimListTemplate, true},
        {always, 10016, "ZlineScanDoc", "CMDIChildWnd", "ZlineScanView", &AppContext::linescanTemplate,
         false},
    };
    ASSERT_TRUE(start());
    const size_t before = app->docManager().templates().size();
    EXPECT_EQ(RegisterDocTemplates(*app, context, TemplateSwitches{}, rows), 2);
    ASSERT_EQ(app->docManager().templates().size(), before + 1);
    CDocTemplate* held = context.dimListTemplate;
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(app->docManager().templates().back(), held);
    EXPECT_EQ(held->docString(CDocTemplate::docName), "Dimension List");
    ASSERT_NE(context.linescanTemplate, nullptr);
    EXPECT_STREQ(context.linescanTemplate->documentClass()->m_lpszClassName, "ZlineScanDoc");
    // Each template hands the context to the documents it makes.
    EXPECT_EQ(held->context(), &context);
    EXPECT_EQ(context.linescanTemplate->context(), &context);
    EXPECT_NE(log().find("template 10002: CFrameWnd is not a creatable document class\n"), std::string::npos);
    EXPECT_NE(log().find("template 10002: CDocument is not a creatable document class\n"), std::string::npos);
    EXPECT_EQ(log().find("NoSuchDoc"), std::string::npos); // not linked yet: no fault

    // Registering again starts from empty holders; the one kept outside the list goes.
    EXPECT_EQ(RegisterDocTemplates(*app, context, TemplateSwitches{}, std::span(rows).first(4)), 0);
    EXPECT_EQ(context.dimListTemplate, nullptr);
    ReleaseTemplateHolders(context, rows);
    EXPECT_EQ(context.linescanTemplate, nullptr);
}

// The ui side of a document class gets each of its templates once the main frame exists.
TEST_F(CommandsTest, ViewFactoriesAttachAfterTheMainFrame) {
    struct Attached {
        std::string docClass, view, frame;
        unsigned id;
        CMDIFrameWnd* main;
    };
    // The recorder lambda captures nothing, so it reaches the result vector through this static
    // pointer.
    static std::vector<Attached>* attached;
    std::vector<Attached> got;
    attached = &got;
    auto record = [](CDocTemplate& t, const DocTemplateRow& row, CMDIFrameWnd& main) {
        attached->push_back(
            {t.documentClass()->m_lpszClassName, row.viewClass, row.frameClass, t.GetResourceId(), &main});
    };
    // Factories are registered before start and removed right after it, so only the attaching done
    // by start is seen; NoSuchDoc has no template and never appears.
    registerViewFactory("CDynaCapDoc", record);
    registerViewFactory("ZlineScanDoc", record);
    registerViewFactory("CResultDoc", record);
    registerViewFactory("NoSuchDoc", record);
    startAllModules();
    unregisterViewFactory("CDynaCapDoc");
    unregisterViewFactory("ZlineScanDoc");
    unregisterViewFactory("CResultDoc");
    unregisterViewFactory("NoSuchDoc");

    std::vector<std::string> seen;
    for (const Attached& a : got) {
        seen.push_back(std::to_string(a.id) + ":" + a.docClass + ":" + a.view + ":" + a.frame);
        EXPECT_EQ(a.main, &app->frame);
    }
    // The order follows the templates: CDynaCapDoc is attached for two templates, 10021 and 10001,
    // and each call gets the application's main frame.
    EXPECT_EQ(seen, (std::vector<std::string>{"10021:CDynaCapDoc:CDynaCapView:CMDIChildWnd",
                                              "10023:CResultDoc:CResultView:CMDIResultsChildWnd",
                                              "10001:CDynaCapDoc:CDynaCapView:CMDIChildWnd",
                                              "10016:ZlineScanDoc:ZlineScanView:CMDIChildWnd"}));
}

} // namespace
