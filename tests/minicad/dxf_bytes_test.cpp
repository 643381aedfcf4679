// The bytes of a DXF file: the code page of a file that does not declare one, names that
// must come back exactly through the code page they are saved in, and binary DXF read and
// written as its ASCII twin would be.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "automation_fixture.h"
#include "minicad/dxf.h"
#include "minicad/dxf_groups.h"
#include "platform/codepage.h"

namespace tarsel::minicad {
namespace {

namespace fs = std::filesystem;
using testing::Fixture;

// Compares names byte for byte and returns the first layer that matches, or nullptr. A layer
// decoded in the wrong code page is therefore not found, and the test's message prints the wanted
// name.
const Layer* FindLayer(const Drawing& d, const std::string& name) {
    for (const Layer& l : d.layers)
        if (l.name == name) return &l;
    return nullptr;
}

// An R12 file with one layer and one TEXT on it, the two values given as bytes.
std::string R12File(const std::string& header, const std::string& layer, const std::string& text) {
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n" + header +
           "0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n" + layer +
           "\n70\n0\n62\n7\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n" +
           layer + "\n10\n1\n20\n2\n40\n2.5\n1\n" + text + "\n0\nENDSEC\n0\nEOF\n";
}

// Takes the first TEXT entity only. The "(no text)" result makes a missing entity fail as a
// readable mismatch rather than a crash.
std::string TextOf(const Drawing& d) {
    for (const Entity& e : d.entities)
        if (const auto* t = DataIf<TextData>(e.data)) return t->text;
    return "(no text)";
}

// Each case is read once with its override, then saved as R12 and read again with no override. The
// saved file alone must then carry the code page back.
TEST(DxfCodePage, AFileWithoutOneIsReadInTheCodePageItsBytesShow) {
    const std::string kDeclare932 = "9\n$DWGCODEPAGE\n3\nANSI_932\n";
    struct Case {
        const char* name;
        std::string header, layer, text;
        // A value of 0 means the user chose no code page. It is passed as the first member of
        // DxfReadOptions.
        unsigned override;
        std::string wantLayer, wantText;
        // A value of 0 for the ASCII and UTF-8 cases, where nothing is recorded; then the checks
        // on $DWGCODEPAGE and on the raw layer bytes are skipped.
        unsigned wantCodePage;  // kept for saving
    };
    // Several cases give the same layer bytes. Only the header declaration and the override decide
    // what they must decode to.
    const Case cases[] = {
        {"Shift-JIS", "", "\x8A\x4F\x8E\xFC", "\x8B\x81\x90\xCF\x95\x5C", 0, "外周", "求積表", 932},
        {"Shift-JIS with half-width katakana", "", "\xB1\xB2", "\x96\xCA\x90\xCF", 0, "ｱｲ", "面積",
         932},
        {"Latin-1", "", "\xC4\xDC\xD6", "Caf\xE9 \xA3 5", 0, "ÄÜÖ", "Café £ 5", 1252},
        {"Latin-1 whose bytes alone could pass for half-width katakana", "", "\xB1\xB2",
         "\xC4\xDC\xD6", 0, "±²", "ÄÜÖ", 1252},
        {"Latin-1 where one value pairs up like Shift-JIS", "", "H\xE9l\xE8ne", "caf\xE9", 0,
         "Hélène", "café", 1252},
        {"plain ASCII", "", "WALL", "plot 12-3", 0, "WALL", "plot 12-3", 0},
        {"UTF-8 from an exporter that never says so", "", "Straße", "面積", 0, "Straße", "面積", 0},
        {"a declared code page is believed", kDeclare932, "\xC4\xDC\xD6", "x", 0, "ﾄﾜﾖ", "x", 932},
        {"the user's code page wins over the bytes", "", "\x8A\x4F\x8E\xFC", "x", 1252,
         "\xC5\xA0O\xC5\xBD\xC3\xBC", "x", 1252},
        {"... and over the declaration", kDeclare932, "\xC4\xDC\xD6", "x", 1252, "ÄÜÖ", "x", 1252},
        {"... for Latin-1 bytes too", "", "\xC4\xDC\xD6", "x", 932, "ﾄﾜﾖ", "x", 932},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawing d = ReadDxf(R12File(c.header, c.layer, c.text), "old.dxf", nullptr,
                                  DxfReadOptions{c.override});
        EXPECT_NE(FindLayer(d, c.wantLayer), nullptr) << c.wantLayer;
        EXPECT_EQ(TextOf(d), c.wantText);
        EXPECT_EQ(d.codePage, c.wantCodePage);
        // Saved in the version and code page it came in, it reads back the same.
        const std::string saved = WriteDxf(d, DxfVersion::R12);
        const Drawing back = ReadDxf(saved, "saved.dxf");
        EXPECT_NE(FindLayer(back, c.wantLayer), nullptr) << saved;
        EXPECT_EQ(TextOf(back), c.wantText);
        if (c.wantCodePage != 0) {
            // The saved file pads codes to three columns ("  3") and keeps the LF ends of the
            // R12File input. The search spells both out.
            EXPECT_NE(saved.find("$DWGCODEPAGE\n  3\n" + dxf::CodePageName(c.wantCodePage)),
                      std::string::npos);
            // The layer goes out in the bytes given in the case, not re-encoded into some other
            // form that would decode the same.
            EXPECT_NE(saved.find("\n  8\n" + c.layer + "\n"), std::string::npos)
                << "the layer name goes out in the bytes it came in";
        }
    }
}

TEST(DxfCodePage, BytesValidInNoCodePageAreAnErrorNamingTheLine) {
#ifdef _WIN32
    // Windows' own table for code page 1252 takes every byte: the five it leaves undefined
    // become the control characters of the same number, so such a file reads there.
    EXPECT_EQ(TextOf(ReadDxf(R12File("", "A", "x\x81 y"), "odd.dxf")), "x\u0081 y");
    // On Windows the test ends after that expectation, because there the read does not fail.
    return;
#endif
    // 0x81 is neither a whole Shift-JIS character nor a Western one, nor UTF-8.
    try {
        (void)ReadDxf(R12File("", "A", "x\x81 y"), "odd.dxf");
        ADD_FAILURE() << "read without an error";
    } catch (const DxfError& e) {
        EXPECT_EQ(e.line(), 48) << e.what();
        EXPECT_NE(e.message().find("not valid in code page 1252"), std::string::npos) << e.what();
    }
}

TEST(DxfCodePage, NamesAsDxfSpellsThem) {
    // Names are matched without regard to case ("ansi_1252"). Anything unknown gives 0, including
    // a bare number with no prefix.
    EXPECT_EQ(DxfCodePage("ANSI_932"), 932u);
    EXPECT_EQ(DxfCodePage("ansi_1252"), 1252u);
    EXPECT_EQ(DxfCodePage("DOS850"), 850u);
    EXPECT_EQ(DxfCodePage("UTF8"), platform::kCodePageUtf8);
    for (const char* bad : {"", "ANSI_", "ANSI_12x", "ANSI_99999", "KOI8", "932"}) {
        EXPECT_EQ(DxfCodePage(bad), 0u) << bad;
    }
    EXPECT_EQ(dxf::CodePageName(932), "ANSI_932");
    EXPECT_EQ(dxf::CodePageName(850), "DOS850");
    // A code page of 0 is named as Western. A drawing made here still declares 932 when its names
    // need it, as the tests below show.
    EXPECT_EQ(dxf::CodePageName(0), "ANSI_1252");
}

// CP932 maps these one way only: "£" goes out as 81 92, which reads back as "￡".
TEST(DxfNames, EveryNameReadsBackExactlyWhateverTheCodePage) {
    // Some names are held by one code page and lacking in another. "a^b" and the literal
    // "\\U+0041" must come back as written, not taken for a caret control character or an escape.
    const std::vector<std::string> names = {"£", "¢",    "¬",   "〜", "−",   "—",
                                            "‖", "外周", "ÄÜÖ", "表", "a^b", "\\U+0041"};
    // Code page 0 means none was set. Because the names include 外周, the save is expected to
    // declare ANSI_932, just as for 932 itself.
    for (unsigned codePage : {0u, 932u, 1252u}) {
        for (DxfVersion version : {DxfVersion::R12, DxfVersion::R2000}) {
            SCOPED_TRACE("code page " + std::to_string(codePage) + ", version " +
                         std::to_string(static_cast<int>(version)));
            Drawing d;
            d.codePage = codePage;
            for (const std::string& name : names) {
                // Each name reaches the file twice: as a layer (group 8 on the entity) and as a
                // block name (group 2 on the INSERT).
                d.layers.push_back(Layer{"L" + name});
                Block b;
                b.name = "B" + name;
                d.blocks.push_back(b);
                Entity e;
                // Taking nextId and incrementing it gives each entity an id no other entity in the
                // drawing uses.
                e.id = d.nextId++;
                e.layer = "L" + name;
                InsertData insert;
                insert.block = "B" + name;
                e.data = insert;
                d.entities.push_back(e);
            }
            const std::string saved = WriteDxf(d, version);
            const Drawing back = ReadDxf(saved, "names.dxf");
            for (const std::string& name : names) {
                EXPECT_NE(FindLayer(back, "L" + name), nullptr) << name;
            }
            // Entities are compared by position, so the reader must keep their order.
            ASSERT_EQ(back.entities.size(), names.size());
            for (std::size_t i = 0; i < names.size(); ++i) {
                EXPECT_EQ(back.entities[i].layer, "L" + names[i]);
                EXPECT_EQ(DataOf<InsertData>(back.entities[i].data).block, "B" + names[i]);
            }
            // A character the code page holds goes out as its bytes, any other escaped.
            const bool western = codePage == 1252;
            // A drawing made here ends lines with CR LF. Only a Western save holds the pound sign
            // as one byte; the others must escape it, because of the one-way mapping noted above.
            EXPECT_EQ(saved.find("\r\nL\xA3\r\n") != std::string::npos, western);
            EXPECT_EQ(saved.find("\r\nL\\U+00A3\r\n") != std::string::npos, !western);
            // These are the bytes the first read case decodes to 外周. They must appear exactly when
            // the file is not Western.
            EXPECT_EQ(saved.find("\r\nL\x8A\x4F\x8E\xFC\r\n") != std::string::npos, !western);
            EXPECT_NE(saved.find(western ? "ANSI_1252" : "ANSI_932"), std::string::npos);
        }
    }
}

// The drawing has no code page set. The writer chooses one that holds every layer name, and the
// declaration and the read back are checked.
TEST(DxfNames, ADrawingOfItsOwnTakesTheCodePageThatHoldsItsNames) {
    struct Case {
        std::vector<std::string> names;
        const char* codePage;
    };
    const Case cases[] = {
        {{"WALL"}, "ANSI_1252"},
        {{"外周", "番号"}, "ANSI_932"},
        {{"£ 5", "Straße"}, "ANSI_1252"},
        {{"外周", "£"}, "ANSI_932"},  // no code page holds both: "£" is escaped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        Drawing d;
        for (const std::string& name : c.names) d.layers.push_back(Layer{name});
        const std::string saved = WriteDxf(d, DxfVersion::R12);
        // The drawing was made here, so it is saved with CR LF, which the search includes.
        EXPECT_NE(saved.find(std::string("$DWGCODEPAGE\r\n  3\r\n") + c.codePage),
                  std::string::npos);
        const Drawing back = ReadDxf(saved, "own.dxf");
        for (const std::string& name : c.names) EXPECT_NE(FindLayer(back, name), nullptr) << name;
    }
}

// Whether a file holds a group of that code whose value line is exactly value (bytes).
bool HasGroup(const std::string& file, int code, std::string_view value) {
    // Compares the raw value bytes before any decoding. This checks what was written, not what it
    // means; Lex accepts the padded codes.
    for (const dxf::Group& g : dxf::Lex(file, "saved.dxf"))
        if (g.code == code && g.raw == value) return true;
    return false;
}

// Before R2007 a text goes in the code page the file declares, as names do, whatever version
// the drawing came from: readers built on dxflib show a \U+ escape as it stands. Only what the
// code page lacks is escaped, and every text reads back as it was.
TEST(DxfCodePage, TextsGoInTheDeclaredCodePageAndOnlyWhatItLacksIsEscaped) {
    // An R2000 drawing as a CAD writes it (handles, block records), its code page and its
    // text's bytes given.
    auto modern = [](const std::string& codePage, const std::string& bytes) {
        // This assumes the fixture declares ANSI_1252 and holds the text "Lot A" with LF ends. If
        // either were absent, find would give npos and replace would throw std::out_of_range.
        std::string file = Fixture("r2000_parcel.dxf");
        file.replace(file.find("ANSI_1252"), 9, codePage);
        const std::string text = "\n  1\nLot A\n";
        // Only the first match is replaced.
        file.replace(file.find(text), text.size(), "\n  1\n" + bytes + "\n");
        return ReadDxf(file, "r2000.dxf");
    };
    Drawing own;
    Entity label;
    label.id = own.nextId++;
    TextData text;
    text.text = "12番3";
    label.data = text;
    own.entities.push_back(label);
    // "12番3": Shift-JIS holds 番 (94 D4), Western does not.
    const std::string sjis = std::string("12\x94\xD4") + "3";
    // Western lacks 番, so it goes out as its \U+ escape, while the ASCII around it stays as it is.
    const std::string western = "12\\U+756A3";
    struct Case {
        const char* name;
        Drawing drawing;
        DxfVersion version;
        const char* codePage;
        std::string text, bytes;  // UTF-8, and as saved
    };
    // The two R2000 inputs spell the same text differently. Each must be written back unchanged in
    // its own declared code page, with escapes kept only where that code page lacks the character.
    const Case cases[] = {
        {"R2000 in Shift-JIS to R12", modern("ANSI_932", sjis + " \\U+20AC"), DxfVersion::R12,
         "ANSI_932", "12番3 €", sjis + " \\U+20AC"},
        {"R2000 in Western to R12", modern("ANSI_1252", western + " \x80"), DxfVersion::R12,
         "ANSI_1252", "12番3 €", western + " \x80"},
        {"R12 in Shift-JIS to R2000",
         ReadDxf(R12File("9\n$DWGCODEPAGE\n3\nANSI_932\n", "A", sjis), "r12.dxf"),
         DxfVersion::R2000, "ANSI_932", "12番3", sjis},
        // With plain ASCII names, the texts choose the code page.
        {"a drawing made here, to R12", own, DxfVersion::R12, "ANSI_932", "12番3", sjis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This checks the premise first: if the read did not decode as expected, judging the save
        // would be meaningless.
        ASSERT_EQ(TextOf(c.drawing), c.text);
        const std::string saved = WriteDxf(c.drawing, c.version);
        // Group 3 is the value of $DWGCODEPAGE. Group 1 is the text, compared as raw bytes.
        EXPECT_TRUE(HasGroup(saved, 3, c.codePage));
        EXPECT_TRUE(HasGroup(saved, 1, c.bytes));
        EXPECT_EQ(TextOf(ReadDxf(saved, "saved.dxf")), c.text);
    }
}

// A save keeps the line ends of the file it read, which its first line break decides: an LF
// file saved unchanged is the same bytes (not a fifth larger), and what the model adds or a
// conversion writes ends its lines the same way. A drawing made here ends them with CR LF.
TEST(DxfLineEnds, ASaveKeepsTheLineEndsOfTheFileRead) {
    const std::string lf = Fixture("r2000_parcel.dxf");
    // With no CR in the fixture, the loop below is a true conversion to CR LF.
    ASSERT_EQ(lf.find('\r'), std::string::npos);
    std::string crlf;
    for (const char c : lf) crlf += c == '\n' ? "\r\n" : std::string(1, c);
    std::string firstCrlf = lf;
    // Only the first line break becomes CR LF; the rest stay LF.
    firstCrlf.replace(firstCrlf.find('\n'), 1, "\r\n");
    struct Case {
        const char* name;
        const std::string& input;
        const std::string& saved;
    };
    // The third case expects CR LF throughout, because the first break decides.
    for (const Case& c : {Case{"LF", lf, lf}, Case{"CR LF", crlf, crlf},
                          Case{"the first line decides", firstCrlf, crlf}}) {
        SCOPED_TRACE(c.name);
        // Saved with no version given, an unchanged drawing must give back the very bytes it was
        // read from.
        EXPECT_TRUE(WriteDxf(ReadDxf(c.input, "in.dxf")) == c.saved) << "not the same bytes";
    }

    Drawing edited = ReadDxf(lf, "lf.dxf");
    Entity circle;
    circle.id = edited.nextId++;
    circle.data = CircleData{{1, 1, 0}, 2};
    edited.entities.push_back(circle);
    // The empty optional keeps the file's own version; the others convert it. Every save must keep
    // LF, even with a circle the model added.
    for (const std::optional<DxfVersion> version :
         {std::optional<DxfVersion>(), std::optional(DxfVersion::R12),
          std::optional(DxfVersion::R2018)}) {
        const std::string saved = WriteDxf(edited, version);
        EXPECT_EQ(saved.find('\r'), std::string::npos);
        const Drawing back = ReadDxf(saved, "saved.dxf");
        ASSERT_FALSE(back.entities.empty());
        EXPECT_TRUE(HoldsData<CircleData>(back.entities.back().data));
    }
    // A Drawing{} read from no file gets CR LF and three-column group codes.
    EXPECT_TRUE(WriteDxf(Drawing{}).starts_with("  0\r\nSECTION\r\n  2\r\nHEADER\r\n"));
}

// ---- binary DXF ----

// Two lists of groups hold the same values: codes, numbers as numbers, strings as bytes.
void ExpectSameGroups(const std::vector<dxf::Group>& a, const std::vector<dxf::Group>& b) {
    // Sizes are asserted first, so indexing b in the loop stays in range.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("group " + std::to_string(i) + " (code " + std::to_string(a[i].code) + ")");
        ASSERT_EQ(a[i].code, b[i].code);
        // KindOfCode gives an optional. value() throws if a code has no kind, which fails the test
        // with an exception. Reals are compared exactly, so binary and ASCII must yield identical
        // doubles.
        switch (dxf::KindOfCode(a[i].code).value()) {
            case dxf::ValueKind::Real: EXPECT_EQ(a[i].real, b[i].real); break;
            case dxf::ValueKind::Integer: EXPECT_EQ(a[i].integer, b[i].integer); break;
            case dxf::ValueKind::Text: EXPECT_EQ(a[i].raw, b[i].raw); break;
        }
    }
}

// The R12 fixture uses one-byte group codes and the R2000 fixture two-byte codes, so both layouts
// are read.
const char* const kBinaryTwins[][2] = {
    {"r12_survey.dxf", "r12_survey_binary.dxf"},      // one-byte group codes
    {"r2000_parcel.dxf", "r2000_parcel_binary.dxf"},  // two-byte group codes
};

TEST(DxfBinary, ReadsToTheSameGroupsAndDrawingAsItsAsciiTwin) {
    for (const auto& [asciiName, binaryName] : kBinaryTwins) {
        SCOPED_TRACE(binaryName);
        const std::string ascii = Fixture(asciiName);
        const std::string binary = Fixture(binaryName);
        // LexFile detects binary from the sentinel and reports it in .binary.
        const dxf::LexedFile lexed = dxf::LexFile(binary, binaryName);
        EXPECT_TRUE(lexed.binary);
        ExpectSameGroups(lexed.groups, dxf::Lex(ascii, asciiName));
        // Our converter and the fixture's script, written apart, agree to the byte.
        EXPECT_EQ(dxf::BinaryFromAscii(ascii, asciiName), binary);

        DxfNotes asciiNotes, binaryNotes;
        const Drawing fromAscii = ReadDxf(ascii, asciiName, &asciiNotes);
        // Left non-const so that binaryDxf can be cleared, making both drawings save as ASCII.
        Drawing fromBinary = ReadDxf(binary, binaryName, &binaryNotes);
        EXPECT_TRUE(fromBinary.binaryDxf);
        EXPECT_FALSE(fromAscii.binaryDxf);
        EXPECT_EQ(binaryNotes.size(), asciiNotes.size());
        fromBinary.binaryDxf = false;
        // Each keeps its own number layout (a binary file has no padding to keep), so the
        // two saves hold the same groups rather than the same bytes.
        const std::string savedFromBinary = WriteDxf(fromBinary, DxfVersion::R2000);
        const std::string savedFromAscii = WriteDxf(fromAscii, DxfVersion::R2000);
        ExpectSameGroups(dxf::Lex(savedFromBinary, "from-binary.dxf"),
                         dxf::Lex(savedFromAscii, "from-ascii.dxf"));
    }
}

TEST(DxfBinary, ADrawingReadFromBinaryIsSavedAsBinaryAndReadsBack) {
    for (const auto& [asciiName, binaryName] : kBinaryTwins) {
        for (DxfVersion version : {DxfVersion::R12, DxfVersion::R2000, DxfVersion::R2018}) {
            SCOPED_TRACE(std::string(binaryName) + " as version " +
                         std::to_string(static_cast<int>(version)));
            const Drawing d = ReadDxf(Fixture(binaryName), binaryName);
            const std::string saved = WriteDxf(d, version);
            // The sentinel is 22 bytes, as the corruption loop below also assumes.
            ASSERT_EQ(saved.substr(0, dxf::kBinarySentinel.size()), dxf::kBinarySentinel);
            // R12 has one-byte codes: after the sentinel, 0 and "SECTION"; later ones 0 0.
            EXPECT_EQ(saved[23] == 'S', version == DxfVersion::R12);
            const Drawing back = ReadDxf(saved, "saved.dxf");
            EXPECT_TRUE(back.binaryDxf);
            // A second save must match the first byte for byte.
            EXPECT_EQ(WriteDxf(back, version), saved) << "saving twice gives the same bytes";
            Drawing asText = d;
            asText.binaryDxf = false;
            const std::string text = WriteDxf(asText, version);
            // The binary save and an ASCII save of the same drawing must hold the same groups.
            ExpectSameGroups(dxf::LexFile(saved, "saved.dxf").groups, dxf::Lex(text, "text.dxf"));
        }
    }
}

TEST(DxfBinary, StringsWithLineBreaksAndEveryValueWidthSurvive) {
    // Written by hand: one-byte codes, an escaped two-byte code (1071), a line feed inside a
    // string, a negative 16-bit integer and a binary chunk in the xdata.
    std::string b(dxf::kBinarySentinel);
    auto code = [&](int c) {
        // Codes below 255 take one byte. Others take 0xFF followed by the code in two
        // little-endian bytes; 1071 = 0x042F gives FF 2F 04.
        if (c < 255) {
            b += static_cast<char>(c);
        } else {
            b += '\xFF';
            b += static_cast<char>(c & 0xFF);
            b += static_cast<char>(c >> 8);
        }
    };
    // A string is its bytes followed by a NUL, so a line feed inside it needs no escape in binary.
    auto str = [&](int c, const std::string& s) {
        code(c);
        b += s;
        b += '\0';
    };
    auto real = [&](int c, double v) {
        code(c);
        // The eight raw bytes of the double, in memory order.
        b += std::string(reinterpret_cast<const char*>(&v), 8);  // the test runs little-endian
    };
    str(0, "SECTION");
    str(2, "ENTITIES");
    str(0, "TEXT");
    str(8, "0");
    real(10, 0.1);
    real(20, -2.5e300);
    real(40, 2.5);
    str(1, "two\nlines");
    code(62);
    // A 16-bit little-endian value: 0xFFFE in two's complement is -2.
    b += std::string("\xFE\xFF", 2);  // -2
    str(1001, "APP");
    code(1004);
    // The first byte is the chunk length (3), then three bytes, which the lexer shows as the hex
    // text "00ABFF".
    b += std::string("\x03\x00\xAB\xFF", 4);
    code(1071);
    // 0x7FFFFFFF, little-endian, is 2147483647, the largest 32-bit value.
    b += std::string("\xFF\xFF\xFF\x7F", 4);
    str(0, "ENDSEC");
    str(0, "EOF");
    const dxf::LexedFile file = dxf::LexFile(b, "hand.dxf");
    std::vector<std::pair<int, std::string>> got;
    for (const dxf::Group& g : file.groups) got.emplace_back(g.code, std::string(g.raw));
    // Values are compared as the ASCII form would spell them: numbers as text, and the line feed
    // as the caret form ^J.
    const std::vector<std::pair<int, std::string>> want = {
        {0, "SECTION"},    {2, "ENTITIES"},      {0, "TEXT"},       {8, "0"},   {10, "0.1"},
        {20, "-2.5e+300"}, {40, "2.5"},          {1, "two^Jlines"}, {62, "-2"}, {1001, "APP"},
        {1004, "00ABFF"},  {1071, "2147483647"}, {0, "ENDSEC"},     {0, "EOF"}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(file.groups[4].line, 9) << "the line the group has in the ASCII twin";
    const Drawing d = ReadDxf(b, "hand.dxf");
    ASSERT_EQ(d.entities.size(), 1u);
    EXPECT_EQ(DataOf<TextData>(d.entities[0].data).text, "two\nlines");
    EXPECT_EQ(DataOf<TextData>(d.entities[0].data).insertion.y, -2.5e300);
    Drawing asText = d;
    asText.binaryDxf = true;
    const std::string saved = WriteDxf(asText, DxfVersion::R12);
    // The NUL shows this is the binary form. Its string value is still spelled with the caret.
    EXPECT_NE(saved.find(std::string("two^Jlines\0", 11)), std::string::npos)
        << "saved with the caret, as the ASCII form spells it";
    EXPECT_EQ(TextOf(ReadDxf(saved, "saved.dxf")), "two\nlines");
}

TEST(DxfBinary, DamagedInputGivesAClearError) {
    const std::string s(dxf::kBinarySentinel);
    struct Case {
        const char* name;
        std::string content;
        const char* message;
    };
    // "unknown code" escapes 0x1388 = 5000. "chunk longer" escapes 0x0136 = 310 and claims 16
    // bytes but gives one. The last case is read with two-byte codes because its first code took
    // two bytes, so a lone 0x02 cuts the code short.
    const Case cases[] = {
        {"nothing after the sentinel", s, "holds no DXF data"},
        {"first line damaged", "AutoCAD Binary DXF\r\n\x1a", "first line is damaged"},
        {"not group 0 first", s + std::string("\x02SECTION\0", 9), "first group is not group 0"},
        {"string without its end",
         s + std::string("\0SECTION\0\x02"
                         "ENTI",
                         14),
         "ends inside the value of group 2"},
        {"real cut short", s + std::string("\0SECTION\0\x0A\x01\x02", 12),
         "ends inside the value of group 10"},
        {"escaped code cut short", s + std::string("\0SECTION\0\xFF\xE8", 11),
         "ends inside a group code"},
        {"unknown code", s + std::string("\0SECTION\0\xFF\x88\x13x\0", 14),
         "5000 is not a DXF group code"},
        {"chunk longer than the file", s + std::string("\0SECTION\0\xFF\x36\x01\x10\xAB", 14),
         "ends inside the value of group 310"},
        {"not a number", s + std::string("\0SECTION\0\x28\0\0\0\0\0\0\xF8\x7F", 18),
         "needs a finite number"},
        {"no EOF",
         s + std::string("\0SECTION\0\x02"
                         "ENTITIES\0\0ENDSEC\0",
                         27),
         "without EOF"},
        {"two-byte codes cut short", s + std::string("\0\0SECTION\0\x02", 11),
         "ends inside a group code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)ReadDxf(c.content, "bin.dxf");
            ADD_FAILURE() << "read without an error";
        } catch (const DxfError& e) {
            // The error names the source given to ReadDxf, and each message must contain the
            // case's phrase.
            EXPECT_EQ(e.source(), "bin.dxf");
            EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
        }
    }
}

// Only DxfError counts as a failed parse. Any other exception escapes and fails the test.
bool Parses(const std::string& content) {
    try {
        (void)ReadDxf(content, "cut.dxf");
        return true;
    } catch (const DxfError&) {
        return false;
    }
}

TEST(DxfBinary, EveryPrefixFailsAndNoCorruptionCrashesOrHangs) {
    for (const auto& [asciiName, binaryName] : kBinaryTwins) {
        SCOPED_TRACE(binaryName);
        const std::string full = Fixture(binaryName);
        // Every proper prefix, from the empty string up, must be refused. The loop stops at the
        // first one that parses, to keep the output short.
        for (std::size_t n = 0; n < full.size(); ++n) {
            if (Parses(full.substr(0, n))) {
                ADD_FAILURE() << "prefix of " << n << " bytes parsed";
                break;
            }
        }
        int failures = 0;
        // Starting at 22 leaves the sentinel intact, so each corrupt file is still read as binary.
        // Each byte is set to 0 and to 0xFF; the test must finish, and at least one corruption
        // must be refused.
        for (std::size_t i = 22; i < full.size(); ++i) {
            for (char replacement : {'\0', '\xFF'}) {
                std::string corrupt = full;
                corrupt[i] = replacement;
                failures += Parses(corrupt) ? 0 : 1;
            }
        }
        EXPECT_GT(failures, 0);
    }
}

TEST(DxfBinary, ValuesBinaryDxfCannotHoldAreRefusedOnSaving) {
    const std::string head = "0\nSECTION\n2\nENTITIES\n0\nLINE\n";
    const std::string tail = "0\nENDSEC\n0\nEOF\n";
    for (const auto& [body, message] : {
             // 70000 does not fit group 62's 16 bits. "ABC" is an odd number of hex digits. 512
             // digits make 256 bytes, one more than a one-byte chunk length can count.
             std::pair{std::string("62\n70000\n"), "more than 16 bits"},
             std::pair{std::string("310\nABC\n"), "hex digits"},
             std::pair{std::string("310\nZZ\n"), "not hex"},
             std::pair{std::string("310\n") + std::string(512, 'A') + "\n", "hex digits"},
         }) {
        SCOPED_TRACE(message);
        try {
            (void)dxf::BinaryFromAscii(head + body + tail, "x.dxf");
            ADD_FAILURE() << "converted";
        } catch (const DxfError& e) {
            EXPECT_NE(e.message().find(message), std::string::npos) << e.what();
        }
    }
}

#ifndef _WIN32
TEST(DxfBinary, SavedBinaryFilesPassTheStrictCheck) {
    // A missing ezdxf fails the test rather than skipping it.
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1"), 0)
        << "python3-ezdxf is not installed: the DXF check cannot run";
    const fs::path validator =
        fs::path(TARSEL_SOURCE_DIR) / "tests" / "support" / "validate_dxf.py";
    const fs::path dir = fs::path(TARSEL_BINARY_DIR) / "dxf_binary_test";
    fs::create_directories(dir);
    for (const auto& [asciiName, binaryName] : kBinaryTwins) {
        for (DxfVersion version : {DxfVersion::R12, DxfVersion::R2000, DxfVersion::R2018}) {
            SCOPED_TRACE(std::string(binaryName) + " " + std::to_string(static_cast<int>(version)));
            const fs::path file =
                dir / ("saved-" + std::to_string(static_cast<int>(version)) + "-" + binaryName);
            WriteDxfFile(file, ReadDxf(Fixture(binaryName), binaryName), version);
            const std::string command =
                "/usr/bin/python3 '" + validator.string() + "' '" + file.string() + "' 2>&1";
            std::string output;
            // Stderr is merged into the pipe (2>&1), so the failure message carries the
            // validator's complaints.
            FILE* pipe = popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
            EXPECT_EQ(pclose(pipe), 0) << output;
            // rfind at position 0 is a starts-with check: the validator's output must begin with
            // "OK ".
            EXPECT_EQ(output.rfind("OK ", 0), 0u) << output;
        }
    }
}
#endif

}  // namespace
}  // namespace tarsel::minicad
