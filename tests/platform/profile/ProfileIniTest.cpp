// The settings store against the private-profile rules the program relies on.

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/profile/ProfileIni.h"
#include "support/LogCapture.h"
#include "support/SpecialFiles.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Turns a case's description into a test name by replacing every byte that is not a letter or
// digit with an underscore, so "int: negative" becomes "int__negative". The cast to unsigned char
// keeps bytes above 0x7F out of the negative range that isalnum may not take. Two descriptions
// that differ only in punctuation would map to the same name.
std::string testName(const char* text) {
    std::string n;
    for (const char* p = text; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

// Picks which getter a read case calls, and so how its default is parsed and its result compared.
enum class Get { Int, UInt, Double, String };

// One row of the read table. The default and the expected result are held as text so that int,
// unsigned, double and string cases share one table; the test converts them according to get.
struct ReadCase {
    const char* name;
    // When set, this text is written byte for byte to the file before the store is built.
    std::optional<std::string> file; // nullopt: no file at all
    Get get;
    const char* section;
    const char* key;
    // Parsed with stoi, stoul or stod for the number getters; passed as it is to the string
    // getters.
    std::string def;
    // Int and UInt results are compared as their to_string text. Double results are compared with
    // EXPECT_DOUBLE_EQ after stod of this text, so "0.123457" matches the default 0.1234567 once
    // it has passed through %f with six decimals.
    std::string expected;
};

// The name value has blanks on both sides for the trimming case. The key alpha exists only under
// [Settings], so a lookup of alpha under [TAVcalcs] must fall back to the default.
const std::string kSettings = "[Settings]\nalpha=12\nname= some text \nratio=70.9\n\n[TAVcalcs]\nped1=10\n";

// clang-format off
const std::vector<ReadCase> kReadCases = {
    {"missing file gives int default", std::nullopt, Get::Int, "Settings", "alpha", "5", "5"},
    {"missing file gives string default", std::nullopt, Get::String, "Settings", "name", "dflt", "dflt"},
    {"missing section", kSettings, Get::Int, "Nowhere", "alpha", "5", "5"},
    {"missing key", kSettings, Get::Int, "Settings", "beta", "5", "5"},
    {"key of another section is not found", kSettings, Get::Int, "TAVcalcs", "alpha", "-1", "-1"},
    {"section read in lower case", kSettings, Get::Int, "settings", "alpha", "0", "12"},
    {"section written in lower case read as Settings", "[settings]\nalpha=3\n", Get::Int, "Settings", "alpha", "0", "3"},
    {"key case does not matter", kSettings, Get::Int, "SETTINGS", "ALPHA", "0", "12"},
    {"value trimmed of blanks", kSettings, Get::String, "Settings", "name", "", "some text"},
    {"blanks around key and equals sign", "[S]\n  key   =   7  \n", Get::Int, "S", "key", "0", "7"},
    {"CR LF file from Windows", "[Settings]\r\nalpha=4\r\nname=x y\r\n", Get::String, "settings", "name", "", "x y"},
    {"CR LF int", "[Dynamic Settings]\r\ndirect2disc=0\r\n", Get::Int, "dynamic settings", "direct2disc", "1", "0"},
    {"byte-order mark before the first section", "\xEF\xBB\xBF[S]\nk=9\n", Get::Int, "S", "k", "0", "9"},
    {"no line end at the end of the file", "[S]\nk=8", Get::Int, "S", "k", "0", "8"},
    {"first of two equal keys wins", "[S]\nk=1\nk=2\n", Get::Int, "S", "k", "0", "1"},
    {"first of two equal sections wins", "[S]\nk=1\n[s]\nk=2\nj=3\n", Get::Int, "S", "j", "-1", "-1"},
    {"commented key is not a key", "[S]\n;k=1\n#k=2\n", Get::Int, "S", "k", "6", "6"},
    {"key before any section is not found", "k=1\n[S]\n", Get::Int, "S", "k", "6", "6"},
    {"line without equals sign is no key", "[S]\nk\n", Get::Int, "S", "k", "6", "6"},
    {"int: negative", "[S]\nk=-7\n", Get::Int, "S", "k", "0", "-7"},
    {"int: plus sign", "[S]\nk=+5\n", Get::Int, "S", "k", "0", "5"},
    {"int: leading digits only", "[S]\nk=12abc\n", Get::Int, "S", "k", "0", "12"},
    {"int: text is zero, not the default", "[S]\nk=abc\n", Get::Int, "S", "k", "9", "0"},
    {"int: decimal point ends the number", "[S]\nk=70.9\n", Get::Int, "S", "k", "0", "70"},
    {"int: hex is not read", "[S]\nk=0x10\n", Get::Int, "S", "k", "9", "0"},
    {"int: empty value gives the default", "[S]\nk=\n", Get::Int, "S", "k", "9", "9"},
    {"int: too large is held at the limit", "[S]\nk=99999999999999999999\n", Get::Int, "S", "k", "0", std::to_string(INT_MAX)},
    {"int: too small is held at the limit", "[S]\nk=-99999999999999999999\n", Get::Int, "S", "k", "0", std::to_string(INT_MIN)},
    {"uint: beyond int", "[S]\nk=4000000000\n", Get::UInt, "S", "k", "0", "4000000000"},
    {"uint: negative is zero", "[S]\nk=-5\n", Get::UInt, "S", "k", "9", "0"},
    {"uint: too large is held at the limit", "[S]\nk=99999999999999999999\n", Get::UInt, "S", "k", "0", std::to_string(UINT_MAX)},
    {"uint: leading digits only", "[S]\nk=+12abc\n", Get::UInt, "S", "k", "0", "12"},
    {"uint: empty value gives the default", "[S]\nk=\n", Get::UInt, "S", "k", "9", "9"},
    {"double: plain", "[S]\nk=0.5\n", Get::Double, "S", "k", "9", "0.5"},
    {"double: exponent", "[S]\nk=1.5e3\n", Get::Double, "S", "k", "9", "1500"},
    {"double: leading numeric part", "[S]\nk=2.25abc\n", Get::Double, "S", "k", "9", "2.25"},
    {"double: comma is no decimal point", "[S]\nk=3,5\n", Get::Double, "S", "k", "9", "3"},
    {"double: text is zero, not the default", "[S]\nk=abc\n", Get::Double, "S", "k", "9", "0"},
    {"double: missing key gives default through %f", "[S]\n", Get::Double, "S", "k", "0.1234567", "0.123457"},
    {"double: tiny default reads back as zero", "[S]\n", Get::Double, "S", "k", "0.0000004", "0"},
    {"string: exactly 249 characters", "[S]\nk=" + std::string(249, 'a') + "\n", Get::String, "S", "k", "", std::string(249, 'a')},
    {"string: longer value cut to 249", "[S]\nk=" + std::string(300, 'b') + "\n", Get::String, "S", "k", "", std::string(249, 'b')},
    {"string: cut never splits a UTF-8 character", "[S]\nk=" + std::string(248, 'c') + "\xC3\xA9" + "\n", Get::String, "S", "k", "", std::string(248, 'c')},
    {"string: long default cut to 249", "[S]\n", Get::String, "S", "k", std::string(260, 'd'), std::string(249, 'd')},
    {"junk bytes give defaults", std::string("\x00\xFF\x1A[\n=\n]]]==\r\r\n", 15), Get::Int, "S", "k", "4", "4"},
};
// clang-format on

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// The parameter is a ReadCase; the PrintTo overload above makes failures show the case's
// description rather than its bytes.
class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

// Each case gets its own temporary folder, so no case sees a file written by another.
TEST_P(ProfileRead, GivesValueOrDefault) {
    const ReadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("test.ini");
    // With no file text nothing is written, and the store is pointed at a path that does not
    // exist.
    if (c.file) dir.write("test.ini", *c.file);
    CProfileIni ini(path);
    switch (c.get) {
    case Get::Int:
        EXPECT_EQ(std::to_string(ini.GetInt(c.section, c.key, std::stoi(c.def))), c.expected);
        break;
    case Get::UInt:
        // The default goes through stoul and is narrowed to unsigned, which covers every default
        // in the table.
        EXPECT_EQ(std::to_string(ini.GetUInt(c.section, c.key, unsigned(std::stoul(c.def)))), c.expected);
        break;
    case Get::Double:
        // stod follows the C library locale, so the table relies on the process being in the "C"
        // locale when it runs.
        EXPECT_DOUBLE_EQ(ini.GetDouble(c.section, c.key, std::stod(c.def)), std::stod(c.expected));
        break;
    case Get::String:
        // The same expected text is checked against both string getters, so the 249-character cut
        // and the trimming apply to each of them.
        EXPECT_EQ(ini.GetString(c.section, c.key, c.def.c_str()), c.expected);
        EXPECT_EQ(ini.GetStringStd(c.section, c.key, c.def), c.expected);
        break;
    }
}

// Full names take the form Cases/ProfileRead.GivesValueOrDefault/<description with underscores>.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return testName(info.param.name); });

// One call to WriteString. A null value removes the key, and a null key together with a null value
// removes the whole section.
struct Write {
    const char* section;
    const char* key;
    const char* value; // null deletes
};

// The writes are made in order through one store, and expected is the whole file text afterwards,
// compared byte for byte.
struct WriteCase {
    const char* name;
    // nullopt: the file does not exist before the first write.
    std::optional<std::string> file;
    std::vector<Write> writes;
    std::string expected;
};

// clang-format off
const std::vector<WriteCase> kWriteCases = {
    {"creates the file, section and key", std::nullopt, {{"Settings", "tavEN", "1"}}, "[Settings]\ntavEN=1\n"},
    {"replaces in place, keeping comments, order and the key's spelling",
     "; comment\n[Settings]\nOne=1\n; note\nTwo=2\n\n[Other]\nx=y\n", {{"settings", "ONE", "11"}},
     "; comment\n[Settings]\nOne=11\n; note\nTwo=2\n\n[Other]\nx=y\n"},
    {"new key goes after the section's last line, before the blank line",
     "[A]\na=1\n\n[B]\nb=2\n", {{"a", "c", "3"}}, "[A]\na=1\nc=3\n\n[B]\nb=2\n"},
    {"new section is appended", "[A]\na=1\n", {{"B", "b", "2"}}, "[A]\na=1\n[B]\nb=2\n"},
    {"Windows file is written with LF line ends", "[Settings]\r\nx=1\r\ny=2\r\n", {{"SETTINGS", "y", "3"}},
     "[Settings]\nx=1\ny=3\n"},
    {"second write to a new file adds to the first", std::nullopt, {{"S", "a", "1"}, {"s", "b", "2"}, {"S", "A", "3"}},
     "[S]\na=3\nb=2\n"},
    {"a null value removes the key", "[S]\na=1\nb=2\n", {{"S", "a", nullptr}}, "[S]\nb=2\n"},
    {"a null key removes the section", "[S]\na=1\n[T]\nb=2\n", {{"s", nullptr, nullptr}}, "[T]\nb=2\n"},
    {"a line break in a value cannot start a new key", std::nullopt, {{"S", "a", "x\ny=1"}}, "[S]\na=x y=1\n"},
    {"empty value", "[S]\na=1\n", {{"S", "a", ""}}, "[S]\na=\n"},
    {"a byte-order mark stays at the start", "\xEF\xBB\xBF[S]\na=1\n", {{"S", "a", "2"}},
     "\xEF\xBB\xBF[S]\na=2\n"},
    // Only the first mark is taken off when reading, so the second hides the header behind it;
    // a write elsewhere must not uncover it.
    {"a second byte-order mark keeps hiding its line", "\xEF\xBB\xBF\xEF\xBB\xBF[abc]\nq=1\n",
     {{"Settings", "k", "v"}}, "\xEF\xBB\xBF\xEF\xBB\xBF[abc]\nq=1\n[Settings]\nk=v\n"},
};
// clang-format on

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, GivesFile) {
    const WriteCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("test.ini");
    if (c.file) dir.write("test.ini", *c.file);
    CProfileIni ini(path);
    // Every write must report success, deletions included.
    for (const Write& w : c.writes)
        EXPECT_TRUE(ini.WriteString(w.section, w.key, w.value));
    // An exact text comparison, so line ends, the order of lines and any byte-order mark all
    // count.
    EXPECT_EQ(dir.read("test.ini"), c.expected);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Names are built the same way as for the read cases.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return testName(info.param.name); });

TEST(ProfileNumbers, WrittenAndReadBack) {
    TempDir dir;
    const std::string path = dir.file("n.ini");
    CProfileIni ini(path);
    // Doubles are written in %f form: 0.5 becomes "half=0.500000", as checked below.
    ini.WriteDouble("S", "half", 0.5);
    // In %f form 0.0000004 becomes "0.000000" and -0.0000004 becomes "-0.000000", so both read
    // back as zero. EXPECT_EQ against 0.0 also passes for -0.0, because -0.0 == 0.0.
    ini.WriteDouble("S", "tiny", 0.0000004);
    ini.WriteDouble("S", "negtiny", -0.0000004);
    // %f writes every integer digit of 1e300, and parsing that text gives the same double back, so
    // an exact comparison holds.
    ini.WriteDouble("S", "huge", 1e300);
    ini.WriteInt("S", "neg", -42);
    // UINT_MAX round-trips only through the unsigned pair; the read table shows that GetInt holds
    // such a value at INT_MAX.
    ini.WriteUInt("S", "umax", 4294967295u);
    ini.WriteStringStd("S", "text", std::string("a b"));
    // A missing file gives empty text, so the find checks below fail and print that text.
    const std::string text = dir.read("n.ini").value_or("");
    EXPECT_NE(text.find("half=0.500000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("neg=-42\n"), std::string::npos) << text;
    EXPECT_NE(text.find("umax=4294967295\n"), std::string::npos) << text;
    EXPECT_DOUBLE_EQ(ini.GetDouble("S", "half", 9), 0.5);
    EXPECT_EQ(ini.GetDouble("S", "tiny", 9), 0.0);
    EXPECT_EQ(ini.GetDouble("S", "negtiny", 9), 0.0);
    EXPECT_EQ(ini.GetDouble("S", "huge", 9), 1e300);
    EXPECT_EQ(ini.GetInt("S", "neg", 0), -42);
    EXPECT_EQ(ini.GetUInt("S", "umax", 0), 4294967295u);
    EXPECT_EQ(ini.GetString("S", "text", ""), "a b");
}

// Builds a German locale (decimal comma) in a temporary folder; nullopt when this system
// cannot, in which case the test is skipped.
std::optional<std::string> commaLocale(const TempDir& dir) {
    // Compiles a de_DE UTF-8 locale into a folder inside the temporary folder, with the tool's
    // output silenced. A nonzero status, for example when localedef is missing, gives nullopt. The
    // path is in single quotes so that blanks in it survive the shell.
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir.file("de_DE.UTF-8") + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return std::nullopt;
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    return std::string("de_DE.UTF-8");
}

// Under a locale whose decimal point is a comma, the store must still write "." and read "2.75" as
// 2.75; a locale-following strtod would stop at the "." and give 2.
TEST(ProfileNumbers, CLocaleWhateverTheUsersLocale) {
    TempDir dir;
    std::optional<std::string> name = commaLocale(dir);
    // setlocale returns null when the locale cannot be loaded. LOCPATH is cleared before
    // GTEST_SKIP, because the skip returns from the test.
    if (!name || !std::setlocale(LC_ALL, name->c_str())) {
        ::unsetenv("LOCPATH");
        GTEST_SKIP() << "no German locale can be built here";
    }
    const std::string path = dir.file("n.ini");
    // The file is written before the store is built.
    dir.write("n.ini", "[S]\nread=2.75\n");
    CProfileIni ini(path);
    ini.WriteDouble("S", "half", 0.5);
    const double readBack = ini.GetDouble("S", "read", 0);
    // The default of a missing key must come back unchanged under the comma locale as well.
    const double missing = ini.GetDouble("S", "missing", 1.25);
    // Everything the checks need is taken while the comma locale is active; the checks themselves
    // come after it is undone.
    const std::string text = dir.read("n.ini").value_or("");
    // The "C" locale is restored straight after the last call to the store, so the rest of the
    // suite, including the stod calls in the read cases, runs as usual.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    EXPECT_NE(text.find("half=0.500000\n"), std::string::npos) << text;
    EXPECT_DOUBLE_EQ(readBack, 2.75);
    EXPECT_DOUBLE_EQ(missing, 1.25);
}

// A default-constructed store has an empty path: gets give their defaults and writes report
// failure.
TEST(ProfileFile, EmptyPathGivesDefaultsAndNoWrite) {
    CProfileIni ini;
    EXPECT_EQ(ini.GetInt("S", "k", 3), 3);
    EXPECT_FALSE(ini.WriteInt("S", "k", 4));
}

// A folder where the file should be reads as defaults, and the write must neither succeed nor swap
// the folder for a file.
TEST(ProfileFile, PathThatIsAFolderGivesDefaultsAndIsNotReplaced) {
    TempDir dir;
    const std::string path = dir.file("sub.ini");
    fs::create_directory(path);
    CProfileIni ini(path);
    EXPECT_EQ(ini.GetInt("S", "k", 3), 3);
    EXPECT_FALSE(ini.WriteInt("S", "k", 4));
    EXPECT_TRUE(fs::is_directory(path));
}

// What the store hands on after a failed write, for the life of the object.
class HandedOn {
public:
    using Call = std::pair<std::string, std::string>; // file, reason
    // Each (path, reason) pair passed to the handler, in the order the calls came.
    std::vector<Call> calls;
    // The handler captures this, so the object must outlive every write made while it exists.
    HandedOn() {
        setProfileWriteFailureHandler(
            [this](const std::string& path, const std::string& why) { calls.emplace_back(path, why); });
    }
    // Clears the handler so later tests never call into a destroyed object.
    ~HandedOn() { setProfileWriteFailureHandler(nullptr); }
    // Copying is deleted because a copy's handler would still point at the original's calls.
    HandedOn(const HandedOn&) = delete;
    HandedOn& operator=(const HandedOn&) = delete;
};

TEST(ProfileFile, FileThatCannotBeReadGivesDefaultsAtOnceAndIsKept) {
    struct Case {
        const char* what;
        // Creates "vantrel.ini" in the given folder in the case's unusable form.
        std::function<void(const TempDir&)> make; // makes "vantrel.ini"
        std::string reason;
        // The mode-0 file is skipped when running as root, because root can read it anyway.
        bool needsUser; // root reads any file
    };
    // The file holds k=5, yet each get must give the default 3, because the file is never read.
    const std::string settings = "[S]\nk=5\n";
    // The oversized file is 16 MiB plus one byte, 16777217, one past the 16777216 named in the
    // reason.
    const Case cases[] = {
        {"named pipe", [](const TempDir& d) { makeFifo(d.file("vantrel.ini")); },
         "not a regular file (a named pipe)", false},
        {"oversized",
         [&](const TempDir& d) { fs::resize_file(d.write("vantrel.ini", settings), 16 * 1024 * 1024 + 1); },
         "larger than 16777216 bytes", false},
        {"unreadable", [&](const TempDir& d) { ::chmod(d.write("vantrel.ini", settings).c_str(), 0); },
         std::strerror(EACCES), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the unreadable case is skipped for root; the other two still run.
        if (c.needsUser && ::geteuid() == 0) continue;
        TempDir dir;
        c.make(dir);
        const std::string path = dir.file("vantrel.ini");
        // Compared after the calls to show that the file was not replaced.
        const auto before = fileIdentity(path);
        // Both the log capture and the handler are set up before the store, so they see everything
        // from its construction onwards.
        LogCapture log;
        HandedOn handed;
        const CProfileIni ini(path);
        // Opening a named pipe for reading blocks until a writer opens it. The three calls
        // therefore run under returnsWithoutWaitingOn, which must return true.
        EXPECT_TRUE(returnsWithoutWaitingOn(path, [&] {
            EXPECT_EQ(ini.GetInt("S", "k", 3), 3);
            EXPECT_EQ(ini.readProblem(), c.reason);
            // A write is refused so that the file the store could not read stays as it is.
            EXPECT_FALSE(ini.WriteInt("S", "k", 4));
        }));
        EXPECT_EQ(fileIdentity(path), before);
        // Only the original file remains; no temporary file is left next to it.
        EXPECT_EQ(dir.list(), std::vector<std::string>{"vantrel.ini"});
        const std::string why = "the file cannot be read (" + c.reason + ") and is left as it is";
        // Exactly one log line for the one refused write, in the form "settings: [section] key not
        // written to path: reason".
        EXPECT_EQ(log.text(), "settings: [S] k not written to " + path + ": " + why + "\n");
        EXPECT_EQ(handed.calls, (std::vector<HandedOn::Call>{{path, why}}));
    }
}

// A missing file and an empty path are not read problems; only a file that exists and cannot be
// read is.
TEST(ProfileFile, ReadProblemIsEmptyForAFileThatReadsOrIsMissing) {
    TempDir dir;
    EXPECT_EQ(CProfileIni(dir.file("missing.ini")).readProblem(), "");
    EXPECT_EQ(CProfileIni(dir.write("good.ini", "[S]\nk=1\n")).readProblem(), "");
    EXPECT_EQ(CProfileIni().readProblem(), "");
}

TEST(ProfileFile, FailedWriteIsLoggedEachTimeAndLosesNothing) {
    // Root can create files in a folder without write permission, so the failure could not be
    // produced.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write in any folder";
    TempDir dir;
    const std::string path = dir.write("vantrel.ini", "[S]\nk=1\n");
    // The folder becomes read-and-search only while readOnly lives. The file itself stays
    // writable, yet the write fails because it needs to create a new file in that folder.
    ScopedFileMode readOnly(dir.path(), 0555);
    LogCapture log;
    HandedOn handed;
    const CProfileIni ini(path);
    EXPECT_FALSE(ini.WriteInt("S", "k", 2));
    // A second failure, this time for a new section, is logged and handed on separately instead of
    // being merged with the first.
    EXPECT_FALSE(ini.WriteString("T", "name", "x"));

    // Neither failed write changed the file or left a temporary file behind.
    EXPECT_EQ(dir.read("vantrel.ini"), "[S]\nk=1\n");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"vantrel.ini"});
    const std::string why = "cannot create a file in its folder: " + std::string(std::strerror(EACCES));
    EXPECT_EQ(log.text(), "settings: [S] k not written to " + path + ": " + why + "\n" +
                              "settings: [T] name not written to " + path + ": " + why + "\n");
    EXPECT_EQ(handed.calls, (std::vector<HandedOn::Call>{{path, why}, {path, why}}));
}

TEST(ProfileFile, FileKeptAsItIsTakesNoWriteUntilItsPathIsSetAgain) {
    TempDir dir;
    const std::string path = dir.write("vantrel.ini", "[S]\nk=1\n");
    LogCapture log;
    HandedOn handed;
    CProfileIni ini(path);
    // The text becomes the reason in the log: "could not be read at start-up (Permission denied)".
    ini.keepFileAsItIs("Permission denied");
    EXPECT_TRUE(ini.keptAsItIs());
    // Readable again, but what the program holds came from defaults.
    EXPECT_FALSE(ini.WriteInt("S", "k", 2));
    // Removing a whole section is refused too, and is one of the two calls counted below.
    EXPECT_FALSE(ini.WriteString("S", nullptr, nullptr));
    EXPECT_EQ(dir.read("vantrel.ini"), "[S]\nk=1\n");
    // Reads still go to the file while writes are refused.
    EXPECT_EQ(ini.GetInt("S", "k", 0), 1);
    EXPECT_EQ(handed.calls.size(), 2u);
    EXPECT_NE(log.text().find(
                  "settings: [S] k not written to " + path +
                  ": the file could not be read at start-up (Permission denied) and is left as it is\n"),
              std::string::npos)
        << log.text();

    // Setting the path again, even to the same path, clears the kept state and allows writes.
    ini.SetPath(path);
    EXPECT_FALSE(ini.keptAsItIs());
    EXPECT_TRUE(ini.WriteInt("S", "k", 2));
    EXPECT_EQ(dir.read("vantrel.ini"), "[S]\nk=2\n");
}

TEST(ProfileFile, WriteIntoMissingFolderFails) {
    TempDir dir;
    CProfileIni ini(dir.file("no/such/folder/x.ini"));
    EXPECT_FALSE(ini.WriteInt("S", "k", 4));
    // The failed write created no part of the missing folder chain.
    EXPECT_FALSE(fs::exists(dir.file("no")));
}

// The write goes through the link: the link stays a link, the file it points to gets the new text,
// and that file keeps its mode.
TEST(ProfileFile, WriteKeepsPermissionsAndSymbolicLink) {
    TempDir dir;
    const std::string real = dir.file("real.ini");
    const std::string link = dir.file("link.ini");
    dir.write("real.ini", "[S]\na=1\n");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink(real, link);

    CProfileIni ini(link);
    EXPECT_TRUE(ini.WriteInt("S", "a", 2));

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(dir.read("real.ini"), "[S]\na=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // 07777 keeps the set-id and sticky bits as well as the read, write and execute bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Two stores on one file: the reader, using different case for the names, sees each write at once,
// so nothing it read earlier is reused.
TEST(ProfileFile, EveryWriteIsSeenByAnotherStoreAtOnce) {
    TempDir dir;
    CProfileIni writer(dir.file("shared.ini"));
    CProfileIni reader(dir.file("shared.ini"));
    for (int i = 0; i < 3; ++i) {
        writer.WriteInt("S", "k", i);
        EXPECT_EQ(reader.GetInt("s", "K", -1), i);
    }
}

// The file's identity: a replacement gives it a new one.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    // Gives 0 when stat fails, for example when the file is missing.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A value written as it stands, or a group that changes nothing, leaves the file alone; a
// group's writes reach the file once, at the outermost close, and gets in between see them.
TEST(ProfileFile, WritesThatChangeNothingAndWriteGroupsReplaceTheFileOnlyOnce) {
    TempDir dir;
    const std::string path = dir.write("s.ini", "[S]\nk=1\nname=one\n");
    const CProfileIni ini(path);
    const ino_t first = inodeOf(path);
    // Writing the value that is already there, even with differently cased names, succeeds without
    // replacing the file, so its inode stays the same.
    EXPECT_TRUE(ini.WriteInt("s", "K", 1));
    // Removing a key that is not there changes nothing and still counts as success.
    EXPECT_TRUE(ini.WriteString("S", "missing", nullptr));
    EXPECT_EQ(inodeOf(path), first) << "nothing changed";
    {
        CProfileIni::WriteGroup group(ini);
        EXPECT_TRUE(ini.WriteInt("S", "k", 1));
        EXPECT_TRUE(ini.WriteString("S", "name", "one"));
        // The group's writes matched the file, so closing it succeeds without replacing the file.
        EXPECT_TRUE(group.close());
    }
    EXPECT_EQ(inodeOf(path), first) << "a group that changed nothing";

    // The outer group stays open while the inner one ends, so the inner group's writes are still
    // held back.
    CProfileIni::WriteGroup outer(ini);
    {
        CProfileIni::WriteGroup inner(ini);
        EXPECT_TRUE(ini.WriteInt("S", "k", 2));
        EXPECT_TRUE(ini.WriteString("T", "x", "y"));
        // A get sees the group's pending value 2 while the file still holds 1.
        EXPECT_EQ(ini.GetInt("S", "k", 0), 2) << "gets see the group's writes";
        EXPECT_EQ(ini.Snapshot().GetStringStd("t", "X", ""), "y");
    }
    // A write after the inner group ends is still held by the outer group.
    EXPECT_TRUE(ini.WriteInt("S", "k", 3));
    EXPECT_EQ(dir.read("s.ini"), "[S]\nk=1\nname=one\n") << "not before the outermost close";
    EXPECT_EQ(inodeOf(path), first);
    // The outermost close writes everything once: k=3 and the new [T] section appear together, and
    // the new inode shows the file was replaced.
    EXPECT_TRUE(outer.close());
    EXPECT_EQ(dir.read("s.ini"), "[S]\nk=3\nname=one\n[T]\nx=y\n");
    EXPECT_NE(inodeOf(path), first);
    EXPECT_EQ(ini.GetInt("S", "k", 0), 3);
}

// A group that cannot write logs each entry it changed and hands the failure on; the file
// stays as it was.
TEST(ProfileFile, AFailedWriteGroupLogsEachEntryItChanged) {
    TempDir dir;
    // The file's folder is missing, so the new file cannot be created and the reason names ENOENT.
    const std::string path = dir.file("gone/vantrel.ini"); // its folder is missing
    LogCapture log;
    HandedOn handed;
    const CProfileIni ini(path);
    CProfileIni::WriteGroup group(ini);
    EXPECT_TRUE(ini.WriteInt("S", "k", 2));
    // Removing a missing key changes nothing, so it brings no log line and no handler call.
    EXPECT_TRUE(ini.WriteString("S", "gone", nullptr)); // changes nothing: not a failure
    EXPECT_TRUE(ini.WriteString("T", "name", "x"));
    EXPECT_FALSE(group.close());

    EXPECT_FALSE(dir.exists("gone/vantrel.ini"));
    const std::string why = "cannot create a file in its folder: " + std::string(std::strerror(ENOENT));
    // One log line and one handler call for each entry the group changed, in the order of the
    // writes.
    EXPECT_EQ(log.text(), "settings: [S] k not written to " + path + ": " + why + "\n" +
                              "settings: [T] name not written to " + path + ": " + why + "\n");
    EXPECT_EQ(handed.calls, (std::vector<HandedOn::Call>{{path, why}, {path, why}}));
    // After the failed close the pending values are gone; with no file, the get gives its default
    // 0.
    EXPECT_EQ(ini.GetInt("S", "k", 0), 0) << "the group is over";
}

// Many gets from one read: they see the file as it was, mixed-case names and all.
TEST(ProfileFile, SnapshotReadsTheFileOfItsMoment) {
    TempDir dir;
    CProfileIni ini(dir.file("s.ini"));
    // A snapshot of a file that is not there gives defaults.
    EXPECT_EQ(ini.Snapshot().GetInt("S", "k", 7), 7);
    ini.WriteInt("Sec", "k", 1);
    ini.WriteString("sec", "name", "one");
    // The snapshot keeps the file as it was at this moment; the write below does not change what
    // it returns.
    const CProfileSnapshot before = ini.Snapshot();
    ini.WriteInt("SEC", "K", 2);
    EXPECT_EQ(before.GetInt("sec", "k", -1), 1);
    EXPECT_EQ(before.GetStringStd("SEC", "NAME", ""), "one");
    // A new snapshot sees the new value.
    EXPECT_EQ(ini.Snapshot().GetInt("sec", "k", -1), 2);
}

// The names a check walks are the ones the getters find: a section's first header, each
// name once whatever its case, comments and lines without "=" left out.
TEST(ProfileFile, SnapshotListsSectionsAndKeysAsTheGettersFindThem) {
    TempDir dir;
    // top=0 comes before any section; "; y=2" is a comment; "not a key" has no "="; X=3 repeats x;
    // "z =4" gives key z. [b] and [ A ] repeat B and a, so their keys are not found.
    CProfileIni ini(dir.write("s.ini", "top=0\n[B]\nx=1\n; y=2\nnot a key\nX=3\nz =4\n[a]\nk=5\n"
                                       "[b]\nlater=6\n[ A ]\nk=7\nm=8\n[empty]\n"));
    const CProfileSnapshot file = ini.Snapshot();
    // Sections keep the spelling of their first header and appear in file order; [ A ] is taken as
    // a repeat of [a], not as a new section.
    EXPECT_EQ(file.Sections(), (std::vector<std::string>{"B", "a", "empty"}));
    // Keys keep their first spelling, so X is left out as a repeat of x.
    EXPECT_EQ(file.Keys("b"), (std::vector<std::string>{"x", "z"}));
    EXPECT_EQ(file.Keys("A"), (std::vector<std::string>{"k"}));
    EXPECT_EQ(file.Keys("empty"), std::vector<std::string>{});
    EXPECT_EQ(file.Keys("missing"), std::vector<std::string>{});
    // later sits under the second [b] header, which the getters never reach.
    EXPECT_EQ(file.GetInt("b", "later", -1), -1);
    EXPECT_EQ(CProfileIni(dir.file("none.ini")).Snapshot().Sections(), std::vector<std::string>{});
}

TEST(ProfileGlobals, StartWithEmptyPaths) {
    // Relies on no earlier test having set a path on these global stores.
    EXPECT_EQ(theProfile.GetPath(), "");
    EXPECT_EQ(theHardwareProfile.GetPath(), "");
    // SetPath reports success for a path whose folder does not exist; the new path is simply held,
    // as GetPath shows.
    EXPECT_TRUE(theHardwareProfile.SetPath("/x/vantrel.HW"));
    EXPECT_EQ(theHardwareProfile.GetPath(), "/x/vantrel.HW");
}

} // namespace
