// Start-up in a temporary program folder, the document types it registers, the
// command line, shut-down and the instrument capture switch.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "AppTestDoubles.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/Settings.h"
#include "shell/res/commands.h"

namespace {

// Each regex special character gets a backslash in front of it ($& is the whole match), so a path
// like "/tmp/a.b" then matches only itself.
std::string regexEscaped(const std::string& s) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(s, special, R"(\$&)");
}

// kAsctime matches the asctime layout: weekday, month, day, time, year and a newline. [ 123]
// allows the leading space asctime puts before days below 10.
const std::string kAsctime =
    R"((Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) )"
    R"([ 123]\d \d\d:\d\d:\d\d \d{4}\n)";
// kMemoryLines matches the five memory lines of the start block, with \d+ in place of figures that
// vary from run to run.
const std::string kMemoryLines =
    "physical \\d+KB\navailable \\d+KB\nload \\d+ %\nvirtual \\d+KB %\nused virtual \\d+KB %\n";

// Stands for an open connection; nothing ever uses it as one.
char fakeConnectionByte;
// The pointer is non-null, so the test can tell a database the opener "opened" apart from none.
sqlite3* fakeConnection() {
    return reinterpret_cast<sqlite3*>(&fakeConnectionByte);
}

using StartupTest = ShellFixture;

TEST_F(StartupTest, DefaultsBecomeTheSettingsAndTheLogOpensWithTheStartLines) {
    ASSERT_FALSE(dir.exists("vantrel.ini"));
    ASSERT_TRUE(start());

    EXPECT_EQ(dir.read("vantrel.ini"), dir.read("vantrel.def"));
    // With no settings file, start copies the defaults file into place byte for byte. regex_match,
    // unlike regex_search, requires the whole log to be exactly the start block: three blank
    // lines, the start stamp, the version and build date, the settings path, the memory lines and
    // "initinst ok".
    const std::regex expected("\n\n\n\\*\\*\\*\\*  start:" + kAsctime +
                              "4-60-0-0 build:[A-Z][a-z]{2} [ 123]\\d \\d{4} \\d\\d:\\d\\d:\\d\\d\\n" +
                              regexEscaped(dir.file("vantrel.ini")) + "\n" + kMemoryLines + "initinst ok\n");
    EXPECT_TRUE(std::regex_match(log(), expected)) << log();
    // calls records only the frame creation, the desktop registration and the showing of the
    // window, in that order.
    EXPECT_EQ(calls.calls,
              (std::vector<std::string>{"app.CreateMainFrame", "app.EnableShellOpen", "app.ShowMainWindow"}));
}

TEST_F(StartupTest, AnExistingSettingsFileIsKept) {
    // An existing settings file is not overwritten by the defaults. Its fgmode=0 leaves the
    // frozen-video type unregistered, while the image type still exists.
    writeSettings("[Settings]\nfgmode=0\nshowdb=0\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(dir.read("vantrel.ini"), "[Settings]\nfgmode=0\nshowdb=0\n");
    EXPECT_EQ(app->context().frozenVideoTemplate, nullptr);
    EXPECT_NE(app->context().imageTemplate, nullptr);
}

TEST_F(StartupTest, DevicesDatabaseAndTemplatesComeBeforeTheMainFrame) {
    writeSettings("[Settings]\ntavEN=1\nvantrelEN=1\ndustmask=1\n[TAVcalcs]\nnumberofchannels=2\n");
    dir.write("vantrel.HW", "[tav1]\naddress=784\n");
    app->context().tav1 = &tav1;
    app->context().cameraDriver = &camera;
    app->context().cameraControllers = &camera;
    // The opener lambda captures nothing, so it reaches the call log through this static.
    static CallLog* log;
    log = &calls;
    // Returning false means the database did not open, which leaves app->db null at the end of the
    // test.
    theDatabaseOpener = [](CVantrelApp&) {
        log->add("db.open");
        return false;
    };
    ASSERT_TRUE(start());

    // The expected order is: the address 784 from the hardware file, then init with the 2 channels
    // from the settings file, then the database and the camera controllers, and only then the main
    // frame.
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"tav1.setaddress(784)", "tav1.init(2)", "db.open",
                                                     "cam.LoadCameraControllers", "app.CreateMainFrame",
                                                     "app.EnableShellOpen", "app.ShowMainWindow"}));
    EXPECT_EQ(app->context().useDustMask, 1);
    EXPECT_TRUE(app->tav1Opened());
    // templatesAtFrame holds the number of document types registered when the frame was created.
    // Equality with the final count shows that every type exists before the frame.
    EXPECT_EQ(app->templatesAtFrame, app->docManager().templates().size());
    EXPECT_NE(app->context().tav1Template, nullptr);
    EXPECT_EQ(app->db, nullptr);
}

// A batch run cannot be held up by the data-folder question of a first start: nobody is
// there to answer, so its own user interface is in place before the database opens.
TEST_F(StartupTest, ABatchRunIsUnattendedBeforeTheDatabaseOpens) {
    const std::string video = dir.write("clip.dvt", goodDocumentBytes());
    static CallLog* log;
    log = &calls;
    theDatabaseOpener = [](CVantrelApp&) {
        log->add("db.open");
        return false;
    };
    ASSERT_TRUE(start({"/a", video}));
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"app.BeginBatchRun", "db.open", "app.CreateMainFrame",
                                                     "app.EnableShellOpen", "app.ShowMainWindow"}));
}

TEST_F(StartupTest, ModulesThatAreOffTouchNoDevice) {
    writeSettings("[Settings]\ntavEN=0\nvantrelEN=0\ndustmask=1\n");
    app->context().tav1 = &tav1;
    app->context().cameraDriver = &camera;
    app->context().cameraControllers = &camera;
    ASSERT_TRUE(start());
    // No document types: nothing to register with the desktop either.
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"app.CreateMainFrame", "app.ShowMainWindow"}));
    EXPECT_EQ(app->context().useDustMask, 0);
    EXPECT_TRUE(app->docManager().templates().empty());
}

TEST_F(StartupTest, AnInstrumentInputThatDoesNotOpenLeavesItsTypeOut) {
    writeSettings("[Settings]\ntavEN=1\n");
    tav1.openOnInit = false;
    app->context().tav1 = &tav1;
    ASSERT_TRUE(start());
    EXPECT_FALSE(app->tav1Opened());
    EXPECT_EQ(app->context().tav1Template, nullptr);
    EXPECT_EQ(calls.calls.at(0), "tav1.setaddress(768)"); // the default address 0x300
    // ".zz1" files still open, as charts.
    const std::string chart = dir.write("trace.zz1", goodDocumentBytes());
    CDocument* doc = app->OpenDocumentFile(chart);
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->GetRuntimeClass()->m_lpszClassName, "CReviewDoc");
}

TEST_F(StartupTest, AMainFrameThatFailsEndsStartUp) {
    // With frameLoads false, CreateMainFrame fails, so start returns false before the "initinst
    // ok" line and before the document named on the command line opens.
    app->frameLoads = false;
    EXPECT_FALSE(start({"/a", dir.write("v.dvt", goodDocumentBytes())}));
    EXPECT_EQ(log().find("initinst ok"), std::string::npos);
    // The batch run had begun: nothing waited for a person on the way.
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"app.BeginBatchRun", "app.CreateMainFrame"}));
    // theBatchMode is global, and it stays at 1 after the failed start.
    EXPECT_EQ(theBatchMode, 1);
    EXPECT_TRUE(openDocumentPaths(*app).empty());
}

// Which document types exist for each combination of the module switches.
TEST_F(StartupTest, TemplateMatrix) {
    struct Case {
        int tav, vantrel, dynacap, fg;
        bool inputOpens;
        std::vector<std::string> list; // "resource:document class", in registration order
        bool linescan;
    };
    const std::vector<std::string> imagingTypes = {
        "10002:ZBasicDoc",  "10005:ZBasicfgDoc", "10021:CDynaCapDoc",
        "10021:ZZcytoDoc",  "10024:CReviewDoc",  "10015:ZliveChartDoc",
        "10023:CResultDoc", "10020:xychartdoc",  "10009:ZDimDoc"};
    // with and without take the vector by value, so each row builds its own copy. without erases
    // the first match, so the name must be present; erasing the end iterator is undefined.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& more) {
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    auto without = [](std::vector<std::string> a, const std::string& gone) {
        a.erase(std::find(a.begin(), a.end(), gone));
        return a;
    };
    const std::vector<std::string> dynamicTypes = {"10016:ZlineScanBaseDoc", "10013:fcfdoc",
                                                   "10001:CDynaCapDoc"};
    const std::vector<std::string> chartTypes = {"10024:CReviewDoc", "10015:ZliveChartDoc",
                                                 "10023:CResultDoc", "10020:xychartdoc"};
    // With vantrelEN on, the imaging types are registered, dynacapEN adds the line-scan base, FCF
    // and a second CDynaCapDoc row, and fgmode 0 drops ZBasicfgDoc. With vantrelEN off, tavEN
    // gives only the chart types and dynacapEN adds nothing. Ctav1Doc appears only when tavEN is
    // on and the input opens.
    const Case cases[] = {
        {0, 1, 1, 1, false, with(imagingTypes, dynamicTypes), true},
        {0, 1, 0, 1, false, imagingTypes, false},
        {0, 1, 1, 0, false, with(without(imagingTypes, "10005:ZBasicfgDoc"), dynamicTypes), true},
        {1, 0, 1, 1, true, with(chartTypes, {"10003:Ctav1Doc"}), false},
        {1, 0, 1, 1, false, chartTypes, false},
        {0, 0, 1, 1, true, {}, false},
        {1, 1, 1, 1, true, with(with(imagingTypes, {"10003:Ctav1Doc"}), dynamicTypes), true},
        {1, 1, 1, 1, false, with(imagingTypes, dynamicTypes), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "tavEN " << c.tav << " vantrelEN " << c.vantrel << " dynacapEN " << c.dynacap
                     << " fgmode " << c.fg << " input opens " << c.inputOpens);
        // restartApp gives each combination a fresh application, so the previous row's types are
        // gone.
        restartApp();
        tav1.openOnInit = c.inputOpens;
        app->context().tav1 = &tav1;
        writeSettings("[Settings]\ntavEN=" + std::to_string(c.tav) +
                      "\nvantrelEN=" + std::to_string(c.vantrel) +
                      "\ndynacapEN=" + std::to_string(c.dynacap) + "\nfgmode=" + std::to_string(c.fg) + "\n");
        ASSERT_TRUE(start());

        std::vector<std::string> list;
        for (CDocTemplate* t : app->docManager().templates())
            list.push_back(std::to_string(t->GetResourceId()) + ":" + t->documentClass()->m_lpszClassName);
        EXPECT_EQ(list, c.list);
        // The line-scan holder exists only where expected, and it is kept out of the registered
        // list. Its class is ZlineScanDoc, while the registered row is ZlineScanBaseDoc.
        ASSERT_EQ(app->context().linescanTemplate != nullptr, c.linescan);
        if (app->context().linescanTemplate != nullptr) {
            EXPECT_STREQ(app->context().linescanTemplate->documentClass()->m_lpszClassName, "ZlineScanDoc");
            const auto& in = app->docManager().templates();
            EXPECT_EQ(std::find(in.begin(), in.end(), app->context().linescanTemplate), in.end());
        }
    }
}

// Each program-wide template is the row the other code expects, with that row's document string.
TEST_F(StartupTest, TemplateHoldersAndTheirDocumentStrings) {
    // Every switch is on and the input opens, so every holder in the table below is set.
    writeSettings("[Settings]\ntavEN=1\nvantrelEN=1\ndynacapEN=1\nfgmode=1\n");
    app->context().tav1 = &tav1;
    ASSERT_TRUE(start());
    struct Holder {
        CDocTemplate* tmpl;
        const char* docClass;
        const char* docName;
        const char* ext;
    };
    const Holder holders[] = {
        {app->context().imageTemplate, "ZBasicDoc", "Image", ".vt1"},
        {app->context().frozenVideoTemplate, "ZBasicfgDoc", "Video", ".vt1"},
        {app->context().videoTemplate, "CDynaCapDoc", "Video", ".dvt"},
        {app->context().cytoTemplate, "ZZcytoDoc", "Video", ".dvt"},
        {app->context().chartTemplate, "CReviewDoc", "Chart", ".zz1"},
        {app->context().profileTemplate, "ZliveChartDoc", "Profile", ".zz1"},
        {app->context().resultsTemplate, "CResultDoc", "Results", ".rst"},
        {app->context().xyChartTemplate, "xychartdoc", "XY Chart", ".zzxy"},
        {app->context().dimListTemplate, "ZDimDoc", "Dimension List", ".csv"},
        {app->context().tav1Template, "Ctav1Doc", "TAV Input", ".zz1"},
        {app->context().linescanTemplate, "ZlineScanDoc", "Linescan", ".zzl"},
        {app->context().fcfTemplate, "fcfdoc", "FCF", ".zzfcf"},
    };
    for (const Holder& h : holders) {
        SCOPED_TRACE(h.docClass);
        ASSERT_NE(h.tmpl, nullptr);
        EXPECT_STREQ(h.tmpl->documentClass()->m_lpszClassName, h.docClass);
        EXPECT_EQ(h.tmpl->docString(CDocTemplate::docName), h.docName);
        EXPECT_EQ(h.tmpl->docString(CDocTemplate::filterExt), h.ext);
    }
    // The AVI row shares the video document but has its own type and no holder.
    const std::vector<CDocTemplate*>& list = app->docManager().templates();
    EXPECT_EQ(list.back()->docString(CDocTemplate::filterExt), ".avi");
    EXPECT_NE(list.back(), app->context().videoTemplate);
}

// Extensions that several types share open with the first registered one.
TEST_F(StartupTest, SharedExtensionsOpenWithTheFirstType) {
    writeSettings("[Settings]\ntavEN=1\nvantrelEN=1\n");
    app->context().tav1 = &tav1;
    ASSERT_TRUE(start());
    struct Case {
        const char* file;
        const char* docClass;
    };
    // ".zz1" opens as a chart, not as input, because the chart types are registered before
    // Ctav1Doc. ".zzl" opens with the registered base type. "f.ZZXY" shows that the extension
    // match ignores letter case.
    const Case cases[] = {{"a.zz1", "CReviewDoc"},  {"b.vt1", "ZBasicDoc"},        {"c.dvt", "CDynaCapDoc"},
                          {"d.avi", "CDynaCapDoc"}, {"e.zzl", "ZlineScanBaseDoc"}, {"f.ZZXY", "xychartdoc"}};
    for (const Case& c : cases) {
        CDocument* doc = app->OpenDocumentFile(dir.write(c.file, goodDocumentBytes()));
        ASSERT_NE(doc, nullptr) << c.file;
        EXPECT_STREQ(doc->GetRuntimeClass()->m_lpszClassName, c.docClass) << c.file;
    }
    // Opening c.dvt again returns a document whose template is the videoTemplate holder itself,
    // not merely a type of the same class.
    EXPECT_EQ(app->OpenDocumentFile(dir.file("c.dvt"))->GetDocTemplate(), app->context().videoTemplate);
}

TEST(CommandLineParse, ArgumentsAsStartUpReadsThem) {
    TempDir dir;
    // A path to an existing file begins with '/', as a switch does. The last row of the first
    // table expects it back as a plain path with no letter.
    const std::string shortRoot = dir.write("x", ""); // an existing file that looks like a switch argument
    struct Case {
        std::vector<std::string> args;
        std::string text;
        char letter;
        std::string path;
    };
    // Several arguments are joined with single spaces into text. A "/" followed by one letter and
    // then a space or the end gives that letter, whether or not the rest is a separate argument.
    // Quotes are kept in text but stripped from path. "/data/clip one.dvt" has no letter because
    // the slash is followed by more than one letter.
    const Case cases[] = {
        {{}, "", 0, ""},
        {{"/data/clip one.dvt"}, "/data/clip one.dvt", 0, "/data/clip one.dvt"},
        {{"\"/data/clip one.dvt\""}, "\"/data/clip one.dvt\"", 0, "/data/clip one.dvt"},
        {{"/data/clip", "one.dvt"}, "/data/clip one.dvt", 0, "/data/clip one.dvt"},
        {{"/a", "/data/v.dvt"}, "/a /data/v.dvt", 'a', "/data/v.dvt"},
        {{"/a /data/v.dvt"}, "/a /data/v.dvt", 'a', "/data/v.dvt"},
        {{"/m", "\"/data/my v.dvt\""}, "/m \"/data/my v.dvt\"", 'm', "/data/my v.dvt"},
        {{"/P", "/data/my", "v.dvt"}, "/P /data/my v.dvt", 'P', "/data/my v.dvt"},
        {{"/m"}, "/m", 'm', ""},
        {{"/q", "C:\\data\\v.dvt"}, "/q C:\\data\\v.dvt", 'q', "C:\\data\\v.dvt"},
        {{"relative.vt1"}, "relative.vt1", 0, "relative.vt1"},
        {{"/data/v.dvt"}, "/data/v.dvt", 0, "/data/v.dvt"},
        {{shortRoot}, shortRoot, 0, shortRoot},
    };
    for (const Case& c : cases) {
        const CommandLineInfo info = ParseCommandLine(c.args);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(info.text, c.text);
        EXPECT_EQ(info.switchLetter, c.letter);
        EXPECT_EQ(info.path, c.path);
    }

    // A relative path is taken from the folder the program was started in.
    const Case fromStart[] = {
        {{"relative.vt1"}, "relative.vt1", 0, "/start/relative.vt1"},
        {{"/a", "seq/v.dvt"}, "/a seq/v.dvt", 'a', "/start/seq/v.dvt"},
        {{"/a seq/v.dvt"}, "/a seq/v.dvt", 'a', "/start/seq/v.dvt"},
        {{"/a", "/data/v.dvt"}, "/a /data/v.dvt", 'a', "/data/v.dvt"},
        {{"/m"}, "/m", 'm', ""},
    };
    for (const Case& c : fromStart) {
        const CommandLineInfo info = ParseCommandLine(c.args, "/start");
        SCOPED_TRACE(c.text);
        EXPECT_EQ(info.text, c.text);
        EXPECT_EQ(info.switchLetter, c.letter);
        EXPECT_EQ(info.path, c.path);
    }
    // A single relative argument naming a file there is the path, not a switch.
    const std::string name = std::filesystem::path(shortRoot).filename().string();
    EXPECT_EQ(ParseCommandLine({name}, dir.path()).path, shortRoot);
}

// The program moves to its working folder before it reads the command line: a relative
// path still names the file in the folder it was started in.
TEST_F(StartupTest, ARelativeCommandLinePathIsTakenFromTheStartFolder) {
    const std::string video = dir.write("seq/clip.dvt", goodDocumentBytes());
    TempDir elsewhere;
    // The settings move the working folder elsewhere. The lowercase [settings] section is still
    // honoured, as the check of after shows, yet "seq/clip.dvt" must still name the file under
    // dir.
    writeSettings("[settings]\ndirectory=" + elsewhere.path() + "/\n");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const bool started = start({"/a", "seq/clip.dvt"});
    const std::filesystem::path after = std::filesystem::current_path();
    // The test's own working folder is restored before any assertion can end the test early.
    std::filesystem::current_path(before);
    ASSERT_TRUE(started);
    EXPECT_EQ(after, std::filesystem::path(elsewhere.path()));
    EXPECT_EQ(openDocumentPaths(*app), std::vector<std::string>{video});
    EXPECT_EQ(theBatchFailed, 0);
    EXPECT_TRUE(user.messages.empty());
}

// The command line: what opens, the batch flags and what is posted to the main window,
// in the order the queue runs it.
TEST_F(StartupTest, CommandLineTable) {
    const std::string video = dir.write("clip one.dvt", goodDocumentBytes());
    // close is the request that ends the run; where it is posted, it follows the switch's command.
    const unsigned close = ModelMainFrame::kCloseRequest;
    struct Case {
        std::vector<std::string> args;
        bool opens;
        int batch;
        std::vector<unsigned> posted;
    };
    // "/a" posts the uncompressed AVI export and then a close. "/m" and "/P" post their command
    // alone when a file opens, and add a close when none does. Other letters, such as lower-case
    // "/p" and "/x", only set the batch flags.
    const Case cases[] = {
        {{}, false, 0, {}},
        {{"/a", video}, true, 1, {ID_EXPORT_UNCOMPRESSED_AVI, close}},
        {{"/a " + video}, true, 1, {ID_EXPORT_UNCOMPRESSED_AVI, close}},
        {{"/m", video}, true, 1, {ID_AMC_WITHOUT_DISPLAY}},
        {{"/P", video}, true, 1, {ID_PANORAMIC}},
        {{"/p", video}, true, 1, {}}, // the letter's case matters
        {{"/x", video}, true, 1, {}},
        // Nothing opened to correct: the run ends instead of waiting for good.
        {{"/m"}, false, 1, {ID_AMC_WITHOUT_DISPLAY, close}},
        {{"/P"}, false, 1, {ID_PANORAMIC, close}},
        {{video}, true, 0, {}},
        {{"\"" + video + "\""}, true, 0, {}},
        {{dir.file("clip"), "one.dvt"}, true, 0, {}},
        {{"/a", dir.file("clip"), "one.dvt"}, true, 1, {ID_EXPORT_UNCOMPRESSED_AVI, close}},
    };
    for (const Case& c : cases) {
        std::string text;
        for (const std::string& a : c.args)
            text += (text.empty() ? "" : " ") + a;
        SCOPED_TRACE(text);
        restartApp();
        dir.write("vantrel.log", "");
        ASSERT_TRUE(start(c.args));

        EXPECT_EQ(openDocumentPaths(*app),
                  c.opens ? std::vector<std::string>{video} : std::vector<std::string>{});
        // Opened before the window shows.
        EXPECT_EQ(app->openAtShow, openDocumentPaths(*app));
        EXPECT_EQ(theBatchMode, c.batch);
        EXPECT_EQ(theBatchAutoSave, c.batch);
        // runQueue runs the posted commands in order, and ran lists the ones it ran.
        app->frame.runQueue();
        EXPECT_EQ(app->frame.ran, c.posted);
        // The command line is logged without a line end, just before the last line.
        const std::string tail = text + "initinst ok\n";
        const std::string logged = log();
        ASSERT_GE(logged.size(), tail.size());
        EXPECT_EQ(logged.substr(logged.size() - tail.size()), tail);
        // The search also requires the command line to follow the last memory line directly, with
        // nothing logged in between.
        EXPECT_TRUE(std::regex_search(logged, std::regex("used virtual \\d+KB %\n" + regexEscaped(tail))));
        EXPECT_TRUE(user.messages.empty());
    }
}

// The Select Subject dialog comes up only with no command line, an open database and showdb.
TEST_F(StartupTest, SelectSubjectNeedsAnOpenDatabase) {
    const std::string image = dir.write("slide.vt1", goodDocumentBytes());
    struct Case {
        std::vector<std::string> args;
        int showdb;
        bool database;
        std::vector<unsigned> posted;
    };
    // Only the first row posts Select Subject: a file on the command line, showdb=0 or a database
    // that did not open each leave it out. With "/m" only the batch command is posted.
    const Case cases[] = {
        {{}, 1, true, {ID_SELECT_SUBJECT}},
        {{}, 0, true, {}},
        {{}, 1, false, {}},
        {{image}, 1, true, {}},
        {{"/m", image}, 1, true, {ID_AMC_WITHOUT_DISPLAY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.args.size() << " args, showdb " << c.showdb << ", database " << c.database);
        restartApp();
        if (c.database) {
            // The opener sets db and reports success, and the closer clears db. In the database
            // rows, a null db after ExitInstance therefore shows that the closer ran.
            theDatabaseOpener = [](CVantrelApp& a) {
                a.db = fakeConnection();
                return true;
            };
            theDatabaseCloser = [](CVantrelApp& a) { a.db = nullptr; };
        }
        writeSettings("[Settings]\nshowdb=" + std::to_string(c.showdb) + "\n");
        ASSERT_TRUE(start(c.args));
        EXPECT_EQ(app->db, c.database ? fakeConnection() : nullptr);
        app->frame.runQueue();
        EXPECT_EQ(app->frame.ran, c.posted);
        app->ExitInstance();
        EXPECT_EQ(app->db, nullptr);
    }
}

// This build has no database yet: showdb alone never brings up Select Subject.
TEST_F(StartupTest, WithoutTheDatabaseCodeTheDatabaseStaysClosed) {
    writeSettings("[Settings]\nshowdb=1\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(app->db, nullptr);
    // Calling OpenDatabase directly fails too, so no later path opens the database either.
    EXPECT_FALSE(app->OpenDatabase());
    app->frame.runQueue();
    EXPECT_TRUE(app->frame.ran.empty());
}

// A missing, damaged or foreign file on the command line: a clear message, a log line,
// and the program goes on (a batch switch still runs).
TEST_F(StartupTest, CommandLineFileThatCannotOpen) {
    struct Case {
        std::string name;
        std::string bytes; // empty: the file does not exist
        std::string message;
        std::string logLine;
    };
    // The missing file is never written. "damaged.dvt" has a known extension but content that
    // cannot be opened, and "notes.txt" has an extension that no registered type claims.
    const Case cases[] = {
        {"missing.dvt", "", "Cannot find this file.", "command line: cannot find "},
        {"damaged.dvt", "xx", "Failed to open document.", "command line: could not open "},
        {"notes.txt", "text", "not recognised", "command line: could not open "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartApp();
        user.messages.clear();
        const std::string path = c.bytes.empty() ? dir.file(c.name) : dir.write(c.name, c.bytes);
        ASSERT_TRUE(start({"/a", path}));

        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_NE(user.messages[0].text.find(c.message), std::string::npos) << user.messages[0].text;
        EXPECT_NE(user.messages[0].text.find(path), std::string::npos) << user.messages[0].text;
        EXPECT_NE(log().find(c.logLine + path + "\n"), std::string::npos);
        EXPECT_TRUE(openDocumentPaths(*app).empty());
        EXPECT_NE(log().find("initinst ok\n"), std::string::npos);
        app->frame.runQueue();
        EXPECT_EQ(app->frame.ran,
                  (std::vector<unsigned>{ID_EXPORT_UNCOMPRESSED_AVI, ModelMainFrame::kCloseRequest}));
    }
}

TEST_F(StartupTest, ShutDownSavesThenDropsTheLineScanTypeThenClosesInputAndDatabase) {
    writeSettings("[Settings]\ntavEN=1\nvantrelEN=1\ndynacapEN=1\n");
    app->context().tav1 = &tav1;
    static CallLog* log;
    static TempDir* folder;
    log = &calls;
    folder = &dir;
    // The closer runs last. Inside it, the settings file already holds expertmode=0 and the
    // line-scan holder is null, which shows that the save and the drop both happen before the
    // database closes.
    theDatabaseCloser = [](CVantrelApp&) {
        log->add("db.close");
        // By now the settings are written and the line-scan type is gone.
        EXPECT_NE(folder->read("vantrel.ini")->find("expertmode=0"), std::string::npos);
        EXPECT_EQ(theApp().context().linescanTemplate, nullptr);
    };
    ASSERT_TRUE(start());
    ASSERT_NE(app->context().linescanTemplate, nullptr);
    app->expertmode = 0;
    // The calls are cleared here, so only shut-down's calls count: the input exits before the
    // database closes.
    calls.calls.clear();

    EXPECT_EQ(app->ExitInstance(), 0);
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"tav1.exit", "db.close"}));
    // Shut-down also leaves a .recent file in the folder.
    EXPECT_TRUE(dir.exists("vantrel.recent"));
}

TEST_F(StartupTest, ShutDownWithoutTheInstrumentModuleLeavesTheInputAlone) {
    writeSettings("[Settings]\ntavEN=0\n");
    app->context().tav1 = &tav1;
    ASSERT_TRUE(start());
    calls.calls.clear();
    app->ExitInstance();
    // tavEN=0 means shut-down makes no call on the input, even though one is installed in the
    // context.
    EXPECT_TRUE(calls.calls.empty());
}

TEST_F(StartupTest, TheRunEndsWithTheEndLine) {
    ASSERT_TRUE(start());
    app->ExitInstance();
    app.reset();
    const std::string logged = log();
    const size_t ok = logged.find("initinst ok\n");
    ASSERT_NE(ok, std::string::npos);
    // "initinst ok\n" is 12 characters long, so the substring is everything after that line. After
    // ExitInstance and the destruction of the application, it must be exactly "end:" and an
    // asctime stamp.
    EXPECT_TRUE(std::regex_match(logged.substr(ok + 12), std::regex("end:" + kAsctime))) << logged;
}

// The instrument input document switches the sound capture through the application.
TEST_F(StartupTest, Tav1Acquire) {
    struct Case {
        int start;
        bool installed, open;
        std::vector<std::string> calls;
        bool message;
    };
    // For an installed input, 0 and -1 stop the capture whether the input is open or not. 1 and 2
    // reset the input and start it only when it is open. Otherwise there is no device call, one
    // message and one log line.
    const Case cases[] = {
        {0, true, true, {"tav1.stop"}, false},
        {-1, true, false, {"tav1.stop"}, false},
        {1, true, true, {"tav1.reset", "tav1.Start"}, false},
        {2, true, true, {"tav1.reset", "tav1.Start"}, false},
        {1, true, false, {}, true},
        {1, false, false, {}, true},
    };
    ASSERT_TRUE(start());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "start " << c.start << " installed " << c.installed << " open " << c.open);
        calls.calls.clear();
        user.messages.clear();
        tav1.open = c.open;
        app->context().tav1 = c.installed ? &tav1 : nullptr;
        app->OnTav1Acquire(c.start);
        EXPECT_EQ(calls.calls, c.calls);
        if (c.message) {
            ASSERT_EQ(user.messages.size(), 1u);
            EXPECT_EQ(user.messages[0].text, "TAV1interface board not detected");
            // Only the icon bits of the message flags are compared, so the other flag bits are
            // free to vary.
            EXPECT_EQ(user.messages[0].flags & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
            EXPECT_NE(log().find("TAV1 input not open\n"), std::string::npos);
        } else {
            EXPECT_TRUE(user.messages.empty());
        }
    }
}

// A WAV file to replay that cannot be read is named with its cause, not taken for a
// missing interface board.
TEST_F(StartupTest, Tav1AcquireNamesTheUnreadableWavFile) {
    ASSERT_TRUE(start());
    tav1.open = false;
    // problem carries the cause. The message quotes it in a sentence ending with a period, in
    // place of the board message, and the log line gives it after "instrument input:".
    tav1.problem = "cannot read /data/beat.wav: not a WAV file";
    app->context().tav1 = &tav1;
    user.messages.clear();
    app->OnTav1Acquire(1);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text,
              "The instrument input cannot start: cannot read /data/beat.wav: not a WAV file.");
    EXPECT_NE(log().find("instrument input: cannot read /data/beat.wav: not a WAV file\n"),
              std::string::npos);
}

} // namespace
