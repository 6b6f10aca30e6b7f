// The program log and its memory report.

#include <gtest/gtest.h>

#include <cinttypes>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "platform/base/Log.h"
#include "support/SpecialFiles.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Each test gets the log file name pointed into its own fresh folder and the switch turned off, so
// no test sees another's log or writes outside its folder, and a test must turn logging on itself.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        theLogFileName = dir.file("vantrel.log");
        theLogEnabled = false;
    }
    // The log file lives inside this folder, which lasts as long as the fixture does.
    TempDir dir;
};

TEST_F(LogTest, NothingBeforeTheSwitchIsOn) {
    const char* format = "early %d\n";
    // EXPECT_EQ on two const char* compares addresses: LogPrintf hands back the very format
    // pointer it was given, whether or not it writes.
    EXPECT_EQ(LogPrintf(format, 1), format);
    EXPECT_FALSE(fs::exists(theLogFileName));
}

TEST_F(LogTest, AppendsExactlyTheFormattedText) {
    theLogEnabled = true;
    const char* format = "no line end %s %i";
    // No line end is added: this text and the next call's land on one line.
    EXPECT_EQ(LogPrintf(format, "here", 7), format);
    LogPrintf("; same line\n");
    // A '%' that comes in through an argument is copied as it is, never read as a conversion.
    LogPrintf("%s\n", "100% text, not a format");
    EXPECT_EQ(dir.read("vantrel.log"), "no line end here 7; same line\n100% text, not a format\n");
}

// A value from a file or a peer is one piece of one line: its control characters and
// bytes that are not UTF-8 are escaped, while the format's own line ends stay.
TEST_F(LogTest, ValuesCannotStartALineOfTheirOwn) {
    theLogEnabled = true;
    const struct {
        const char* value;
        const char* logged;
    } cases[] = {
        {"a.vt1\nsaveimage:forged.bmp", "a.vt1\\nsaveimage:forged.bmp"},
        {"a\r\nb", "a\\r\\nb"},
        {"\x1b[2Kred\x1b[0m", "\\x1B[2Kred\\x1B[0m"},
        {"tab\tbell\a del\x7f", "tab\\tbell\\x07 del\\x7F"},
        {"bad \xff\xfe utf-8 \xc3", "bad \\xFF\\xFE utf-8 \\xC3"},
        {"next\xc2\x85line \xe2\x80\xa8sep", "next\\u0085line \\u2028sep"},
        {"caf\xc3\xa9 \xe2\x82\xac C:\\data\\x.vt1", "caf\xc3\xa9 \xe2\x82\xac C:\\data\\x.vt1"},
    };
    std::string expected;
    for (const auto& c : cases) {
        LogPrintf("image:%s\n", c.value);
        expected += std::string("image:") + c.logged + "\n";
    }
    EXPECT_EQ(dir.read("vantrel.log"), expected);
}

// Each conversion is formatted as printf would, whatever its flags, width and length.
TEST_F(LogTest, ConversionsAsPrintfFormatsThem) {
    theLogEnabled = true;
    const long long big = -1234567890123LL;
    // The format mixes flags, widths, precision, '*', length modifiers and "%%", so a hand-rolled
    // formatter that skips any of them will differ from snprintf.
    LogPrintf("%i|%3i|%-4d|%u|%08x|%X|%04o|%lli|%llu|%zu|%" PRIu64 "|%c|%%|%.4s|%.*s|%5.3f|%g|%e|%p\n", 7, 5,
              -2, 3000000000u, 0xbeefu, 0xABCu, 8u, big, 18446744073709551615ULL, size_t(42),
              uint64_t(1) << 40, 'z', "abcdef", 2, "xyz", 3.14159, 0.5, 1e10, static_cast<void*>(nullptr));
    char expected[256];
    // The expected line comes from snprintf with the same format and arguments, so
    // platform-dependent output such as %p of null or %g matches whatever it is. 256 bytes is well
    // above the line's length.
    std::snprintf(expected, sizeof expected,
                  "%i|%3i|%-4d|%u|%08x|%X|%04o|%lli|%llu|%zu|%" PRIu64 "|%c|%%|%.4s|%.*s|%5.3f|%g|%e|%p\n", 7,
                  5, -2, 3000000000u, 0xbeefu, 0xABCu, 8u, big, 18446744073709551615ULL, size_t(42),
                  uint64_t(1) << 40, 'z', "abcdef", 2, "xyz", 3.14159, 0.5, 1e10,
                  static_cast<void*>(nullptr));
    EXPECT_EQ(dir.read("vantrel.log"), std::string(expected));
}

TEST_F(LogTest, KeepsWhatIsAlreadyInTheFile) {
    // The log is opened for appending: a previous run's text stays ahead of the new one.
    dir.write("vantrel.log", "old run\n");
    theLogEnabled = true;
    LogPrintf("new run\n");
    EXPECT_EQ(dir.read("vantrel.log"), "old run\nnew run\n");
}

TEST_F(LogTest, UnwritableLogIsSilent) {
    theLogEnabled = true;
    // A path whose folder does not exist: the call still returns its format and makes none of the
    // missing folders.
    theLogFileName = dir.file("no/such/folder/x.log");
    const char* format = "lost %d\n";
    EXPECT_EQ(LogPrintf(format, 1), format);
    EXPECT_FALSE(fs::exists(dir.file("no")));
}

TEST_F(LogTest, APipeUnderTheLogsNameIsNotWaitedOn) {
    theLogEnabled = true;
    // A named pipe with no reader sits where the log should be, and LogPrintf must return anyway.
    ASSERT_TRUE(makeFifo(theLogFileName));
    EXPECT_TRUE(returnsWithoutWaitingOn(theLogFileName, [] { LogPrintf("lost\n"); }));
}

TEST_F(LogTest, NumbersAsInTheCLocale) {
    TempDir locales;
    // localedef builds a German UTF-8 locale into a private folder, and LOCPATH makes the C
    // library look there. German writes 0.5 as "0,500000", so the log must ignore the locale's
    // decimal comma.
    const std::string cmd =
        "localedef -i de_DE -f UTF-8 '" + locales.file("de_DE.UTF-8") + "' >/dev/null 2>&1";
    ::setenv("LOCPATH", locales.path().c_str(), 1);
    if (std::system(cmd.c_str()) != 0 || !std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        ::unsetenv("LOCPATH");
        // On this path setlocale either was never called or failed, so the locale is still the one
        // the test started with.
        GTEST_SKIP() << "no German locale can be built here";
    }
    theLogEnabled = true;
    LogPrintf("%f\n", 0.5);
    // The C locale is restored before the check, so a failing EXPECT cannot leave it German for
    // later tests.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    EXPECT_EQ(dir.read("vantrel.log"), "0.500000\n");
}

TEST_F(LogTest, MemoryStatusFiveLines) {
    theLogEnabled = true;
    LogMemoryStatus();
    const std::string text = dir.read("vantrel.log").value_or("");
    const std::regex lines(
        "physical \\d+KB\navailable \\d+KB\nload \\d+ %\nvirtual \\d+KB %\nused virtual \\d+KB %\n");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;
}

TEST(MemoryStatus, OfThisProcess) {
    // Live figures, so only their bounds can be checked: available physical memory at most the
    // total, load a percentage.
    MemoryStatus m = GetMemoryStatus();
    EXPECT_GT(m.totalPhys, 0u);
    EXPECT_LE(m.availPhys, m.totalPhys);
    EXPECT_LE(m.memoryLoad, 100u);
    EXPECT_GT(m.totalVirtual - m.availVirtual, 0u); // this process maps something
}

TEST(MemoryStatus, FromProcTexts) {
    // Each case feeds meminfo and status text and a virtual limit to ParseMemoryStatus and expects
    // {totalPhys, availPhys, memoryLoad, totalVirtual, availVirtual}. First case: MemAvailable 250
    // kB of 1000 kB gives load (1000-250)*100/1000 = 75. With no limit the virtual total is
    // 128<<40 bytes, less VmSize 400 kB for what is free. Without MemAvailable,
    // MemFree+Buffers+Cached = 200 kB gives load 80. A 1000 kB limit leaves 1000-10 = 990 kB.
    const uint64_t KB = 1024;
    const uint64_t unlimited = RLIM_INFINITY;
    struct Case {
        const char* name;
        std::string meminfo, status;
        uint64_t limit;
        MemoryStatus expected;
    };
    // VmSize 9 kB over an 8 kB limit gives 0 free rather than a wrapped-around number, and VmPeak
    // is not read. Empty texts give zero physical figures and the full unlimited virtual total.
    const Case cases[] = {
        {"available figure",
         "MemTotal:  1000 kB\nMemFree:  100 kB\nMemAvailable:  250 kB\n",
         "VmSize:\t  400 kB\n",
         unlimited,
         {1000 * KB, 250 * KB, 75, uint64_t(128) << 40, (uint64_t(128) << 40) - 400 * KB}},
        {"older kernel without MemAvailable",
         "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 50 kB\n",
         "VmSize: 10 kB\n",
         1000 * KB,
         {1000 * KB, 200 * KB, 80, 1000 * KB, 990 * KB}},
        {"mapped beyond the limit",
         "MemTotal: 4 kB\nMemAvailable: 4 kB\n",
         "VmPeak: 1 kB\nVmSize: 9 kB\n",
         8 * KB,
         {4 * KB, 4 * KB, 0, 8 * KB, 0}},
        {"unreadable texts", "", "", unlimited, {0, 0, 0, uint64_t(128) << 40, uint64_t(128) << 40}},
    };
    for (const Case& c : cases) {
        MemoryStatus m = ParseMemoryStatus(c.meminfo, c.status, c.limit);
        EXPECT_EQ(m.totalPhys, c.expected.totalPhys) << c.name;
        EXPECT_EQ(m.availPhys, c.expected.availPhys) << c.name;
        EXPECT_EQ(m.memoryLoad, c.expected.memoryLoad) << c.name;
        EXPECT_EQ(m.totalVirtual, c.expected.totalVirtual) << c.name;
        EXPECT_EQ(m.availVirtual, c.expected.availVirtual) << c.name;
    }
}

} // namespace
