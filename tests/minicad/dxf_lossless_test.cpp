// A user's drawing passes through minicad unchanged: every object minicad does not model or
// did not change is saved exactly as read, in the version read; what the model adds or changes
// is written from the model with handles that collide with none of the file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "minicad/document.h"
#include "minicad/drawing.h"
#include "minicad/dxf.h"
#include "minicad/dxf_groups.h"
#include "text/names.h"

namespace tarsel::minicad {
namespace {

// Groups written compactly: "0 LINE|8 0|10 1.5" -> the DXF lines of those groups.
std::string G(std::string_view compact) {
    // Splits on '|' and splits each item at its first space only. A value may therefore hold
    // spaces: "3 Solid line" gives code 3 with value "Solid line". An item such as "1 " gives an
    // empty value line. Every code and value ends in "\n", and codes get no padding.
    std::string out;
    std::size_t start = 0;
    // The "<=" lets the last item, which has no '|' after it, be read: end becomes compact.size(),
    // start then passes the size and the loop stops. A trailing or doubled '|' yields an empty
    // item, which is skipped rather than written as an empty group.
    while (start <= compact.size()) {
        std::size_t end = compact.find('|', start);
        if (end == std::string_view::npos) end = compact.size();
        const std::string_view item = compact.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        // With no space at all, substr(0, npos) takes the whole item as the code and the value
        // line is left empty.
        const std::size_t space = item.find(' ');
        out += std::string(item.substr(0, space)) + "\n";
        out += (space == std::string_view::npos ? std::string()
                                                : std::string(item.substr(space + 1))) +
               "\n";
    }
    return out;
}

// Each field is text spliced in at the end of the table or section it names. A field left empty
// adds nothing, so Parts{} gives the bare frame.
struct Parts {
    std::string ltypes{}, layers{}, styles{}, records{}, blocks{}, entities{};
};

// A drawing as a CAD of today writes it, pared down: the tables with handles, model and
// paper space blocks, the layouts.
std::string R2018(const Parts& p) {
    // Handles of the frame: table heads 2 to A, entries 10 to 29, and model space record 1F with
    // its block 20/21 and layout 22. Paper space record 1E has layout 1A. All lie below $HANDSEED
    // 1000. Records point at their layouts through 340 and layouts back through 330. Paper space's
    // BLOCK is not here; FileOf adds it.
    return G("0 SECTION|2 HEADER|9 $ACADVER|1 AC1032|9 $DWGCODEPAGE|3 ANSI_1252|"
             "9 $CLAYER|8 0|9 $LTSCALE|40 1.0|9 $HANDSEED|5 1000|0 ENDSEC|"
             "0 SECTION|2 CLASSES|0 ENDSEC|0 SECTION|2 TABLES|"
             "0 TABLE|2 VPORT|5 8|330 0|100 AcDbSymbolTable|70 1|"
             "0 VPORT|5 29|330 8|100 AcDbSymbolTableRecord|100 AcDbViewportTableRecord|"
             "2 *Active|70 0|10 0.0|20 0.0|11 1.0|21 1.0|12 50.0|22 50.0|40 100.0|41 1.5|0 ENDTAB|"
             "0 TABLE|2 LTYPE|5 5|330 0|100 AcDbSymbolTable|70 3|"
             "0 LTYPE|5 14|330 5|100 AcDbSymbolTableRecord|100 AcDbLinetypeTableRecord|"
             "2 ByBlock|70 0|3 |72 65|73 0|40 0.0|"
             "0 LTYPE|5 15|330 5|100 AcDbSymbolTableRecord|100 AcDbLinetypeTableRecord|"
             "2 ByLayer|70 0|3 |72 65|73 0|40 0.0|"
             "0 LTYPE|5 16|330 5|100 AcDbSymbolTableRecord|100 AcDbLinetypeTableRecord|"
             "2 Continuous|70 0|3 Solid line|72 65|73 0|40 0.0|") +
           p.ltypes +
           G("0 ENDTAB|0 TABLE|2 LAYER|5 2|330 0|100 AcDbSymbolTable|70 1|"
             "0 LAYER|5 10|330 2|100 AcDbSymbolTableRecord|100 AcDbLayerTableRecord|"
             "2 0|70 0|62 7|6 Continuous|370 -3|") +
           p.layers +
           G("0 ENDTAB|0 TABLE|2 STYLE|5 3|330 0|100 AcDbSymbolTable|70 1|"
             "0 STYLE|5 11|330 3|100 AcDbSymbolTableRecord|100 AcDbTextStyleTableRecord|"
             "2 Standard|70 0|40 0.0|41 1.0|50 0.0|71 0|42 2.5|3 txt|4 |") +
           p.styles +
           G("0 ENDTAB|0 TABLE|2 VIEW|5 6|330 0|100 AcDbSymbolTable|70 0|0 ENDTAB|"
             "0 TABLE|2 UCS|5 7|330 0|100 AcDbSymbolTable|70 0|0 ENDTAB|"
             "0 TABLE|2 APPID|5 9|330 0|100 AcDbSymbolTable|70 1|"
             "0 APPID|5 12|330 9|100 AcDbSymbolTableRecord|100 AcDbRegAppTableRecord|"
             "2 ACAD|70 0|0 ENDTAB|"
             "0 TABLE|2 DIMSTYLE|5 A|330 0|100 AcDbSymbolTable|70 1|100 AcDbDimStyleTable|71 0|"
             "0 DIMSTYLE|105 27|330 A|100 AcDbSymbolTableRecord|100 AcDbDimStyleTableRecord|"
             "2 Standard|70 0|0 ENDTAB|"
             "0 TABLE|2 BLOCK_RECORD|5 1|330 0|100 AcDbSymbolTable|70 2|"
             "0 BLOCK_RECORD|5 1F|330 1|100 AcDbSymbolTableRecord|100 AcDbBlockTableRecord|"
             "2 *Model_Space|340 22|"
             "0 BLOCK_RECORD|5 1E|330 1|100 AcDbSymbolTableRecord|100 AcDbBlockTableRecord|"
             "2 *Paper_Space|340 1A|") +
           p.records +
           G("0 ENDTAB|0 ENDSEC|0 SECTION|2 BLOCKS|"
             "0 BLOCK|5 20|330 1F|100 AcDbEntity|8 0|100 AcDbBlockBegin|2 *Model_Space|70 0|"
             "10 0.0|20 0.0|30 0.0|3 *Model_Space|1 |"
             "0 ENDBLK|5 21|330 1F|100 AcDbEntity|8 0|100 AcDbBlockEnd|") +
           p.blocks + G("0 ENDSEC|0 SECTION|2 ENTITIES|") + p.entities +
           G("0 ENDSEC|0 SECTION|2 OBJECTS|"
             "0 DICTIONARY|5 C|330 0|100 AcDbDictionary|281 1|3 ACAD_GROUP|350 D|"
             "3 ACAD_LAYOUT|350 E|"
             "0 DICTIONARY|5 D|330 C|100 AcDbDictionary|281 1|"
             "0 DICTIONARY|5 E|330 C|100 AcDbDictionary|281 1|3 Layout1|350 1A|3 Model|350 22|"
             "0 LAYOUT|5 22|330 E|100 AcDbPlotSettings|1 |2 none_device|4 |6 |40 0.0|41 0.0|"
             "42 0.0|43 0.0|44 0.0|45 0.0|46 0.0|47 0.0|48 0.0|49 0.0|140 0.0|141 0.0|142 1.0|"
             "143 1.0|70 1712|72 1|73 0|74 0|7 |75 0|147 1.0|148 0.0|149 0.0|100 AcDbLayout|"
             "1 Model|70 1|71 0|10 0.0|20 0.0|11 420.0|21 297.0|12 0.0|22 0.0|32 0.0|"
             "14 0.0|24 0.0|34 0.0|15 0.0|25 0.0|35 0.0|146 0.0|13 0.0|23 0.0|33 0.0|"
             "16 1.0|26 0.0|36 0.0|17 0.0|27 1.0|37 0.0|76 0|330 1F|"
             "0 LAYOUT|5 1A|330 E|100 AcDbPlotSettings|1 |2 none_device|4 |6 |40 0.0|41 0.0|"
             "42 0.0|43 0.0|44 0.0|45 0.0|46 0.0|47 0.0|48 0.0|49 0.0|140 0.0|141 0.0|142 1.0|"
             "143 1.0|70 688|72 1|73 0|74 5|7 |75 16|147 1.0|148 0.0|149 0.0|100 AcDbLayout|"
             "1 Layout1|70 1|71 1|10 0.0|20 0.0|11 420.0|21 297.0|12 0.0|22 0.0|32 0.0|"
             "14 0.0|24 0.0|34 0.0|15 0.0|25 0.0|35 0.0|146 0.0|13 0.0|23 0.0|33 0.0|"
             "16 1.0|26 0.0|36 0.0|17 0.0|27 1.0|37 0.0|76 0|330 1E|0 ENDSEC|0 EOF");
}

// Paper space's block begin: handle 1C, owned by record 1E, with 67 1 marking paper space. It is
// kept in compact form, with G applied where it is used, so entities can be joined between it and
// kPaperBlockEnd.
const std::string kPaperBlock =
    "0 BLOCK|5 1C|330 1E|100 AcDbEntity|67 1|8 0|100 AcDbBlockBegin|2 *Paper_Space|70 0|"
    "10 0.0|20 0.0|30 0.0|3 *Paper_Space|1 |";
// Its ENDBLK, handle 1D, joined after kPaperBlock and any paper space entities in between.
const std::string kPaperBlockEnd = "0 ENDBLK|5 1D|330 1E|100 AcDbEntity|67 1|8 0|100 AcDbBlockEnd|";

// The R12 frame is AC1009 with upper-case standard names. It has no handles, owners, subclass
// markers, VPORT table, CLASSES or OBJECTS. Parts land at the same places as in R2018, except
// records, which open a table of their own only when given.
std::string R12(const Parts& p) {
    return G("0 SECTION|2 HEADER|9 $ACADVER|1 AC1009|9 $DWGCODEPAGE|3 ANSI_1252|"
             "9 $CLAYER|8 0|0 ENDSEC|0 SECTION|2 TABLES|"
             "0 TABLE|2 LTYPE|70 1|0 LTYPE|2 CONTINUOUS|70 0|3 Solid line|72 65|73 0|40 0.0|") +
           p.ltypes + G("0 ENDTAB|0 TABLE|2 LAYER|70 1|0 LAYER|2 0|70 0|62 7|6 CONTINUOUS|") +
           p.layers +
           G("0 ENDTAB|0 TABLE|2 STYLE|70 1|0 STYLE|2 STANDARD|70 0|40 0.0|41 1.0|50 0.0|71 0|"
             "42 2.5|3 txt|4 |") +
           p.styles + G("0 ENDTAB|") +
           // R12 has no block records, but some exporters write the table all the same.
           (p.records.empty() ? ""
                              : G("0 TABLE|2 BLOCK_RECORD|70 5|") + p.records + G("0 ENDTAB|")) +
           G("0 ENDSEC|0 SECTION|2 BLOCKS|") + p.blocks + G("0 ENDSEC|0 SECTION|2 ENTITIES|") +
           p.entities + G("0 ENDSEC|0 EOF");
}

// One drawing of the lossless suite. name is the test's suffix and part of the validator's file
// name; modern picks the R2018 frame over R12.
struct Case {
    const char* name;
    bool modern;
    Parts parts;
};

std::vector<Case> Cases() {
    // Modern cases give entities handles from 100 up, below the frame's seed of 1000, and owner 1F
    // (model) or 1E (paper); R12 cases carry neither. Kinds such as MTEXT or the unknown
    // ACME_MARKER must come back group for group, so they show what is kept as read.
    return {
        {"Mtext",
         true,
         {.entities = G("0 MTEXT|5 100|330 1F|100 AcDbEntity|8 0|100 AcDbMText|"
                        "10 1.0|20 2.0|30 0.0|40 2.5|41 30.0|71 1|72 5|"
                        "1 {\\fArial;Parcel}\\PNo. 12 \\U+6771|7 Standard|")}},
        {"DimensionWithItsBlock",
         true,
         {.records = G("0 BLOCK_RECORD|5 30|330 1|100 AcDbSymbolTableRecord|"
                       "100 AcDbBlockTableRecord|2 *D1|340 0|"),
          .blocks = G("0 BLOCK|5 31|330 30|100 AcDbEntity|8 0|100 AcDbBlockBegin|2 *D1|70 1|"
                      "10 0.0|20 0.0|30 0.0|3 *D1|1 |"
                      "0 LINE|5 32|330 30|100 AcDbEntity|8 0|100 AcDbLine|10 0.0|20 5.0|30 0.0|"
                      "11 10.0|21 5.0|31 0.0|"
                      "0 ENDBLK|5 33|330 30|100 AcDbEntity|8 0|100 AcDbBlockEnd|"),
          .entities = G("0 DIMENSION|5 101|330 1F|100 AcDbEntity|8 0|100 AcDbDimension|2 *D1|"
                        "10 10.0|20 5.0|30 0.0|11 5.0|21 6.0|31 0.0|70 32|1 |3 Standard|"
                        "100 AcDbAlignedDimension|13 0.0|23 0.0|33 0.0|14 10.0|24 0.0|34 0.0|"
                        "100 AcDbRotatedDimension|")}},
        {"SolidHatch",
         true,
         {.entities = G("0 HATCH|5 102|330 1F|100 AcDbEntity|8 0|62 3|100 AcDbHatch|"
                        "10 0.0|20 0.0|30 0.0|210 0.0|220 0.0|230 1.0|2 SOLID|70 1|71 0|91 1|"
                        "92 1|93 4|72 1|10 0.0|20 0.0|11 4.0|21 0.0|72 1|10 4.0|20 0.0|11 4.0|"
                        "21 3.0|72 1|10 4.0|20 3.0|11 0.0|21 3.0|72 1|10 0.0|20 3.0|11 0.0|"
                        "21 0.0|97 0|75 0|76 1|98 0|")}},
        {"Point", false, {.entities = G("0 POINT|8 0|10 3.25|20 -1.5|30 0.0|")}},
        {"Spline",
         true,
         {.entities = G("0 SPLINE|5 103|330 1F|100 AcDbEntity|8 0|100 AcDbSpline|"
                        "210 0.0|220 0.0|230 1.0|70 8|71 3|72 8|73 4|74 0|"
                        "40 0.0|40 0.0|40 0.0|40 0.0|40 1.0|40 1.0|40 1.0|40 1.0|"
                        "10 0.0|20 0.0|30 0.0|10 1.0|20 2.0|30 0.0|10 3.0|20 2.0|30 0.0|"
                        "10 4.0|20 0.0|30 0.0|")}},
        {"Ellipse",
         true,
         {.entities = G("0 ELLIPSE|5 104|330 1F|100 AcDbEntity|8 0|100 AcDbEllipse|"
                        "10 5.0|20 5.0|30 0.0|11 3.0|21 0.0|31 0.0|210 0.0|220 0.0|230 1.0|"
                        "40 0.5|41 0.0|42 6.283185307179586|")}},
        {"Solid",
         false,
         {.entities = G("0 SOLID|8 0|62 1|10 0.0|20 0.0|30 0.0|11 1.0|21 0.0|31 0.0|"
                        "12 0.0|22 1.0|32 0.0|13 1.0|23 1.0|33 0.0|")}},
        {"InsertWithAttributes",
         false,
         {.blocks = G("0 BLOCK|8 0|2 TAG|70 2|10 0.0|20 0.0|30 0.0|3 TAG|"
                      "0 CIRCLE|8 0|10 0.0|20 0.0|30 0.0|40 1.0|"
                      "0 ATTDEF|8 0|10 0.0|20 -2.0|30 0.0|40 1.0|1 |3 Number?|2 NO|70 0|"
                      "0 ENDBLK|8 0|"),
          .entities = G("0 INSERT|8 0|66 1|2 TAG|10 5.0|20 5.0|30 0.0|"
                        "0 ATTRIB|8 0|10 5.0|20 3.0|30 0.0|40 1.0|1 12|2 NO|70 0|"
                        "0 SEQEND|8 0|")}},
        {"PaperSpaceWithAViewport",
         true,
         {.blocks = G(kPaperBlock +
                      "0 VIEWPORT|5 40|330 1E|100 AcDbEntity|67 1|8 0|100 AcDbViewport|"
                      "10 148.5|20 105.0|30 0.0|40 297.0|41 210.0|68 1|69 1|"
                      "0 VIEWPORT|5 41|330 1E|100 AcDbEntity|67 1|8 0|100 AcDbViewport|"
                      "10 100.0|20 100.0|30 0.0|40 150.0|41 100.0|68 2|69 2|12 0.0|22 0.0|"
                      "13 0.0|23 0.0|14 10.0|24 10.0|15 10.0|25 10.0|16 0.0|26 0.0|36 1.0|"
                      "17 0.0|27 0.0|37 0.0|45 50.0|" +
                      kPaperBlockEnd),
          .entities = G("0 LINE|5 105|330 1F|100 AcDbEntity|8 0|100 AcDbLine|10 0.0|20 0.0|"
                        "30 0.0|11 1.0|21 1.0|31 0.0|"
                        "0 TEXT|5 106|330 1E|100 AcDbEntity|67 1|8 0|100 AcDbText|10 10.0|"
                        "20 10.0|30 0.0|40 3.5|1 Title|100 AcDbText|"
                        "0 LINE|5 107|330 1F|100 AcDbEntity|8 0|100 AcDbLine|10 1.0|20 1.0|"
                        "30 0.0|11 2.0|21 0.0|31 0.0|")}},
        {"ExplicitProperties",
         true,
         {.ltypes = G("0 LTYPE|5 50|330 5|100 AcDbSymbolTableRecord|"
                      "100 AcDbLinetypeTableRecord|2 DASHED|70 0|3 Dashed __ __|72 65|73 2|"
                      "40 0.75|49 0.5|74 0|49 -0.25|74 0|"),
          .entities = G("0 LINE|5 108|330 1F|100 AcDbEntity|8 0|62 1|6 DASHED|370 50|"
                        "420 16711680|100 AcDbLine|10 0.0|20 0.0|30 0.0|11 9.0|21 0.0|31 0.0|"
                        "0 LWPOLYLINE|5 109|330 1F|100 AcDbEntity|8 0|62 5|100 AcDbPolyline|"
                        "90 2|70 0|43 0.35|10 0.0|20 1.0|10 5.0|20 1.0|")}},
        {"ExtrusionDownwards",
         true,
         {.entities = G("0 ARC|5 10A|330 1F|100 AcDbEntity|8 0|100 AcDbCircle|"
                        "10 650.8|20 12.0|30 0.0|40 25.0|210 0.0|220 0.0|230 -1.0|"
                        "100 AcDbArc|50 10.0|51 80.0|")}},
        {"Thickness",
         false,
         {.entities = G("0 LINE|8 0|39 5.0|10 0.0|20 0.0|30 0.0|11 3.0|21 4.0|31 0.0|")}},
        {"WidthFactor",
         true,
         {.entities = G("0 TEXT|5 10B|330 1F|100 AcDbEntity|8 0|100 AcDbText|10 1.0|20 1.0|"
                        "30 0.0|40 2.5|1 Narrow|41 0.7|51 15.0|7 Standard|100 AcDbText|")}},
        {"FrozenAndLockedLayers",
         false,
         {.layers = G("0 LAYER|2 FROZEN|70 1|62 3|6 CONTINUOUS|"
                      "0 LAYER|2 LOCKED|70 4|62 -4|6 CONTINUOUS|"),
          .entities = G("0 LINE|8 LOCKED|10 0.0|20 0.0|30 0.0|11 1.0|21 0.0|31 0.0|")}},
        {"StyleWithFontAndBigFont",
         true,
         {.styles = G("0 STYLE|5 60|330 3|100 AcDbSymbolTableRecord|"
                      "100 AcDbTextStyleTableRecord|2 JIS|70 0|40 0.0|41 0.8|50 0.0|71 0|"
                      "42 2.5|3 romans.shx|4 bigfont.shx|"),
          .entities = G("0 TEXT|5 10C|330 1F|100 AcDbEntity|8 0|100 AcDbText|10 0.0|20 0.0|"
                        "30 0.0|40 2.5|1 A-1|7 JIS|100 AcDbText|")}},
        {"UnknownEntityType",
         true,
         {.entities = G("0 ACME_MARKER|5 10D|330 1F|100 AcDbEntity|8 0|100 AcmeMarker|"
                        "10 2.0|20 3.0|30 0.0|1 kept as it is|90 7|")}},
        {"R12WithBlockRecordsForBlocksItDoesNotDefine",
         false,
         {.records = G("0 BLOCK_RECORD|2 *MODEL_SPACE|0 BLOCK_RECORD|2 *PAPER_SPACE|"
                       "0 BLOCK_RECORD|2 MARK|0 BLOCK_RECORD|2 POINT_A|0 BLOCK_RECORD|2 POINT_B|"),
          .blocks = G("0 BLOCK|8 0|2 MARK|70 0|10 0.0|20 0.0|30 0.0|3 MARK|"
                      "0 CIRCLE|8 0|10 0.0|20 0.0|30 0.0|40 1.0|0 ENDBLK|8 0|"),
          .entities = G("0 INSERT|8 0|2 MARK|10 5.0|20 5.0|30 0.0|")}},
        {"LeaderStaysALeader",
         true,
         {.entities = G("0 LEADER|5 10E|330 1F|100 AcDbEntity|8 0|100 AcDbLeader|3 Standard|"
                        "71 1|72 0|73 3|74 0|75 0|40 0.0|41 0.0|76 2|10 0.0|20 0.0|30 0.0|"
                        "10 5.0|20 5.0|30 0.0|")}},
    };
}

std::string FileOf(const Case& c) {
    // R12 cases go into their frame unchanged.
    if (!c.modern) return R12(c.parts);
    // Copied because the case is const and its blocks may gain the paper space block.
    Parts parts = c.parts;
    // Every modern drawing has paper space; the cases that do not bring their own get the empty
    // one.
    if (parts.blocks.find("*Paper_Space") == std::string::npos)
        parts.blocks = G(kPaperBlock + kPaperBlockEnd) + parts.blocks;
    return R2018(parts);
}

// Equality is on the code and the value text as lexed, so "1.0" and "1" differ; comparisons here
// are of text, not numbers.
struct Pair {
    int code;
    std::string value;
    bool operator==(const Pair&) const = default;
};

// Lexes text into (code, value) pairs in file order, so files that differ only in line ends or
// code padding compare equal. Each raw value is copied so the pairs outlive text.
std::vector<Pair> Groups(const std::string& text) {
    std::vector<Pair> out;
    for (const dxf::Group& g : dxf::Lex(text, "t.dxf")) out.push_back({g.code, std::string(g.raw)});
    return out;
}

// Writes content to a temporary file named after name and runs the validator script from the
// source tree on it, with stderr joined to stdout. Everything printed is appended to output.
// Returns the script's exit status, or -1 when the pipe cannot be opened or the script did not
// exit normally.
int Validate(const std::string& content, const std::string& name, std::string& output) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tarsel-lossless-" + name + ".dxf");
    // The temporary stream is flushed and closed at the end of this statement, before the script
    // opens the file.
    std::ofstream(file, std::ios::binary) << content;
    const std::string command = "/usr/bin/python3 '" TARSEL_SOURCE_DIR
                                "/tests/support/validate_dxf.py' '" +
                                file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) output += buffer.data();
    const int raw = pclose(pipe);
    // Removed only after pclose has waited for the script to finish with it.
    std::filesystem::remove(file);
    // pclose returns a wait status, not the exit code; the macros unpack it.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Runs the test once for each entry of Cases().
class DxfLossless : public ::testing::TestWithParam<Case> {};

// The first save is compared group by group with the input, since G writes codes unpadded and the
// writer pads them. The second save must then equal the first byte for byte, so reading a saved
// file changes nothing the writer emits.
TEST_P(DxfLossless, AnEmptyJobSavesEveryGroupAsReadAndASecondSaveTheSameBytes) {
    const std::string input = FileOf(GetParam());
    const Drawing drawing = ReadDxf(input, "in.dxf");
    const std::string once = WriteDxf(drawing);
    EXPECT_EQ(Groups(once), Groups(input));
    const std::string twice = WriteDxf(ReadDxf(once, "once.dxf"));
    EXPECT_EQ(twice, once);
    std::string output;
    EXPECT_EQ(Validate(once, GetParam().name, output), 0) << output;
}

// The lambda names each instantiation after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(Kinds, DxfLossless, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What the model adds, changes and erases in a kept drawing: written from the model in its
// place, with handles above every one of the file's, and the rest untouched.
TEST(DxfLosslessEdit, ChangesAreWrittenFromTheModelAndEverythingElseAsRead) {
    // The first LINE has handle 2000, above the header's $HANDSEED of 1000, so a new handle taken
    // from the seed alone would collide with it. The MTEXT and the second LINE have 100 and 101.
    const std::string input =
        R2018({.entities = G("0 LINE|5 2000|330 1F|100 AcDbEntity|8 0|62 1|370 50|100 AcDbLine|"
                             "10 0.0|20 0.0|30 0.0|11 9.0|21 0.0|31 0.0|"
                             "0 MTEXT|5 100|330 1F|100 AcDbEntity|8 0|100 AcDbMText|10 1.0|20 2.0|"
                             "30 0.0|40 2.5|1 kept|"
                             "0 LINE|5 101|330 1F|100 AcDbEntity|8 0|100 AcDbLine|10 5.0|20 5.0|"
                             "30 0.0|11 6.0|21 6.0|31 0.0|")});
    Document doc(ReadDxf(input, "in.dxf"));
    const std::vector<Entity> read = doc.Entities();
    ASSERT_EQ(read.size(), 3u);
    // The last alternative of EntityData is what a kind kept only by its groups reads into; the
    // MTEXT's index shows it was not turned into model data.
    EXPECT_EQ(read[1].data.index(), std::variant_size_v<EntityData> - 1) << "MTEXT is kept";
    // Moved: written from the model, keeping its handle, colour and lineweight.
    doc.ModifyEntity(read[0].id, [](Entity& e) { DataOf<LineData>(e.data).end.x = 12; });
    // Erasing the second LINE (handle 101) leaves three to read back: the first LINE, the MTEXT
    // and the new circle.
    doc.EraseEntity(read[2].id);
    // A new entity carries no groups, so it is written wholly from the model and needs both a
    // fresh handle and the layer NEW, which the file does not declare.
    Entity added;
    added.layer = "NEW";
    added.data = CircleData{{1, 1, 0}, 2};
    (void)doc.AddEntity(added);
    // Put on another layer, a kind known only by its groups keeps all the others.
    doc.ModifyEntity(read[1].id, [](Entity& e) { e.layer = "NEW"; });
    // After the erase, index 1 is still the MTEXT, now on layer NEW.
    Entity copy = doc.Entities()[1];  // a copy made by the model carries no groups
    (void)doc.AddEntity(copy);

    DxfNotes dropped;
    // std::nullopt keeps the version read, AC1032; dropped collects what the writer leaves out.
    const std::string once = WriteDxf(doc.drawing(), std::nullopt, &dropped);
    const Drawing back = ReadDxf(once, "once.dxf");
    ASSERT_EQ(back.entities.size(), 3u) << "the copy of a kind known only by its groups is dropped";
    // The one note counts the single group-less copy of the MTEXT.
    EXPECT_EQ(dropped, (DxfNotes{"MTEXT entities: 1 not written in AC1032"}));
    EXPECT_EQ(DataOf<LineData>(back.entities[0].data).end.x, 12.0);
    // Handle, colour 1 and lineweight 50 come from the LINE's groups, although its geometry is
    // written from the model.
    EXPECT_EQ(back.entities[0].raw.Find(5), "2000");
    EXPECT_EQ(back.entities[0].raw.Find(62), "1");
    EXPECT_EQ(back.entities[0].raw.Find(370), "50");
    // The MTEXT's groups after the round trip match its input with only group 8 changed to NEW;
    // handle, owner and order stay as read.
    EXPECT_EQ(Groups(std::string(G("0 MTEXT|5 100|330 1F|100 AcDbEntity|8 NEW|100 AcDbMText|"
                                   "10 1.0|20 2.0|30 0.0|40 2.5|1 kept|"))),
              [&] {
                  std::vector<Pair> out;
                  const RawGroups& r = back.entities[1].raw;
                  for (std::size_t i = 0; i < r.size(); ++i)
                      out.push_back({r.code(i), std::string(r.value(i))});
                  return out;
              }());
    // The new circle: a handle above the seed and every handle of the file, owned by model
    // space, its layer declared, and $HANDSEED beyond it.
    const std::string handle(back.entities[2].raw.Find(5));
    // 0x2000 is the largest handle in the file and lies above the seed 1000, so passing it shows
    // the writer looked beyond the seed.
    EXPECT_GT(std::stoull(handle, nullptr, 16), 0x2000u);
    EXPECT_EQ(back.entities[2].raw.Find(330), "1F");
    // The saved seed lies past the new handle, so a later addition cannot reuse it.
    EXPECT_GT(back.file->handSeed, std::stoull(handle, nullptr, 16));
    // The new layer's record as the writer lays it out, with the code padded to three columns and
    // "\n" line ends.
    EXPECT_NE(once.find("AcDbLayerTableRecord\n  2\nNEW\n"), std::string::npos);
    std::string output;
    EXPECT_EQ(Validate(once, "edited", output), 0) << output;
    // Reading the edited save and writing again gives the same bytes, because the new handle and
    // seed are now part of the file image.
    EXPECT_EQ(WriteDxf(back), once);
}

// A header that names $HANDSEED twice gets a seed in both places: as read while no new handle
// goes out, the new one after an edit; never an empty handle.
TEST(DxfLosslessEdit, ASeedNamedTwiceIsWrittenInBothPlaces) {
    std::string input = R2018({});
    const std::string seed = G("9 $HANDSEED|5 1000|");
    // Inserts a second $HANDSEED right after the first, so the header names the variable twice
    // with the same value.
    input.insert(input.find(seed) + seed.size(), seed);
    // Collects the value after each 9 $HANDSEED group, in file order.
    auto seeds = [](const std::string& file) {
        std::vector<std::string> out;
        const std::vector<Pair> groups = Groups(file);
        for (std::size_t i = 0; i + 1 < groups.size(); ++i)
            if (groups[i] == Pair{9, "$HANDSEED"}) out.push_back(groups[i + 1].value);
        return out;
    };
    Drawing d = ReadDxf(input, "in.dxf");
    EXPECT_EQ(seeds(WriteDxf(d)), (std::vector<std::string>{"1000", "1000"}));
    Entity line;
    // A line with an id from the drawing and no groups needs a handle when written; both seeds
    // then move from 1000 to 1001.
    line.id = d.nextId++;
    line.data = LineData{{0, 0, 0}, {1, 1, 0}};
    d.entities.push_back(line);
    EXPECT_EQ(seeds(WriteDxf(d)), (std::vector<std::string>{"1001", "1001"}));
}

// A file may hold two HEADER sections. Both are read, the later naming a variable last; how
// strings read is decided by the first alone. The save holds one section with every variable
// of both, and must read back to the same drawing: the current layer the first names (a layer
// only it brings in), the strings in the first's code page, and an edit wherever it was named.
TEST(DxfLosslessEdit, TwoHeaderSectionsSaveAsOneThatReadsBackAlike) {
    // The TEXT holds single bytes E9 and A7. The expected "Café § 3" shows they are read in the
    // first header's ANSI_1252, not the second header's ANSI_932.
    std::string input =
        R12({.entities = G("0 TEXT|8 0|10 1.0|20 2.0|30 0.0|40 2.5|1 Caf\xE9 \xA7 3|")});
    const std::string first = G("9 $CLAYER|8 0|");
    // The first header now names layer OUTLINE, which no LAYER entry declares, and sets $AUNITS to
    // 0.
    input.replace(input.find(first), first.size(), G("9 $CLAYER|8 OUTLINE|9 $AUNITS|70 0|"));
    const std::string end = G("0 ENDSEC|");
    // input.find(end) finds the ENDSEC of the first section, the HEADER, so the second HEADER
    // follows directly. Its $AUNITS 3 wins as the later value, and its $LTSCALE is named by it
    // alone.
    input.insert(input.find(end) + end.size(),
                 G("0 SECTION|2 HEADER|9 $ACADVER|1 AC1021|9 $DWGCODEPAGE|3 ANSI_932|"
                   "9 $LTSCALE|40 2.5|9 $AUNITS|70 3|0 ENDSEC|"));

    Drawing d = ReadDxf(input, "in.dxf");
    // The same checks hold for the drawing as read and for each reread save; aunits is the value
    // the later header or the edit must leave.
    auto expectAlike = [](const Drawing& back, int aunits) {
        EXPECT_EQ(back.variables.clayer, "OUTLINE");
        EXPECT_EQ(back.variables.aunits, aunits);
        EXPECT_TRUE(std::any_of(back.layers.begin(), back.layers.end(),
                                [](const Layer& l) { return l.name == "OUTLINE"; }));
        ASSERT_EQ(back.entities.size(), 1u);
        EXPECT_EQ(DataOf<TextData>(back.entities[0].data).text, "Café § 3");
    };
    expectAlike(d, 3);
    const std::string once = WriteDxf(d);
    const std::vector<Pair> groups = Groups(once);
    EXPECT_EQ(std::count(groups.begin(), groups.end(), Pair{2, "HEADER"}), 1);
    // $LTSCALE came only from the second header and must appear once in the merged one.
    EXPECT_EQ(std::count(groups.begin(), groups.end(), Pair{9, "$LTSCALE"}), 1);
    const Drawing back = ReadDxf(once, "once.dxf");
    expectAlike(back, 3);
    EXPECT_EQ(WriteDxf(back), once);
    std::string output;
    EXPECT_EQ(Validate(once, "two-headers", output), 0) << output;

    // A change in the model must reach the saved header even though the value read came from the
    // second section.
    d.variables.aunits = 1;
    expectAlike(ReadDxf(WriteDxf(d), "edited.dxf"), 1);
}

// A file without a HEADER is read in the code page its bytes show. When the only byte that
// ruled UTF-8 out is in what the save does not write back (a layer's earlier entry, which the
// later one replaces), the saved bytes would show UTF-8: the save declares the code page.
TEST(DxfLosslessEdit, ACodePageTheBytesShowedIsDeclaredInAFileWithoutHeader) {
    // Layer A is defined twice. The first entry's linetype holds byte E9, which cannot stand alone
    // in UTF-8, so the file is read as code page 1252. The second entry, which replaces it, is
    // plain ASCII. The TEXT's C3 A9 pairs are valid UTF-8 on their own.
    const std::string input =
        G("0 SECTION|2 TABLES|0 TABLE|2 LAYER|70 2|0 LAYER|2 A|70 0|62 7|6 DASH\xE9|"
          "0 LAYER|2 A|70 0|62 7|6 CONTINUOUS|0 ENDTAB|0 ENDSEC|0 SECTION|2 ENTITIES|"
          "0 TEXT|8 A|10 0.0|20 0.0|30 0.0|40 2.5|1 \xC3\xA9t\xC3\xA9|0 ENDSEC|0 EOF");
    const Drawing d = ReadDxf(input, "in.dxf");
    ASSERT_EQ(d.entities.size(), 1u);
    const std::string text = DataOf<TextData>(d.entities[0].data).text;
    EXPECT_EQ(text, "\u00C3\u00A9t\u00C3\u00A9");  // as code page 1252 reads those bytes
    // The save drops the first layer entry, so its bytes alone would pass as UTF-8; the text reads
    // back the same only if the save names its code page.
    const std::string once = WriteDxf(d);
    const Drawing back = ReadDxf(once, "once.dxf");
    ASSERT_EQ(back.entities.size(), 1u);
    EXPECT_EQ(DataOf<TextData>(back.entities[0].data).text, text);
    EXPECT_EQ(WriteDxf(back), once);
    // A file of plain ASCII, which any code page reads alike, gets no header.
    const std::string plain =
        G("0 SECTION|2 ENTITIES|0 LINE|8 0|10 0.0|20 0.0|30 0.0|11 1.0|"
          "21 1.0|31 0.0|0 ENDSEC|0 EOF");
    // Read and saved without change; the save is checked for a HEADER section.
    const std::vector<Pair> saved = Groups(WriteDxf(ReadDxf(plain, "plain.dxf")));
    EXPECT_EQ(std::count(saved.begin(), saved.end(), Pair{2, "HEADER"}), 0);
}

// The tables of a saved file, each kind with how many times it was opened, and every entry
// with how many times it stands in them (viewports by name and handle, as a drawing holds one
// *ACTIVE per tiled viewport; without handles, by all their groups).
std::map<std::string, int> TablesAndEntries(const std::string& saved) {
    std::map<std::string, int> count;
    const std::vector<Pair> groups = Groups(saved);
    std::string table;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // ENDTAB closes the table before the code-0 check below, so entities and objects later in
        // the file never count as entries.
        if (groups[i] == Pair{0, "ENDTAB"}) table.clear();
        // The bound guards the read of groups[i + 1] as a TABLE's name.
        if (groups[i].code != 0 || i + 1 >= groups.size()) continue;
        if (groups[i].value == "TABLE") {
            table = groups[i + 1].value;
            ++count["TABLE " + table];
            continue;
        }
        if (table.empty() || groups[i].value != table) continue;
        std::string name, handle, all;
        // Gathers the entry's groups up to the next 0 group; only the first 2 and the first 5
        // group count as name and handle.
        for (std::size_t k = i + 1; k < groups.size() && groups[k].code != 0; ++k) {
            if (groups[k].code == 2 && name.empty()) name = groups[k].value;
            if (groups[k].code == 5 && handle.empty()) handle = groups[k].value;
            all += "|" + std::to_string(groups[k].code) + " " + groups[k].value;
        }
        std::string key = table + " " + text::UpperAscii(name);
        // VPORT entries may share a name (several *Active), so the handle tells them apart. R12
        // ones have none, and all their groups stand in for it.
        if (table == "VPORT") key += " " + (handle.empty() ? all : handle);
        ++count[key];
    }
    return count;
}

// A table the file holds twice, or an entry named twice in one, is read as one: the save holds
// each table and entry once (the last entry read), says so, and a save of the save is the same.
TEST(DxfLosslessEdit, ATableOrEntryTheFileHoldsTwiceIsSavedOnce) {
    // Closes the frame's STYLE table and opens a second. It holds STANDARD, equal to Standard up
    // to case and now with 41 0.8, and JIS. The frame's own ENDTAB closes it.
    const std::string secondStyles =
        G("0 ENDTAB|0 TABLE|2 STYLE|5 3|330 0|100 AcDbSymbolTable|70 2|"
          "0 STYLE|5 11|330 3|100 AcDbSymbolTableRecord|100 AcDbTextStyleTableRecord|"
          "2 STANDARD|70 0|40 0.0|41 0.8|50 0.0|71 0|42 2.5|3 txt|4 |"
          "0 STYLE|5 60|330 3|100 AcDbSymbolTableRecord|100 AcDbTextStyleTableRecord|"
          "2 JIS|70 0|40 0.0|41 1.0|50 0.0|71 0|42 2.5|3 romans.shx|4 |");
    // Adds LOT to the first LAYER table. A second table then redefines layer 0 and, as lot with
    // handle 61 and colour 5, LOT.
    const std::string secondLayers =
        G("0 LAYER|5 61|330 2|100 AcDbSymbolTableRecord|100 AcDbLayerTableRecord|"
          "2 LOT|70 0|62 3|6 Continuous|"
          "0 ENDTAB|0 TABLE|2 LAYER|5 2|330 0|100 AcDbSymbolTable|70 2|"
          "0 LAYER|5 10|330 2|100 AcDbSymbolTableRecord|100 AcDbLayerTableRecord|"
          "2 0|70 0|62 7|6 Continuous|370 -3|"
          "0 LAYER|5 61|330 2|100 AcDbSymbolTableRecord|100 AcDbLayerTableRecord|"
          "2 lot|70 0|62 5|6 Continuous|");
    // Two viewports of one tiled configuration, then the first again in a second table.
    std::string viewports = R2018({});
    // The first "41 1.5" in the frame ends the *Active entry with handle 29.
    const std::string activeEnd = G("41 1.5|");
    // After it come a second *Active, handle 2A, then a new VPORT table redefining 29 with 12
    // 60.0, closed by the frame's ENDTAB. Both 2A and the newer 29 must be saved.
    viewports.insert(
        viewports.find(activeEnd) + activeEnd.size(),
        G("0 VPORT|5 2A|330 8|100 AcDbSymbolTableRecord|100 AcDbViewportTableRecord|"
          "2 *Active|70 0|10 0.5|20 0.0|11 1.0|21 1.0|12 80.0|22 50.0|40 100.0|41 1.5|"
          "0 ENDTAB|0 TABLE|2 VPORT|5 8|330 0|100 AcDbSymbolTable|70 1|"
          "0 VPORT|5 29|330 8|100 AcDbSymbolTableRecord|100 AcDbViewportTableRecord|"
          "2 *Active|70 0|10 0.0|20 0.0|11 1.0|21 1.0|12 60.0|22 50.0|40 100.0|41 1.5|"));
    // The same without handles (R12): the one written again is known by all its groups.
    std::string viewportsR12 = R12({});
    const std::string ltypes = G("0 TABLE|2 LTYPE|");
    const std::string activeR12 = G("0 VPORT|2 *ACTIVE|70 0|10 0.0|20 0.0|11 0.5|21 1.0|");
    // Ahead of LTYPE: a VPORT table with two differing *ACTIVE entries, then a second table
    // repeating the first entry's groups exactly.
    viewportsR12.insert(viewportsR12.find(ltypes),
                        G("0 TABLE|2 VPORT|70 2|") + activeR12 +
                            G("0 VPORT|2 *ACTIVE|70 0|10 0.5|20 0.0|11 1.0|21 1.0|0 ENDTAB|"
                              "0 TABLE|2 VPORT|70 1|") +
                            activeR12 + G("0 ENDTAB|"));
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> notes;
        std::vector<std::string> kept;  // groups the save holds (of the entries read last)
    };
    const Case cases[] = {
        {"TwoEmptyLayerTables",
         G("0 SECTION|2 HEADER|9 $ACADVER|1 AC1015|0 ENDSEC|0 SECTION|2 TABLES|"
           "0 TABLE|2 LAYER|0 ENDTAB|0 TABLE|2 LAYER|0 ENDTAB|"
           "0 TABLE|2 BLOCK_RECORD|0 BLOCK_RECORD|5 1F|2 *Model_Space|0 ENDTAB|0 ENDSEC|0 EOF"),
         {"in.dxf:21: table LAYER appears 2 times; its entries are read into one table and "
          "saved once"},
         {}},
        {"StylesTwice",
         R2018({.styles = secondStyles}),
         {"in.dxf:249: STYLE entry STANDARD is defined more than once; its last entry is kept "
          "and saved",
          "in.dxf:237: table STYLE appears 2 times; its entries are read into one table and "
          "saved once"},
         {"41 0.8", "2 JIS"}},
        {"LayersTwice",
         R2018({.layers = secondLayers}),
         {"in.dxf:225: layer 0 and 1 other are defined more than once; the last entry of each is "
          "kept and saved",
          "in.dxf:213: table LAYER appears 2 times; its entries are read into one table and saved "
          "once"},
         {"2 lot", "62 5"}},
        {"TiledViewportsAndOneAgain",
         viewports,
         {"in.dxf:123: VPORT entry *Active is defined more than once; its last entry is kept and "
          "saved",
          "in.dxf:111: table VPORT appears 2 times; its entries are read into one table and saved "
          "once"},
         {"12 60.0", "12 80.0"}},
        {"TiledViewportsWithoutHandlesAndOneAgain",
         viewportsR12,
         {"in.dxf:65: VPORT entry *ACTIVE is defined more than once; its last entry is kept and "
          "saved",
          "in.dxf:59: table VPORT appears 2 times; its entries are read into one table and saved "
          "once"},
         {"11 0.5", "10 0.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfNotes notes;
        // Notes record what ReadDxf merged. The save of that drawing is read again and must give
        // no notes and the same bytes.
        const std::string once = WriteDxf(ReadDxf(c.input, "in.dxf", &notes));
        EXPECT_EQ(notes, c.notes);
        DxfNotes again;
        const std::string twice = WriteDxf(ReadDxf(once, "once.dxf", &again));
        EXPECT_EQ(twice, once);
        // The streamed message is built only when the check fails, so front() is read only when
        // again holds something.
        EXPECT_TRUE(again.empty()) << again.front();
        // Every table and every entry key must occur once in the save.
        for (const auto& [what, n] : TablesAndEntries(once)) EXPECT_EQ(n, 1) << what;
        const std::vector<Pair> groups = Groups(once);
        for (const std::string& kept : c.kept) {
            // Lexing "41 0.8" through G gives {41, "0.8"}, lexed the same way as the save.
            const Pair pair = Groups(G(kept)).front();
            EXPECT_NE(std::find(groups.begin(), groups.end(), pair), groups.end()) << kept;
        }
        std::string output;
        EXPECT_EQ(Validate(once, c.name, output), 0) << output;
    }
}

TEST(DxfVersions, ANewDrawingIsR2018AndAConversionListsWhatTheTargetCannotHold) {
    // A drawing built without reading a file: one LINE with id 1 and nextId past it.
    Drawing fresh;
    Entity line;
    line.id = 1;
    line.data = LineData{{0, 0, 0}, {1, 1, 0}};
    fresh.entities.push_back(line);
    fresh.nextId = 2;
    // This save pads codes and ends lines with "\r\n".
    EXPECT_NE(WriteDxf(fresh).find("$ACADVER\r\n  1\r\nAC1032\r\n"), std::string::npos);

    // An LWPOLYLINE with true colour 420, a LEADER, and an MTEXT whose text has a character
    // outside code page 1252.
    const std::string input = R2018(
        {.entities = G("0 LWPOLYLINE|5 100|330 1F|100 AcDbEntity|8 0|420 255|100 AcDbPolyline|"
                       "90 2|70 0|10 0.0|20 0.0|10 1.0|20 1.0|"
                       "0 LEADER|5 101|330 1F|100 AcDbEntity|8 0|100 AcDbLeader|3 Standard|71 1|"
                       "76 2|10 0.0|20 0.0|30 0.0|10 5.0|20 5.0|30 0.0|"
                       "0 MTEXT|5 102|330 1F|100 AcDbEntity|8 0|100 AcDbMText|10 1.0|20 2.0|"
                       "30 0.0|40 2.5|1 東|")});
    const Drawing d = ReadDxf(input, "in.dxf");
    struct Case {
        DxfVersion version;
        DxfNotes dropped;
    };
    // R2013 holds everything. R2000 lacks the 420 group. R12 lacks MTEXT, CLASSES, OBJECTS, the
    // table entries kept as read, and some groups.
    const Case cases[] = {
        {DxfVersion::R2013, {}},
        {DxfVersion::R2000,
         {"true colour and transparency groups (420/430/440): 1 not written in AC1015"}},
        {DxfVersion::R12,
         {"LEADER group 3: 1 not written in AC1009",
          "LWPOLYLINE group 420: 1 not written in AC1009",
          "MTEXT entities: 1 not written in AC1009", "section CLASSES: 1 not written in AC1009",
          "section OBJECTS: 1 not written in AC1009",
          "table entries of APPID as read: 1 not written in AC1009",
          "table entries of BLOCK_RECORD as read: 2 not written in AC1009",
          "table entries of DIMSTYLE as read: 1 not written in AC1009",
          "table entries of LTYPE as read: 3 not written in AC1009",
          "table entries of STYLE as read: 1 not written in AC1009",
          "table entries of VPORT as read: 1 not written in AC1009"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(AcadVerOf(c.version)));
        DxfNotes dropped;
        const std::string out = WriteDxf(d, c.version, &dropped);
        EXPECT_EQ(dropped, c.dropped);
        EXPECT_NE(out.find(std::string(AcadVerOf(c.version))), std::string::npos);
        // LWPOLYLINE and LEADER are written for every target but R12.
        const bool modern = c.version != DxfVersion::R12;
        EXPECT_EQ(out.find("\nLWPOLYLINE\n") != std::string::npos, modern);
        EXPECT_EQ(out.find("\nLEADER\n") != std::string::npos, modern);
        // The MTEXT's text in UTF-8 from R2007 on, in the declared code page (with an escape
        // for what it lacks) before.
        if (modern) {
            // The comparison places R2013 at or after R2007, expecting UTF-8, and R2000 before it,
            // expecting the escape.
            EXPECT_NE(out.find(c.version >= DxfVersion::R2007 ? "東" : "\\U+6771"),
                      std::string::npos);
        }
        std::string output;
        // Each target gets its own validator file name.
        EXPECT_EQ(Validate(out, "to" + std::string(AcadVerOf(c.version)), output), 0) << output;
    }
}

// The value groups of a variable of a saved file's HEADER; nullopt when the header lacks it.
std::optional<std::vector<Pair>> HeaderValue(const std::vector<Pair>& groups,
                                             const std::string& name) {
    // Scans from the first group to the first ENDSEC, so only the first section is searched. A
    // variable's values run to the next 9 or 0 group; a variable with none gives an empty vector,
    // not nullopt.
    for (std::size_t i = 0; i < groups.size() && groups[i] != Pair{0, "ENDSEC"}; ++i) {
        if (groups[i] != Pair{9, name}) continue;
        std::vector<Pair> values;
        for (std::size_t k = i + 1; k < groups.size() && groups[k].code != 9 && groups[k].code != 0;
             ++k)
            values.push_back(groups[k]);
        return values;
    }
    return std::nullopt;
}

// Searches the file image that ReadDxf attached (d.file must be set) for an entry of the named
// table. Both names are matched exactly, case included.
bool Declares(const Drawing& d, const std::string& table, const std::string& entry) {
    for (const DxfFileImage::Table& t : d.file->tables)
        for (const DxfFileImage::Entry& e : t.entries)
            if (t.name == table && e.name == entry) return true;
    return false;
}

// A conversion writes the drawing from the model and its header with it: every variable of the
// file read that the target has a place for goes over as read, those it lacks are listed, and
// what a carried variable names (a text style, a linetype, a dimension style) is declared in
// the target's tables.
TEST(DxfVersions, AConversionKeepsEveryHeaderVariableTheTargetHasAPlaceFor) {
    // An R2018 drawing adding style JIS. Its $LTSCALE is replaced by a run of variables, some of
    // which R12 has a place for and some not.
    std::string modern =
        R2018({.styles = G("0 STYLE|5 60|330 3|100 AcDbSymbolTableRecord|"
                           "100 AcDbTextStyleTableRecord|2 JIS|70 0|40 0.0|41 0.8|50 0.0|71 0|"
                           "42 2.5|3 romans.shx|4 bigfont.shx|")});
    const std::string ltscale = G("9 $LTSCALE|40 1.0|");
    // $TILEMODE 0 opens paper space. $DIMSTYLE names ISO-25, which no table of the file declares,
    // so the conversion must add it.
    modern.replace(modern.find(ltscale), ltscale.size(),
                   G("9 $ACADMAINTVER|90 4|9 $INSBASE|10 5.0|20 6.0|30 0.0|"
                     "9 $LIMMIN|10 -10.0|20 -20.0|9 $LIMMAX|10 297.0|20 420.0|9 $LTSCALE|40 2.5|"
                     "9 $TEXTSIZE|40 3.5|9 $TEXTSTYLE|7 JIS|9 $CELTSCALE|40 0.5|"
                     "9 $DIMSTYLE|2 ISO-25|9 $DIMLDRBLK|1 _DOT|9 $TILEMODE|70 0|"
                     "9 $PLIMMIN|10 0.0|20 0.0|9 $PLIMMAX|10 210.0|20 297.0|9 $UCSNAME|2 SITE|"));
    // An R12 drawing with linetype DASHED, which $CELTYPE below names.
    std::string old =
        R12({.ltypes = G("0 LTYPE|2 DASHED|70 0|3 Dashed|72 65|73 2|40 0.75|49 0.5|49 -0.25|")});
    const std::string clayer = G("9 $CLAYER|8 0|");
    // $HANDLING and $HANDSEED must be absent from the R2000 output, yet the expected note lists
    // only $ATTDIA and $OSMODE.
    old.replace(old.find(clayer), clayer.size(),
                G("9 $CLAYER|8 0|9 $ATTDIA|70 1|9 $OSMODE|70 37|9 $HANDLING|70 1|9 $HANDSEED|5 2A|"
                  "9 $LIMMAX|10 1000.0|20 800.0|9 $CELTYPE|6 DASHED|"));
    struct Case {
        const char* name;
        // Refers to modern or old, which outlive cases.
        const std::string& input;
        DxfVersion version;
        std::vector<std::pair<std::string, std::vector<Pair>>> kept;
        std::vector<std::string> absent;
        std::string note;
        std::vector<std::pair<std::string, std::string>> declared;  // table, entry
    };
    const Case cases[] = {
        {"R2018 to R12",
         modern,
         DxfVersion::R12,
         {{"$INSBASE", {{10, "5.0"}, {20, "6.0"}, {30, "0.0"}}},
          {"$LIMMIN", {{10, "-10.0"}, {20, "-20.0"}}},
          {"$LIMMAX", {{10, "297.0"}, {20, "420.0"}}},
          {"$PLIMMIN", {{10, "0.0"}, {20, "0.0"}}},
          {"$PLIMMAX", {{10, "210.0"}, {20, "297.0"}}},
          {"$LTSCALE", {{40, "2.5"}}},
          {"$TEXTSIZE", {{40, "3.5"}}},
          {"$TEXTSTYLE", {{7, "JIS"}}},
          {"$DIMSTYLE", {{2, "ISO-25"}}},
          // No paper space is written from the model: the file opens on model space.
          {"$TILEMODE", {{70, "1"}}}},
         // The UCS table goes out empty; handles are not written in R12.
         {"$ACADMAINTVER", "$CELTSCALE", "$DIMLDRBLK", "$UCSNAME", "$HANDSEED"},
         "header variables $ACADMAINTVER, $CELTSCALE, $DIMLDRBLK, $UCSNAME: 4 not written in "
         "AC1009",
         {{"STYLE", "JIS"}, {"DIMSTYLE", "ISO-25"}}},
        {"R12 to R2000",
         old,
         DxfVersion::R2000,
         {{"$LIMMAX", {{10, "1000.0"}, {20, "800.0"}}}, {"$CELTYPE", {{6, "DASHED"}}}},
         {"$ATTDIA", "$OSMODE", "$HANDLING"},
         "header variables $ATTDIA, $OSMODE: 2 not written in AC1015",
         {{"LTYPE", "DASHED"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfNotes dropped;
        // The source version is the one read; the target is the case's.
        const std::string out = WriteDxf(ReadDxf(c.input, "in.dxf"), c.version, &dropped);
        const std::vector<Pair> groups = Groups(out);
        for (const auto& [name, values] : c.kept)
            EXPECT_EQ(HeaderValue(groups, name), values) << name;
        for (const std::string& name : c.absent)
            EXPECT_FALSE(HeaderValue(groups, name).has_value()) << name;
        // Exactly one note names header variables, whatever else is dropped.
        EXPECT_EQ(std::count_if(
                      dropped.begin(), dropped.end(),
                      [](const std::string& line) { return line.starts_with("header variable"); }),
                  1);
        EXPECT_NE(std::find(dropped.begin(), dropped.end(), c.note), dropped.end())
            << ::testing::PrintToString(dropped);
        // The save is read back to check that its tables declare what the carried variables name.
        const Drawing back = ReadDxf(out, "out.dxf");
        for (const auto& [table, entry] : c.declared)
            EXPECT_TRUE(Declares(back, table, entry)) << table << " " << entry;
        std::string output;
        EXPECT_EQ(Validate(out, "header-" + std::string(AcadVerOf(c.version)), output), 0)
            << output;
    }
}

}  // namespace
}  // namespace tarsel::minicad
