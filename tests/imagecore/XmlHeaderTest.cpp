// The header listing of raw movies: flattening and looking values up.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "imagecore/XmlHeader.h"

namespace {

// One flattening case: the name labels failures, xml is the whole input, declaration included, and
// listing is the exact text expected from XmlFlatten.
struct FlattenCase {
    const char* name;
    std::string xml;
    std::string listing;
};

// Prefixed to every flattening input because XmlFlatten refuses text with no "?>" (the next test
// shows "<a>1</a>" alone refused).
const std::string kDecl = "<?xml version=\"1.0\"?>";

} // namespace

TEST(XmlHeaderTest, FlattensElementsTextAndDamage) {
    // Each element opens a new CRLF-led line "name=text", indented two spaces per level, and the
    // listing ends with one CRLF. For example, "<a><b>1</b><c>2</c></a>" gives "a=", "  b=1", "
    // c=2". An empty element adds no line, attributes stay with the name and text follows with no
    // "=", and damage is reported as text in the value.
    const FlattenCase cases[] = {
        {"nested", kDecl + "<a><b>1</b><c>2</c></a>", "\r\na=\r\n  b=1\r\n  c=2\r\n"},
        {"empty element", kDecl + "<a><e/></a>", "\r\na=\r\n"},
        {"attribute", kDecl + "<e x=\"1\">5</e>", "\r\ne x=\"1\"5\r\n"},
        {"inner end tag missing", kDecl + "<a><b>1</a>", "\r\na=\r\n  b=missing end tag\r\n"},
        {"outer end tag missing", kDecl + "<a><b>1</b>", "\r\na=missing end tag\r\n"},
        {"unclosed tag", kDecl + "<a>1</a><b", "\r\na=1bad xml tag (missing >)\r\n"},
        {"text around", kDecl + "\r\nlead<a>1</a>\r\n  tail", "\r\na=1\r\n  tail\r\n"},
        {"no elements", kDecl + "plain", "plain\r\n"},
        {"declaration only", kDecl, "\r\n"},
        {"deeper levels indent", kDecl + "<a><b><c>3</c></b></a>", "\r\na=\r\n  b=\r\n    c=3\r\n"},
    };
    for (const FlattenCase& c : cases) {
        std::string out;
        // Damaged input still returns true, so damage shows only inside the listing, never through
        // the result.
        EXPECT_TRUE(XmlFlatten(c.xml, &out)) << c.name;
        EXPECT_EQ(out, c.listing) << c.name;
    }
}

TEST(XmlHeaderTest, AppendsAndRefusesTextWithoutDeclaration) {
    // Seeded with "kept" to show the listing is appended to out, not written over it.
    std::string out = "kept";
    EXPECT_FALSE(XmlFlatten("<a>1</a>", &out));
    // A refused input leaves out exactly as it was.
    EXPECT_EQ(out, "kept");
    // A bare "?>" is enough to be taken as the end of the declaration.
    EXPECT_TRUE(XmlFlatten("?><a>1</a>", &out));
    EXPECT_EQ(out, "kept\r\na=1\r\n");
}

TEST(XmlHeaderTest, DeepNestingStopsAtTheLimit) {
    // Far deeper than the stack would take if every level recursed.
    const int levels = 100000;
    // 100000 open tags n0, n1, ..., then one text, then the end tags in reverse, so the document
    // is well formed apart from its depth.
    std::string xml = kDecl;
    for (int i = 0; i < levels; ++i)
        xml += "<n" + std::to_string(i) + ">";
    xml += "x";
    for (int i = levels - 1; i >= 0; --i)
        xml += "</n" + std::to_string(i) + ">";
    std::string out;
    // Too deep a nesting is still not a refusal: the message goes into the listing.
    ASSERT_TRUE(XmlFlatten(xml, &out));
    EXPECT_NE(out.find("bad xml (nested too deep)"), std::string::npos);
    // One line per level listed, then the final line end.
    size_t lines = 0;
    // Counts CRLF pairs, stepping two past each match so a pair is never counted twice.
    for (size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, size_t(kXmlMaxDepth) + 2);
    // No element past index kXmlMaxDepth is listed, so listing stops at the depth limit instead of
    // descending further.
    EXPECT_EQ(out.find("n" + std::to_string(kXmlMaxDepth + 1) + "="), std::string::npos);
}

TEST(XmlHeaderTest, LooksUpWholeKeysAtLineStarts) {
    // Built with traps: IMAGE_WIDTH ends in WIDTH, NAME's value contains "NUMBER_OF_FRAMES=7", one
    // value is not a number, one is beyond int, and LAST has no "=" or line end.
    const std::string flat =
        "\r\nHEADER=\r\n  IMAGE_WIDTH=640\r\n  WIDTH=320\r\n  HEIGHT=-12\r\n  NAME=NUMBER_OF_FRAMES=7\r\n"
        "  MAGNIFICATION=2.5\r\n  NUMBER_OF_FRAMES=abc\r\n  BIG=99999999999\r\n  LAST";
    struct Case {
        const char* key;
        bool found;
        int integer;
        double real;
    };
    // MAGNIFICATION 2.5 gives 2 as an int, "abc" and a missing value give 0 yet count as found,
    // and BIG clamps to INT_MAX as an int but keeps 99999999999 as a double. A key prefix ("WID")
    // or the empty key is not found.
    const Case cases[] = {
        {"WIDTH", true, 320, 320.0}, // not the IMAGE_WIDTH line before it
        {"HEIGHT", true, -12, -12.0},
        {"MAGNIFICATION", true, 2, 2.5},
        {"NUMBER_OF_FRAMES", true, 0, 0.0}, // not the text inside NAME's value
        {"BIG", true, INT_MAX, 99999999999.0},
        {"LAST", true, 0, 0.0},
        {"WID", false, 0, 0.0},
        {"DEPTH", false, 0, 0.0},
        {"", false, 0, 0.0},
    };
    for (const Case& c : cases) {
        // Sentinels 77 and 7.5 show a key that is not found leaves both outputs unchanged.
        int i = 77;
        double d = 7.5;
        EXPECT_EQ(XmlGetInt(flat, c.key, &i), c.found) << c.key;
        EXPECT_EQ(XmlGetDouble(flat, c.key, &d), c.found) << c.key;
        EXPECT_EQ(i, c.found ? c.integer : 77) << c.key;
        EXPECT_DOUBLE_EQ(d, c.found ? c.real : 7.5) << c.key;
    }
}

TEST(XmlHeaderTest, ReadsARawMovieHeader) {
    // WIDTH sits two levels deep with spacing between elements, so lookup must match a key after
    // any indent.
    const std::string xml =
        kDecl +
        "\r\n<RECORDING>\r\n <IMAGE>\r\n  <WIDTH>640</WIDTH>\r\n  <HEIGHT>480</HEIGHT>\r\n </IMAGE>\r\n"
        " <NUMBER_OF_FRAMES>300</NUMBER_OF_FRAMES>\r\n <MAGNIFICATION>10.5</MAGNIFICATION>\r\n"
        "</RECORDING>\r\n";
    std::string flat;
    ASSERT_TRUE(XmlFlatten(xml, &flat));
    int w = 0, h = 0, n = 0;
    double m = 0;
    EXPECT_TRUE(XmlGetInt(flat, "WIDTH", &w));
    EXPECT_TRUE(XmlGetInt(flat, "HEIGHT", &h));
    EXPECT_TRUE(XmlGetInt(flat, "NUMBER_OF_FRAMES", &n));
    EXPECT_TRUE(XmlGetDouble(flat, "MAGNIFICATION", &m));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(n, 300);
    EXPECT_DOUBLE_EQ(m, 10.5);
}
