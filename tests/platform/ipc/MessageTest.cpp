/*
 * Tests the ipc line format. parseMessage turns the bytes of one connection into a Message (name,
 * optional path, lParam) or explains the problem, and formatMessage is its inverse, refusing any
 * Message that would not read back. formatAnswer and parseAnswer do the same for the reply line
 * (done, refused or dropped, plus a text). The kGood table feeds both the parse test and the
 * format test, so the round trip is checked on the same data. The INTPTR_MIN and INTPTR_MAX rows
 * assume a 64-bit intptr_t.
 */
#include <gtest/gtest.h>

#include "platform/ipc/Message.h"
#include "support/IpcTestSupport.h"

using ipc::Message;

namespace {

// kName64 is the longest accepted name, and one more 'N' is refused; kPath4096 is "/" plus 4095
// bytes, i.e. the longest accepted path of 4096 bytes.
const std::string kName64(64, 'N');
const std::string kPath4096 = "/" + std::string(4095, 'p');

// Pairs raw bytes with the Message they must parse to.
struct Good {
    std::string bytes;
    Message expected;
};

// Everything after the second tab up to the final newline is the path, tabs, blanks and CR
// included; lParam allows leading zeros and "-0".
const Good kGood[] = {
    {"WM_AUTO_LOAD\t0\t/data/sub1/img.zzi\n", {"WM_AUTO_LOAD", "/data/sub1/img.zzi", 0}},
    {"WM_FREEZE_SAVE\t0\n", {"WM_FREEZE_SAVE", std::nullopt, 0}},
    {"WM_SAVING\t-42\t/a b/with  blanks .zzi\n", {"WM_SAVING", "/a b/with  blanks .zzi", -42}},
    {"X\t7\tpath\twith\ttabs\n", {"X", "path\twith\ttabs", 7}},
    {"X\t0\tbare-name.zzi\n", {"X", "bare-name.zzi", 0}}, // the live view saves bare names in recorddir
    {"X\t0\t \n", {"X", " ", 0}},
    {"X\t0\tend\r\n", {"X", "end\r", 0}},               // a CR is a file-name byte like any other
    {"X\t0\t\xc3\xa4\xff\n", {"X", "\xc3\xa4\xff", 0}}, // file names are bytes, not necessarily UTF-8
    {"X\t0007\n", {"X", std::nullopt, 7}},
    {"X\t-0\n", {"X", std::nullopt, 0}},
    {"X\t9223372036854775807\n", {"X", std::nullopt, INTPTR_MAX}},
    {"X\t-9223372036854775808\n", {"X", std::nullopt, INTPTR_MIN}},
    {kName64 + "\t1\n", {kName64, std::nullopt, 1}},
    {"a_1\t1\t" + kPath4096 + "\n", {"a_1", kPath4096, 1}},
};

TEST(ParseMessage, WellFormedMessages) {
    for (const Good& g : kGood) {
        // Starting from "untouched" shows in the failure output whether the parser wrote a problem
        // at all.
        std::string problem = "untouched";
        const std::optional<Message> m = ipc::parseMessage(g.bytes, &problem);
        ASSERT_TRUE(m.has_value()) << g.bytes << ": " << problem;
        EXPECT_EQ(*m, g.expected) << g.bytes;
    }
}

// Each case must fail and leave a non-empty problem. A sign of "+", blanks, hex or a fraction in
// lParam are refused, as are values one past either end of the 64-bit range and any byte after the
// single final newline.
TEST(ParseMessage, MalformedMessages) {
    const std::string cases[] = {
        "",
        "\n",
        "WM_AUTO_LOAD\n",          // no lParam
        "WM_AUTO_LOAD\t0",         // no line end
        "WM_AUTO_LOAD\t0\t/tmp/a", // no line end after the path
        "WM_AUTO_LOAD 0 /tmp/a\n", // blanks do not separate
        "\t0\n",                   // empty name
        "WM-X\t0\n",
        "WM X\t0\n",
        "WM\xc3\xa4\t0\n",
        kName64 + "N\t0\n", // 65 characters
        std::string("W\0\t0\n", 5),
        "W\t\n",
        "W\t-\n",
        "W\t+1\n",
        "W\t 1\n",
        "W\t1 \n",
        "W\t1x\n",
        "W\t0x10\n",
        "W\t1.5\n",
        "W\t9223372036854775808\n", // one past intptr_t
        "W\t-9223372036854775809\n",
        "W\t0\t\n",      // a path that is there but empty
        "W\t0\t/a\nb\n", // a line end inside the path
        "W\t0\n\n",
        "W\t0\nW\t0\n", // two messages on one connection
        std::string("W\t0\t/a\0b\n", 9),
        "W\t0\t/" + std::string(4096, 'p') + "\n", // path of 4097 bytes
        "W\t0\t/" + std::string(9000, 'p') + "\n", // past the 8 KiB of a whole message
    };
    for (const std::string& bytes : cases) {
        std::string problem;
        EXPECT_FALSE(ipc::parseMessage(bytes, &problem).has_value()) << testing::PrintToString(bytes);
        EXPECT_FALSE(problem.empty()) << testing::PrintToString(bytes);
    }
}

// Compares parsed Messages, not bytes, so the formatted form may differ from the table's bytes as
// long as it reads back equal.
TEST(FormatMessage, WhatItWritesReadsBackTheSame) {
    for (const Good& g : kGood) {
        const std::optional<std::string> bytes = ipc::formatMessage(g.expected);
        ASSERT_TRUE(bytes.has_value()) << g.bytes;
        EXPECT_EQ(ipc::parseMessage(*bytes), g.expected) << *bytes;
    }
    EXPECT_EQ(ipc::formatMessage({"WM_AUTO_LOAD", "/x y.zzi", -3}), "WM_AUTO_LOAD\t-3\t/x y.zzi\n");
    EXPECT_EQ(ipc::formatMessage({"WM_FREEZE_SAVE", std::nullopt, 0}), "WM_FREEZE_SAVE\t0\n");
}

// The same name and path rules as parsing: a format that would succeed here would produce bytes
// parseMessage rejects.
TEST(FormatMessage, RefusesWhatCouldNotBeReadBack) {
    const Message cases[] = {
        {"", std::nullopt, 0},
        {"WM SAVING", std::nullopt, 0},
        {kName64 + "N", std::nullopt, 0},
        {"X", "", 0},
        {"X", "/a\nb", 0},
        {"X", std::string("/a\0b", 4), 0},
        {"X", kPath4096 + "p", 0},
    };
    for (const Message& m : cases)
        EXPECT_FALSE(ipc::formatMessage(m).has_value()) << m.name;
}

// A done answer has no tab or text, while refused and dropped keep the tab even with an empty
// text. The third case shows that control bytes (tab, DEL) become blanks and a CRLF pair becomes a
// single blank, which is why the read-back text equals the formatted one.
TEST(Answer, IsOneLineTheSenderReadsBack) {
    using ipc::AnswerKind;
    const struct {
        ipc::Answer answer;
        std::string line;
        std::string text; // as read back
    } cases[] = {
        {{AnswerKind::Done, {}}, "done\n", ""},
        {{AnswerKind::Refused, "Cannot find this file."},
         "refused\tCannot find this file.\n",
         "Cannot find this file."},
        // A box's lines and tabs become blanks, "\r\n" one blank.
        {{AnswerKind::Refused, "Could not load /d/a b.vt1\r\nCannot find\tthis file.\x7f"},
         "refused\tCould not load /d/a b.vt1 Cannot find this file. \n",
         "Could not load /d/a b.vt1 Cannot find this file. "},
        {{AnswerKind::Dropped, "WM_FREEZE_SAVE dropped, 256 messages wait already"},
         "dropped\tWM_FREEZE_SAVE dropped, 256 messages wait already\n",
         "WM_FREEZE_SAVE dropped, 256 messages wait already"},
        {{AnswerKind::Refused, ""}, "refused\t\n", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ipc::formatAnswer(c.answer), c.line);
        const std::optional<ipc::Answer> back = ipc::parseAnswer(c.line);
        ASSERT_TRUE(back.has_value()) << c.line;
        EXPECT_EQ(back->kind, c.answer.kind);
        EXPECT_EQ(back->text, c.text);
    }

    // A long text is cut, never inside a character.
    std::string mid = "a";
    for (int i = 0; i < 1200; ++i)
        mid += "\xc3\xa4";
    const std::optional<ipc::Answer> even = ipc::parseAnswer(ipc::formatAnswer({AnswerKind::Refused, mid}));
    ASSERT_TRUE(even.has_value());
    EXPECT_EQ(even->text.size(), ipc::kMaxAnswerText - 1) << "the last character whole or not at all";

    // Rejected are a missing newline, done with a text, a capitalised kind, refused without its
    // tab, an unknown kind, and a line end inside the text.
    for (const std::string bad :
         {"", "done", "done\tx\n", "Done\n", "refused\n", "ok\tx\n", "refused\ta\nb\n"})
        EXPECT_FALSE(ipc::parseAnswer(bad).has_value()) << testing::PrintToString(bad);
}

} // namespace
