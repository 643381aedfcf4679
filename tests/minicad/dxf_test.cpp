// Reading hand-written DXF files of each generation, and saving drawings that read back
// unchanged and pass the strict outside check.
#include "minicad/dxf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>

#include "automation_fixture.h"
#include "platform/codepage.h"

namespace tarsel::minicad {
namespace {

namespace fs = std::filesystem;
using cadlink::Variant;

using geometry::kPi;

using testing::Fixture;

// Returns the entity's payload as T by way of DataIf, and throws a runtime_error naming the entity
// id when the payload holds another type, so a test that expects the wrong kind fails with a
// message rather than dereferencing null.
template <class T>
const T& As(const Entity& e) {
    const T* p = DataIf<T>(e.data);
    if (!p) throw std::runtime_error("entity " + std::to_string(e.id) + " has another type");
    return *p;
}

// Linear search that compares names byte for byte, so "wall" does not find "Wall" here even though
// the writer folds ASCII case. The pointer points into d.layers and is null when no layer matches.
const Layer* FindLayer(const Drawing& d, const std::string& name) {
    for (const Layer& l : d.layers)
        if (l.name == name) return &l;
    return nullptr;
}

bool HasApp(const Drawing& d, const std::string& name) {
    return std::find(d.appIds.begin(), d.appIds.end(), name) != d.appIds.end();
}

// Matches a substring of any note, so a test can check a "file:line: words" prefix without
// spelling out the whole note.
bool NoteMentions(const DxfNotes& notes, const std::string& what) {
    return std::any_of(notes.begin(), notes.end(),
                       [&](const std::string& n) { return n.find(what) != std::string::npos; });
}

// The notes are collected so that the last check can demand that the reader passed over nothing in
// the fixture.
TEST(DxfRead, R12WithShiftJisCodePageEscapesBlocksAndXdata) {
    DxfNotes notes;
    const Drawing d = ReadDxf(Fixture("r12_survey.dxf"), "r12_survey.dxf", &notes);

    ASSERT_NE(FindLayer(d, "外周"), nullptr);
    EXPECT_EQ(FindLayer(d, "外周")->color, 1);
    ASSERT_NE(FindLayer(d, "H_TEXT"), nullptr);
    EXPECT_EQ(FindLayer(d, "H_TEXT")->color, -3);  // a layer that is off keeps its sign
    EXPECT_TRUE(HasApp(d, "LT_TARSEL"));
    EXPECT_EQ(d.variables.clayer, "外周");
    EXPECT_EQ(d.variables.angbase, 90.0);
    EXPECT_EQ(d.variables.angdir, 1);
    EXPECT_EQ(d.variables.dimasz, 400.0);
    EXPECT_EQ(d.variables.dimscale, 2.0);

    // Only the user block MARK is listed in d.blocks.
    ASSERT_EQ(d.blocks.size(), 1u);
    const Block& mark = d.blocks[0];
    EXPECT_EQ(mark.name, "MARK");
    EXPECT_EQ(mark.base, (Point3{1, 2, 0}));
    ASSERT_EQ(mark.entities.size(), 2u);
    EXPECT_EQ(As<CircleData>(mark.entities[0]).radius, 0.5);

    // Model space keeps the file's order; the 3D polyline and the SOLID, which minicad does
    // not draw, are kept as read after them; the paper-space line is kept with the file.
    ASSERT_EQ(d.entities.size(), 9u);
    // Model-space entities are checked by index, so the reader must keep the file's order for the
    // assertions below to line up.
    const auto& line = As<LineData>(d.entities[0]);
    EXPECT_EQ(d.entities[0].layer, "外周");
    EXPECT_EQ(line.end, (Point3{10000, 0, 0}));

    const auto& outline = As<PolylineData>(d.entities[1]);
    EXPECT_TRUE(outline.closed);
    ASSERT_EQ(outline.vertices.size(), 3u);
    // The bulge is compared exactly, so its decimal digits must parse to the same double. Under
    // the DXF bulge rule, a bulge of tan(π/8) makes the segment from this vertex a quarter-circle
    // arc.
    EXPECT_EQ(outline.vertices[1].bulge, 0.4142135623730951);
    EXPECT_EQ(outline.vertices[2].x, 10000.0);
    EXPECT_EQ(outline.vertices[2].y, 8000.0);

    EXPECT_EQ(As<TextData>(d.entities[2]).text, "求積表 面積");  // \U+ escapes and Shift-JIS bytes

    const Entity& number = d.entities[3];
    const auto& tag = As<TextData>(number);
    EXPECT_EQ(tag.text, "1");
    EXPECT_EQ(tag.alignment, TextAlignment::MiddleCenter);
    EXPECT_EQ(tag.alignmentPoint, (Point3{2500, 3000, 0}));
    // Entity angles in the model are radians, while DXF group 50 holds degrees. EXPECT_DOUBLE_EQ
    // allows for the rounding of that conversion. Header variables such as angbase stay as written
    // (90.0 above).
    EXPECT_DOUBLE_EQ(tag.rotation, kPi / 6);
    ASSERT_EQ(number.xdata.size(), 1u);
    EXPECT_EQ(number.xdata[0].application, "LT_TARSEL");
    ASSERT_EQ(number.xdata[0].items.size(), 1u);
    EXPECT_EQ(number.xdata[0].items[0].code, 1010);
    // The x, y and z groups of the xdata point are joined into one item: code 1010 with a
    // three-double array value.
    EXPECT_EQ(number.xdata[0].items[0].value, Variant::DoubleArray({3000, 4000, 5000}));

    const auto& insert = As<InsertData>(d.entities[4]);
    EXPECT_EQ(insert.block, "MARK");
    EXPECT_EQ(insert.scaleX, 2.0);
    EXPECT_DOUBLE_EQ(insert.rotation, kPi / 4);
    const auto& arc = As<ArcData>(d.entities[5]);
    EXPECT_EQ(arc.startAngle, 0.0);
    EXPECT_DOUBLE_EQ(arc.endAngle, kPi / 2);
    EXPECT_EQ(As<CircleData>(d.entities[6]).center, (Point3{3, 4, 0}));
    EXPECT_EQ(As<OtherEntityData>(d.entities[7]).type, "POLYLINE");
    EXPECT_EQ(As<OtherEntityData>(d.entities[8]).type, "SOLID");
    ASSERT_NE(d.file, nullptr);
    EXPECT_EQ(d.file->paperEntities.size(), 1u);

    // Ids in file order, the block's entities first; paper space takes none.
    EXPECT_EQ(mark.entities[0].id, 1);
    EXPECT_EQ(mark.entities[1].id, 2);
    // MARK's two entities take ids 1 and 2, so the nine model entities take 3 to 11. nextId is
    // then 12, one past the last id, and the paper-space line takes no id.
    for (std::size_t i = 0; i < d.entities.size(); ++i)
        EXPECT_EQ(d.entities[i].id, 3 + std::int64_t(i));
    EXPECT_EQ(d.nextId, 12);

    EXPECT_TRUE(notes.empty()) << "nothing is passed over: " << ::testing::PrintToString(notes);
}

TEST(DxfRead, R2000WithHandlesLightweightPolylineAndLayoutBlocks) {
    DxfNotes notes;
    const Drawing d = ReadDxf(Fixture("r2000_parcel.dxf"), "r2000_parcel.dxf", &notes);

    // The layout blocks of an R2000 file are left out of d.blocks, which leaves only PIN.
    ASSERT_EQ(d.blocks.size(), 1u) << "the layout blocks are not user blocks";
    EXPECT_EQ(d.blocks[0].name, "PIN");
    EXPECT_EQ(d.variables.clayer, "PARCEL");
    EXPECT_EQ(d.variables.dimldrblk, "_DOT");
    EXPECT_TRUE(HasApp(d, "SURVEY"));

    ASSERT_EQ(d.entities.size(), 4u);
    const auto& parcel = As<PolylineData>(d.entities[0]);
    EXPECT_TRUE(parcel.closed);
    ASSERT_EQ(parcel.vertices.size(), 4u);
    // A negative bulge is a clockwise arc under the DXF rule, so the reader must keep the sign.
    EXPECT_EQ(parcel.vertices[1].bulge, -0.25);
    EXPECT_EQ(parcel.vertices[3].bulge, 1.0);
    EXPECT_EQ(parcel.vertices[2].y, 9000.0);

    // Every xdata value shape a reader of GetXdata expects.
    ASSERT_EQ(d.entities[0].xdata.size(), 1u);
    const auto& items = d.entities[0].xdata[0].items;
    // Items are compared index by index, so the reader must keep xdata order, braces included.
    // 1070 must come back as int16, 1071 as int32, 1040 to 1042 as doubles, 1011 as a point array,
    // and 1005 as a hexadecimal string.
    const std::vector<std::pair<int, Variant>> expected = {
        {1000, Variant("筆 12-3")},
        {1002, Variant("{")},
        {1070, Variant(std::int16_t{17})},
        {1071, Variant(std::int32_t{123456})},
        {1040, Variant(1.5)},
        {1041, Variant(2.5)},
        {1042, Variant(0.5)},
        {1011, Variant::DoubleArray({1, 2, 3})},
        {1005, Variant("3F")},
        {1002, Variant("}")},
    };
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].code, expected[i].first);
        // Describe prints the read Variant, so a mismatch shows the type the reader produced as
        // well as the value.
        EXPECT_EQ(items[i].value, expected[i].second) << cadlink::Describe(items[i].value);
    }

    const auto& text = As<TextData>(d.entities[1]);
    EXPECT_EQ(text.alignment, TextAlignment::BottomRight);  // 73 after the second subclass marker
    EXPECT_EQ(text.alignmentPoint, (Point3{6100, 4400, 0}));
    EXPECT_EQ(text.insertion, (Point3{6000, 4500, 0}));
    EXPECT_DOUBLE_EQ(text.rotation, kPi / 2);
    EXPECT_EQ(As<InsertData>(d.entities[2]).block, "PIN");

    EXPECT_EQ(As<OtherEntityData>(d.entities[3]).type, "MTEXT");
    ASSERT_NE(d.file, nullptr);
    EXPECT_EQ(d.file->paperEntities.size(), 1u) << "the other is in the paper-space block";
    EXPECT_TRUE(notes.empty()) << ::testing::PrintToString(notes);
}

// No notes are collected here. The test checks only that the UTF-8 names and texts decode, and how
// the leaders' arrow sizes come out.
TEST(DxfRead, R2018IsUtf8AndLeadersTakeTheirArrowSize) {
    const Drawing d = ReadDxf(Fixture("r2018_utf8.dxf"), "r2018_utf8.dxf");
    ASSERT_NE(FindLayer(d, "文字"), nullptr);
    EXPECT_EQ(FindLayer(d, "文字")->color, 5);
    ASSERT_EQ(d.entities.size(), 3u);
    // Trailing blanks are data (the table's final area carries them).
    EXPECT_EQ(As<TextData>(d.entities[0]).text, "求積表 求 ^6.00  ");

    const auto& leader = As<LeaderData>(d.entities[1]);
    ASSERT_EQ(leader.vertices.size(), 3u);
    EXPECT_EQ(leader.vertices[1], (Point3{900, 700, 0}));
    EXPECT_TRUE(leader.arrowhead);
    EXPECT_EQ(leader.arrowSize, 400.0) << "its own DIMASZ 4 times the drawing's DIMSCALE 100";
    EXPECT_TRUE(d.entities[1].xdata.empty()) << "the dimension override is not user data";

    // The second leader has no arrowhead, and its arrow size is still read and compared.
    const auto& plain = As<LeaderData>(d.entities[2]);
    EXPECT_FALSE(plain.arrowhead);
    EXPECT_EQ(plain.arrowSize, 250.0);
}

TEST(DxfRead, PaletteFragmentWithoutCodePageReadsAsTheCodePageItsBytesShow) {
    // The second argument differs from the fixture's file name. It is only the name the reader
    // uses in its notes.
    const Drawing d = ReadDxf(Fixture("fragment_tarsel_7.dxf"), "TARSEL_1.dxf");
    ASSERT_EQ(d.entities.size(), 1u);
    const Entity& e = d.entities[0];
    // The palette writes the fragment in the ANSI code page of the desktop it runs on and
    // declares none; its Shift-JIS double-byte characters say which one that was.
    const std::string layer = "番号";
    EXPECT_EQ(e.layer, layer);
    EXPECT_NE(FindLayer(d, layer), nullptr) << "a layer used but not declared is created";
    EXPECT_TRUE(HasApp(d, "LT_TARSEL"));
    const auto& t = As<TextData>(e);
    EXPECT_EQ(t.text, "7");
    EXPECT_EQ(t.alignment, TextAlignment::MiddleCenter);
    // The alignment point has fractional coordinates, so the exact comparison shows the reader
    // kept every digit.
    EXPECT_EQ(t.alignmentPoint, (Point3{2500.5, 3000.25, 0}));
    EXPECT_EQ(t.height, 400.0);
    ASSERT_EQ(e.xdata.size(), 1u);
    EXPECT_EQ(e.xdata[0].items[0].value, Variant::DoubleArray({3000, 4000, 5000}));
}

TEST(DxfRead, UndecodableTextThatIsUtf8IsTakenAsUtf8WithANote) {
    // "面積" in UTF-8 is not valid Shift-JIS; an exporter that declares the Japanese code page
    // and writes UTF-8 anyway still reads, and the user is told.
    const std::string file =
        "0\nSECTION\n2\nHEADER\n9\n$DWGCODEPAGE\n3\nANSI_932\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\n面積\n0\nLEADER\n10\n1\n20\n2\n0\nENDSEC\n0\nEOF\n";
    DxfNotes notes;
    const Drawing d = ReadDxf(file, "mixed.dxf", &notes);
    ASSERT_EQ(d.entities.size(), 2u);
    EXPECT_EQ(As<TextData>(d.entities[0]).text, "面積");
    EXPECT_TRUE(NoteMentions(notes, "mixed.dxf:18: texts in UTF-8"))
        << ::testing::PrintToString(notes);
    EXPECT_EQ(As<OtherEntityData>(d.entities[1]).type, "LEADER")
        << "a leader of one vertex is kept as read, not drawn";
}

TEST(DxfRead, TextAlignmentFromGroups72And73) {
    struct Case {
        int h, v;
        TextAlignment expected;
    };
    // Each case pairs a group 72 value and a group 73 value with the alignment expected from them.
    // The last case gives 72 = 4 with 73 = 2 and still expects Middle, the same result as 72 = 4
    // with 73 = 0.
    const Case cases[] = {
        {0, 0, TextAlignment::Left},         {1, 0, TextAlignment::Center},
        {2, 0, TextAlignment::Right},        {3, 0, TextAlignment::Aligned},
        {4, 0, TextAlignment::Middle},       {5, 0, TextAlignment::Fit},
        {0, 3, TextAlignment::TopLeft},      {1, 3, TextAlignment::TopCenter},
        {2, 3, TextAlignment::TopRight},     {0, 2, TextAlignment::MiddleLeft},
        {1, 2, TextAlignment::MiddleCenter}, {2, 2, TextAlignment::MiddleRight},
        {0, 1, TextAlignment::BottomLeft},   {1, 1, TextAlignment::BottomCenter},
        {2, 1, TextAlignment::BottomRight},  {4, 2, TextAlignment::Middle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + "/" + std::to_string(c.v));
        // A TEXT with insertion point (1,2), alignment point (5,6) and the two alignment groups
        // taken from the case.
        const std::string file =
            "0\nSECTION\n2\nENTITIES\n0\nTEXT\n10\n1\n20\n2\n11\n5\n21\n6\n1\nx\n72\n" +
            std::to_string(c.h) + "\n73\n" + std::to_string(c.v) + "\n0\nENDSEC\n0\nEOF\n";
        Drawing d = ReadDxf(file, "t.dxf");
        ASSERT_EQ(d.entities.size(), 1u);
        EXPECT_EQ(As<TextData>(d.entities[0]).alignment, c.expected);
        // ...and the writer, writing from the model, gives the same groups back.
        d.file.reset();
        for (DxfVersion v : {DxfVersion::R12, DxfVersion::R2000}) {
            const Drawing again = ReadDxf(WriteDxf(d, v), "again.dxf");
            EXPECT_EQ(As<TextData>(again.entities[0]).alignment, c.expected);
            // A Left text reads back with its alignment point at the origin, not at (5,6). Every
            // other alignment keeps (5,6).
            const Point3 expectedPoint =
                c.expected == TextAlignment::Left ? Point3{} : Point3{5, 6, 0};
            EXPECT_EQ(As<TextData>(again.entities[0]).alignmentPoint, expectedPoint);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Writing

Entity Make(std::int64_t id, std::string layer, EntityData data,
            std::vector<XdataGroup> xdata = {}) {
    // Fields not set here keep their defaults.
    Entity e;
    e.id = id;
    e.layer = std::move(layer);
    e.data = std::move(data);
    e.xdata = std::move(xdata);
    return e;
}

// A drawing with every record kind, the values that bite when printed (thirds, tiny and huge
// magnitudes, negative zero), and strings that could break a file: line ends, carets,
// backslashes that look like escapes, Japanese, a character beyond the BMP, trailing blanks.
Drawing RichDrawing() {
    Drawing d;
    // Each layer carries a name, a colour number and a linetype, and the round trip compares all
    // three.
    d.layers.push_back(Layer{"H_TEXT", 3, "Continuous"});
    d.layers.push_back(Layer{"外周", 1, "DASHED"});
    d.layers.push_back(Layer{"H_SIDE", 5, "Continuous"});
    d.appIds.push_back("LT_TARSEL");
    d.variables.clayer = "外周";
    d.variables.angbase = 90;
    d.variables.angdir = 1;
    d.variables.aunits = 3;
    d.variables.snapmode = 1;
    d.variables.dimasz = 200;
    d.variables.dimscale = 2;
    d.variables.dimldrblk = "_DOT";

    // The block's base is (10,20,0) and its two entities take ids 1 and 2, ahead of the model
    // entities.
    Block table{"Tarsel_1", {10, 20, 0}, {}};
    table.entities.push_back(Make(1, "H_TEXT", LineData{{0, 0, 0}, {15000, 0, 0}}));
    TextData header{"面積", {750, -400, 0}, {750, -400, 0}, 400, 0, TextAlignment::MiddleCenter};
    table.entities.push_back(Make(2, "H_TEXT", header));
    d.blocks.push_back(table);

    // -0.0, 1/3, 1e-300, 1e300 and a value with more digits than a double holds must each print so
    // that they parse back to the same double. The sign of the zero is checked separately in
    // ExpectSameEntity.
    d.entities.push_back(
        Make(3, "外周", LineData{{0.1, 1.0 / 3, -0.0}, {1e-300, 1e300, 123456789.123456789}}));
    d.entities.push_back(Make(4, "0", CircleData{{kPi, -kPi, 0}, 2.0 / 3}));
    d.entities.push_back(Make(5, "0", ArcData{{1, 2, 0}, 5, 0.1, kPi * 1.75}));
    PolylineData outline;
    outline.closed = true;
    outline.vertices = {
        {0, 0, 0}, {12000.005, 0, -0.4142135623730951}, {12000, 9000, 0}, {0, 9000, 1}};
    d.entities.push_back(Make(6, "外周", outline));
    PolylineData open;
    open.vertices = {{1, 1, 0}, {2, 3, 0}};
    // The open polyline is given an elevation, which ExpectSameEntity compares.
    open.elevation = 7.5;
    d.entities.push_back(Make(7, "0", open));

    // A negative rotation, -π/2, which must survive the radian to degree to radian round trip
    // exactly.
    TextData number{"12",     {2500.5, 3000.25, 0},       {2500.5, 3000.25, 0}, 400,
                    -kPi / 2, TextAlignment::MiddleCenter};
    XdataGroup tag{"LT_TARSEL", {{1010, Variant::DoubleArray({3000.1, 4000.2, 5000.3})}}};
    d.entities.push_back(Make(8, "H_TEXT", number, {tag}));

    // The text holds control characters (LF, CR), a caret, a backslash sequence shaped like a
    // Unicode escape, characters outside the code page, and trailing blanks. Each must come back
    // unchanged, and no raw control byte may reach the file.
    TextData hostile{"line1\nline2\r^caret \\U+0041 \\M+18140 C:\\path 😀 面積 6.00  ",
                     {1, 2, 3},
                     {},
                     2.5,
                     0.5,
                     TextAlignment::Left,
                     "Standard"};
    // The application SURVEY is not in d.appIds. The writer must still declare it because an
    // entity's xdata uses it. 1070 and 1071 sit at the ends of their integer ranges, and 1041
    // holds a tiny value.
    XdataGroup every{"SURVEY",
                     {{1000, Variant("地番 12-3\n^J")},
                      {1002, Variant("{")},
                      {1070, Variant(std::int16_t{-32768})},
                      {1071, Variant(std::int32_t{2147483647})},
                      {1040, Variant(0.1)},
                      {1041, Variant(1e-7)},
                      {1042, Variant(3.0)},
                      {1011, Variant::DoubleArray({1, 2, 3})},
                      {1012, Variant::DoubleArray({0, 0, 1})},
                      {1013, Variant::DoubleArray({4, 5, 6})},
                      {1003, Variant("外周")},
                      {1005, Variant("2F")},
                      {1002, Variant("}")}}};
    d.entities.push_back(Make(9, "0", hostile, {every}));
    d.entities.push_back(
        Make(10, "H_SIDE", InsertData{"Tarsel_1", {100, 200, 0}, 1, 1, 1, kPi / 3}));
    // A Fit text has two points and a style of its own, which tests the writer's second point and
    // its STYLE table entry.
    TextData fit{"fit", {0, 0, 0}, {10, 0, 0}, 1, 0, TextAlignment::Fit, "RomanS"};
    d.entities.push_back(Make(11, "0", fit));
    // One past the largest id, 11, which the round trip expects back.
    d.nextId = 12;
    return d;
}

// Compares the layer, xdata and payload of two entities. Ids are not compared. An ASSERT failure
// inside returns only from this helper or its lambda, so the callers go on to the next entity.
void ExpectSameEntity(const Entity& a, const Entity& b) {
    SCOPED_TRACE("entity " + std::to_string(a.id));
    EXPECT_EQ(a.layer, b.layer);
    ASSERT_EQ(a.xdata.size(), b.xdata.size());
    for (std::size_t g = 0; g < a.xdata.size(); ++g) {
        EXPECT_EQ(a.xdata[g].application, b.xdata[g].application);
        ASSERT_EQ(a.xdata[g].items.size(), b.xdata[g].items.size());
        for (std::size_t i = 0; i < a.xdata[g].items.size(); ++i) {
            EXPECT_EQ(a.xdata[g].items[i].code, b.xdata[g].items[i].code);
            EXPECT_EQ(a.xdata[g].items[i].value, b.xdata[g].items[i].value)
                << cadlink::Describe(a.xdata[g].items[i].value) << " vs "
                << cadlink::Describe(b.xdata[g].items[i].value);
        }
    }
    // Both payloads must hold the same alternative before DataOf<T> is applied to b. A payload
    // kind with no branch below is compared by this index alone.
    ASSERT_EQ(a.data.index(), b.data.index());
    VisitData(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            const T& y = DataOf<T>(b.data);
            if constexpr (std::is_same_v<T, LineData>) {
                EXPECT_EQ(x.start, y.start);
                EXPECT_EQ(x.end, y.end);
                // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of the zero is compared on
                // its own.
                EXPECT_EQ(std::signbit(x.start.z), std::signbit(y.start.z));
            } else if constexpr (std::is_same_v<T, CircleData>) {
                EXPECT_EQ(x.center, y.center);
                EXPECT_EQ(x.radius, y.radius);
            } else if constexpr (std::is_same_v<T, ArcData>) {
                EXPECT_EQ(x.center, y.center);
                EXPECT_EQ(x.radius, y.radius);
                EXPECT_EQ(x.startAngle, y.startAngle);
                EXPECT_EQ(x.endAngle, y.endAngle);
            } else if constexpr (std::is_same_v<T, PolylineData>) {
                EXPECT_EQ(x.closed, y.closed);
                EXPECT_EQ(x.elevation, y.elevation);
                ASSERT_EQ(x.vertices.size(), y.vertices.size());
                for (std::size_t i = 0; i < x.vertices.size(); ++i) {
                    EXPECT_EQ(x.vertices[i].x, y.vertices[i].x);
                    EXPECT_EQ(x.vertices[i].y, y.vertices[i].y);
                    EXPECT_EQ(x.vertices[i].bulge, y.vertices[i].bulge);
                }
            } else if constexpr (std::is_same_v<T, TextData>) {
                EXPECT_EQ(x.text, y.text);
                EXPECT_EQ(x.insertion, y.insertion);
                EXPECT_EQ(x.alignment, y.alignment);
                // The alignment point of a Left text does not survive a save, since it reads back
                // as the origin, so it is compared only for other alignments.
                if (x.alignment != TextAlignment::Left) {
                    EXPECT_EQ(x.alignmentPoint, y.alignmentPoint);
                }
                EXPECT_EQ(x.height, y.height);
                EXPECT_EQ(x.rotation, y.rotation);
                EXPECT_EQ(x.style, y.style);
            } else if constexpr (std::is_same_v<T, InsertData>) {
                EXPECT_EQ(x.block, y.block);
                EXPECT_EQ(x.insertion, y.insertion);
                EXPECT_EQ(x.scaleX, y.scaleX);
                EXPECT_EQ(x.scaleY, y.scaleY);
                EXPECT_EQ(x.scaleZ, y.scaleZ);
                EXPECT_EQ(x.rotation, y.rotation);
            } else if constexpr (std::is_same_v<T, LeaderData>) {
                EXPECT_EQ(x.vertices, y.vertices);
                EXPECT_EQ(x.arrowhead, y.arrowhead);
                EXPECT_EQ(x.arrowSize, y.arrowSize);
            }
        },
        a.data);
}

class DxfRoundTrip : public ::testing::TestWithParam<DxfVersion> {};

// The drawing is saved in the parameter version and read back, and every layer, variable, block
// entity and model entity must equal the original.
TEST_P(DxfRoundTrip, EverythingReadsBackExactly) {
    const Drawing original = RichDrawing();
    const std::string text = WriteDxf(original, GetParam());
    const Drawing back = ReadDxf(text, "saved.dxf");

    for (const Layer& l : original.layers) {
        SCOPED_TRACE(l.name);
        const Layer* r = FindLayer(back, l.name);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->color, l.color);
        EXPECT_EQ(r->linetype, l.linetype);
    }
    EXPECT_TRUE(HasApp(back, "LT_TARSEL"));
    // SURVEY appears only in xdata, not in the original's appIds, so this checks that the writer
    // declared it.
    EXPECT_TRUE(HasApp(back, "SURVEY"))
        << "used in xdata, so declared although the record lacks it";
    const Variables& v = back.variables;
    EXPECT_EQ(v.clayer, "外周");
    EXPECT_EQ(v.angbase, 90.0);
    EXPECT_EQ(v.angdir, 1);
    EXPECT_EQ(v.aunits, 3);
    EXPECT_EQ(v.snapmode, 1);
    EXPECT_EQ(v.dimasz, 200.0);
    EXPECT_EQ(v.dimscale, 2.0);
    // R12 has no variable for the leader's arrow block.
    EXPECT_EQ(v.dimldrblk, GetParam() == DxfVersion::R12 ? "" : "_DOT");

    ASSERT_EQ(back.blocks.size(), 1u);
    EXPECT_EQ(back.blocks[0].name, "Tarsel_1");
    EXPECT_EQ(back.blocks[0].base, (Point3{10, 20, 0}));
    ASSERT_EQ(back.blocks[0].entities.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        ExpectSameEntity(original.blocks[0].entities[i], back.blocks[0].entities[i]);

    ASSERT_EQ(back.entities.size(), original.entities.size());
    for (std::size_t i = 0; i < original.entities.size(); ++i)
        ExpectSameEntity(original.entities[i], back.entities[i]);
    // The reader sets nextId from the ids it hands out, so reading back the entities with ids 1 to
    // 11 must give 12 again.
    EXPECT_EQ(back.nextId, 12);
}

TEST_P(DxfRoundTrip, TextsAndNamesInShiftJisWithEscapesOnlyForWhatItLacksBeforeR2007) {
    const std::string text = WriteDxf(RichDrawing(), GetParam());
    // R12 and R2000 count as old. They write in the declared code page, while R2018 writes UTF-8.
    const bool old = GetParam() != DxfVersion::R2018;
    // In old versions the UTF-8 bytes of 面積 must not appear, because that text is written in the
    // code page instead.
    EXPECT_EQ(text.find("面積") == std::string::npos, old);
    // Readers built on dxflib show an escape as it stands: a text goes in the declared code
    // page as far as it holds it, and all in UTF-8 from R2007 on.
    EXPECT_EQ(text.find("\r\n\x96\xCA\x90\xCF\r\n") != std::string::npos, old);
    // Characters the code page holds are never written as \U+ escapes.
    EXPECT_EQ(text.find("\\U+9762\\U+7A4D"), std::string::npos);
    // A character beyond the BMP cannot be written in Shift-JIS, so old versions escape it as two
    // UTF-16 halves.
    EXPECT_EQ(text.find("\\U+D83D\\U+DE00") != std::string::npos, old) << "😀 as a surrogate pair";
    EXPECT_EQ(text.find("\\u+"), std::string::npos) << "upper-case escapes only";
    // Names are compared and checked as they stand by other readers, so they are never
    // escaped: the layer 外周 goes out in Shift-JIS before R2007.
    const std::string shiftJisGaisyu = "\x8A\x4F\x8E\xFC";
    // The writer right-aligns group codes in three columns and ends lines with CR LF, so the layer
    // group reads "  8" followed by the name's Shift-JIS bytes.
    EXPECT_EQ(text.find("\r\n  8\r\n" + shiftJisGaisyu + "\r\n") != std::string::npos, old);
    EXPECT_EQ(text.find("ANSI_932") != std::string::npos, old);
    // Apart from the CR LF line ends, no byte below 0x20 may appear, so the LF and CR inside the
    // hostile text must be written in some other form.
    for (char c : text) {
        if (c != '\r' && c != '\n') {
            ASSERT_GE(static_cast<unsigned char>(c), 0x20) << "a control char leaked";
        }
    }
}

// Each instance is named after AcadVerOf of its version, so a failure shows which version it came
// from.
INSTANTIATE_TEST_SUITE_P(Versions, DxfRoundTrip,
                         ::testing::Values(DxfVersion::R12, DxfVersion::R2000, DxfVersion::R2018),
                         [](const auto& info) { return std::string(AcadVerOf(info.param)); });

// One three-point leader with an arrow size and xdata is written twice: natively for R2000, and as
// a polyline plus an arrowhead for R12.
TEST(DxfWrite, LeadersAreNativeFromR2000AndAPolylineWithArrowheadInR12) {
    Drawing d;
    LeaderData leader;
    leader.vertices = {{0, 0, 0}, {1000, 500, 0}, {1600, 500, 0}};
    leader.arrowSize = 400;
    d.entities.push_back(Make(1, "0", leader, {{"LT_TARSEL", {{1070, Variant(std::int16_t{1})}}}}));
    d.nextId = 2;

    // From R2000 the leader goes out as a LEADER, and ExpectSameEntity finds every field
    // unchanged.
    const Drawing modern = ReadDxf(WriteDxf(d, DxfVersion::R2000), "r2000.dxf");
    ASSERT_EQ(modern.entities.size(), 1u);
    ExpectSameEntity(d.entities[0], modern.entities[0]);

    const std::string r12 = WriteDxf(d, DxfVersion::R12);
    const Drawing old = ReadDxf(r12, "r12.dxf");
    // R12 has no LEADER, so two entities come back. The xdata stays on the polyline.
    ASSERT_EQ(old.entities.size(), 2u);
    const auto& path = As<PolylineData>(old.entities[0]);
    ASSERT_EQ(path.vertices.size(), 3u);
    EXPECT_EQ(path.vertices[1].x, 1000.0);
    EXPECT_FALSE(path.closed);
    EXPECT_EQ(old.entities[0].xdata.size(), 1u);
    EXPECT_EQ(As<OtherEntityData>(old.entities[1]).type, "SOLID") << "the arrowhead";
    // Saved again, the arrowhead stays.
    EXPECT_EQ(WriteDxf(old), r12);
}

// Both ends of the line lie at the ends of the double range. Whatever the writer prints from them
// must still parse, and the far end must read back exactly.
TEST(DxfWrite, ExtentsAtTheEndsOfTheDoubleRangeStillSave) {
    Drawing d;
    const double big = std::numeric_limits<double>::max();
    d.entities.push_back(Make(1, "0", LineData{{-big, -big, 0}, {big, big, 0}}));
    d.nextId = 2;
    for (DxfVersion v : {DxfVersion::R12, DxfVersion::R2000}) {
        const Drawing back = ReadDxf(WriteDxf(d, v), "far.dxf");
        EXPECT_EQ(As<LineData>(back.entities[0]).end, (Point3{big, big, 0}));
    }
}

TEST(DxfWrite, RefusesWhatNoReaderCouldOpen) {
    struct Case {
        const char* name;
        std::function<void(Drawing&)> spoil;
        const char* message;
    };
    // Each case starts from an empty drawing, adds one fault, and gives a fragment that must
    // appear in the DxfError message. Any other exception escapes and fails the test.
    const Case cases[] = {
        {"nan coordinate",
         [](Drawing& d) {
             d.entities.push_back(Make(1, "0", LineData{{std::nan(""), 0, 0}, {}}));
         },
         "entity 1 holds a number that is not finite"},
        {"infinite angle",
         [](Drawing& d) {
             d.entities.push_back(
                 Make(1, "0", ArcData{{}, 1, 0, std::numeric_limits<double>::infinity()}));
         },
         "not finite"},
        {"undefined block",
         [](Drawing& d) {
             d.entities.push_back(Make(4, "0", InsertData{"NOPE", {}}));
         },
         "entity 4 inserts block NOPE"},
        {"xdata point of two",
         [](Drawing& d) {
             // A 1010 item must hold a point array; a string is refused.
             d.entities.push_back(Make(1, "0", LineData{}, {{"APP", {{1010, Variant("text")}}}}));
         },
         "not an array"},
        {"1070 beyond 16 bits",
         [](Drawing& d) {
             // 40000 does not fit in 1070's 16 bits, whose largest value is 32767.
             d.entities.push_back(
                 Make(1, "0", LineData{}, {{"APP", {{1070, Variant(std::int32_t{40000})}}}}));
         },
         "beyond 16 bits"},
        {"leader of one point",
         [](Drawing& d) {
             LeaderData leader;
             leader.vertices = {{1, 1, 0}};
             d.entities.push_back(Make(2, "0", leader));
         },
         "entity 2 is a leader with fewer than two vertices"},
        {"empty layer name", [](Drawing& d) { d.layers.push_back(Layer{""}); },
         "a layer without a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        c.spoil(d);
        try {
            (void)WriteDxf(d, DxfVersion::R12);
            ADD_FAILURE() << "saved";
        } catch (const DxfError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(DxfWriteFile, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
    // Each run starts from an empty folder of its own, so the count of entries below sees only
    // what this test made.
    const fs::path dir = fs::path(TARSEL_BINARY_DIR) / "dxf_write_file_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A non-ASCII file name, which checks that the path goes through unchanged on each platform.
    const fs::path target = dir / fs::path(u8"図面.dxf");
    {
        std::ofstream old(target, std::ios::binary);
        old << "old contents";
    }
    const Drawing d = RichDrawing();
    // The target already holds other contents, so the save must replace them whole.
    WriteDxfFile(target, d);
    {
        std::ifstream in(target, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        // With no version given, the file must hold exactly what WriteDxf makes from the same
        // drawing.
        EXPECT_EQ(written, WriteDxf(d));
    }
    // Only the target is left in the folder, so any file used during the save was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A folder that is not there: an error naming the file, and nothing left behind.
    const fs::path nowhere = dir / "missing" / "x.dxf";
    try {
        WriteDxfFile(nowhere, d);
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const DxfError& e) {
        // source() must name the file that could not be written.
        EXPECT_NE(e.source().find("x.dxf"), std::string::npos);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

// The names of the entries of one table of a saved ASCII file (type "LAYER", "APPID", ...).
std::vector<std::string> EntryNames(const std::string& file, std::string_view type) {
    // The file is read as pairs of lines: a group code, then its value. Each group 0 whose value
    // is the type opens an entry, and the first group 2 after it gives that entry's name. The
    // TABLE record's own "0 TABLE / 2 LAYER" pair is not taken, because its group 0 value is
    // TABLE, not LAYER.
    std::vector<std::string> names;
    std::istringstream in(file);
    std::string code, value;
    bool inEntry = false;
    while (std::getline(in, code) && std::getline(in, value)) {
        // The writer ends lines with CR LF, and getline strips only the LF.
        if (!value.empty() && value.back() == '\r') value.pop_back();
        // stoi skips the leading blanks of right-aligned codes such as "  8". A line that is not a
        // number throws and fails the test.
        const int c = std::stoi(code);
        if (c == 0) inEntry = value == type;
        if (c == 2 && inEntry) {
            names.push_back(value);
            inEntry = false;
        }
    }
    return names;
}

// Table names compare without ASCII case, as the CAD's do: the first spelling is declared
// once, whether the name comes from the tables or from what entities use; other letters
// ("Ａ", full width) are names of their own.
TEST(DxfWrite, TableNamesDifferingOnlyInAsciiCaseAreOneEntry) {
    Drawing d;
    d.layers.push_back(Layer{"Wall"});
    d.layers.push_back(Layer{"WALL"});
    d.layers.push_back(Layer{"Ａ"});
    d.appIds.push_back("LT_Tarsel");
    d.blocks.push_back(Block{"Mark", {}, {}});
    TextData text{"x", {}, {}, 1, 0, TextAlignment::Left};
    text.style = "Std";
    d.entities.push_back(Make(1, "wall", text, {{"LT_TARSEL", {}}}));
    text.style = "STD";
    d.entities.push_back(Make(2, "ａ", text, {{"lt_tarsel", {}}}));
    d.entities.push_back(Make(3, "WALL", InsertData{"MARK", {}}));
    // Layer 0 comes first in the table. "WALL" and the entities' "wall" fold into the first
    // spelling, "Wall", while full-width "Ａ" and "ａ" stay two names. In the same way, apps and
    // styles keep "LT_Tarsel" and "Std".
    const std::vector<std::string> layers{"0", "Wall", "Ａ", "ａ"};
    const std::vector<std::string> apps{"ACAD", "LT_Tarsel"};
    const std::vector<std::string> styles{"Standard", "Std"};
    const std::string made = WriteDxf(d, DxfVersion::R2018);
    EXPECT_EQ(EntryNames(made, "LAYER"), layers);
    EXPECT_EQ(EntryNames(made, "APPID"), apps);
    EXPECT_EQ(EntryNames(made, "STYLE"), styles);

    // Read back and given more of the same names in other spellings, in its own version.
    Drawing read = ReadDxf(made, "names.dxf");
    // "WaLL" folds into Wall, but ASCII "a" is a new layer, because folding never maps it onto
    // full-width "ａ".
    read.entities.push_back(Make(read.nextId++, "WaLL", text, {{"Lt_Tarsel", {}}}));
    read.entities.push_back(Make(read.nextId++, "a", InsertData{"mark", {}}));
    const std::string kept = WriteDxf(read);
    EXPECT_EQ(EntryNames(kept, "LAYER"), (std::vector<std::string>{"0", "Wall", "Ａ", "ａ", "a"}));
    EXPECT_EQ(EntryNames(kept, "APPID"), apps);
    EXPECT_EQ(EntryNames(kept, "STYLE"), styles);
    // The insert of "mark" resolves to the declared block Mark, so no second block record appears.
    EXPECT_EQ(EntryNames(kept, "BLOCK_RECORD"),
              (std::vector<std::string>{"*Model_Space", "*Paper_Space", "Mark"}));
}

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Enough lines that a save goes to its file in several pieces.
Drawing ManyLines(int count) {
    Drawing d;
    for (int i = 0; i < count; ++i)
        d.entities.push_back(Make(d.nextId++, "L" + std::to_string(i % 7),
                                  LineData{{i / 3.0, 0.1 * i, 0}, {i + 0.5, -1.0 / (i + 1), 0}}));
    return d;
}

// The handle after the largest one a saved file holds (groups 5 and 105), and its $HANDSEED.
std::pair<std::uint64_t, std::uint64_t> HandlesOf(const std::string& file) {
    // ceiling is one past the largest handle seen in groups 5 and 105, read as hexadecimal. seed
    // is the value of the group 5 that follows the $HANDSEED name in the header.
    std::uint64_t ceiling = 0, seed = 0;
    std::istringstream in(file);
    std::string code, value, previous;
    while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r') value.pop_back();
        const int c = std::stoi(code);
        // previous holds the value line before this code, so a group 5 whose previous value was
        // "$HANDSEED" is the header seed and not an object handle.
        if (c == 5 && previous == "$HANDSEED")
            seed = std::stoull(value, nullptr, 16);
        else if (c == 5 || c == 105)
            ceiling = std::max<std::uint64_t>(ceiling, std::stoull(value, nullptr, 16) + 1);
        previous = value;
    }
    return {ceiling, seed};
}

TEST(DxfWriteFile, ALargeSaveIsTheTextOfWriteDxfWithASeedAboveEveryHandle) {
    const fs::path dir = fs::path(TARSEL_BINARY_DIR) / "dxf_write_large_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / "large.dxf";
    // 30000 lines are enough to make the file larger than 3 MiB, so the file save writes it in
    // pieces.
    const Drawing made = ManyLines(30000);
    // The file as read, edited: one entity changed, one added, so that new handles go out
    // after the header that names the seed.
    Drawing edited = ReadDxf(WriteDxf(made, DxfVersion::R2000), "large.dxf");
    // Marking one entity changed and adding one new entity makes the writer hand out handles after
    // the header has already named the seed.
    edited.entities[7].changed = true;
    edited.entities.push_back(Make(edited.nextId++, "NEW", CircleData{{1, 2, 0}, 3}));
    struct Case {
        const char* name;
        const Drawing* drawing;
        std::optional<DxfVersion> version;
    };
    // A drawing built in memory, the edited drawing saved in its own version (nullopt), and the
    // same drawing converted to another version.
    for (const Case& c : {Case{"made here", &made, DxfVersion::R2018},
                          Case{"read and edited", &edited, std::nullopt},
                          Case{"converted", &edited, DxfVersion::R2013}}) {
        SCOPED_TRACE(c.name);
        WriteDxfFile(target, *c.drawing, c.version);
        const std::string written = FileBytes(target);
        // 3 << 20 is 3 MiB, which shows the save really was large.
        EXPECT_GT(written.size(), std::size_t{3} << 20);
        EXPECT_EQ(written, WriteDxf(*c.drawing, c.version));
        const auto [ceiling, seed] = HandlesOf(written);
        // The seed must equal one past the largest handle written, even when some handles went out
        // after the header.
        EXPECT_EQ(seed, ceiling);
    }
    fs::remove_all(dir);
}

// A drawing refused after part of it went out (R12 has no seed to count first, so its
// refusal comes while the file is being written) leaves the old file and nothing else.
TEST(DxfWriteFile, ASaveRefusedPartwayLeavesTheOldFileAsItWas) {
    const fs::path dir = fs::path(TARSEL_BINARY_DIR) / "dxf_write_refused_test";
    // The NaN line is added after 40000 others, so it takes id 40001 and is reached only after
    // much of the file has been written.
    Drawing d = ManyLines(40000);
    d.entities.push_back(Make(d.nextId++, "0", LineData{{std::nan(""), 0, 0}, {}}));
    for (DxfVersion version : {DxfVersion::R12, DxfVersion::R2018}) {
        SCOPED_TRACE(std::string(AcadVerOf(version)));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path target = dir / "kept.dxf";
        // The temporary stream writes the old contents and closes at the end of the statement,
        // before the save begins.
        std::ofstream(target, std::ios::binary) << "old contents";
        try {
            WriteDxfFile(target, d, version);
            ADD_FAILURE() << "saved";
        } catch (const DxfError& e) {
            EXPECT_NE(std::string(e.what()).find("entity 40001 holds a number that is not finite"),
                      std::string::npos)
                << e.what();
        }
        // Both the R12 refusal, which comes mid-write, and the R2018 refusal must leave the target
        // byte for byte as it was and no other file in the folder.
        EXPECT_EQ(FileBytes(target), "old contents");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    fs::remove_all(dir);
}

// ---------------------------------------------------------------------------------------
// The strict check (tests/support/validate_dxf.py, with ezdxf): what we save must open in
// ezdxf without a single repair, and an independent reader must see our layers, texts, xdata
// and blocks. ezdxf is a Linux tool, so the check runs in the native build.

#ifndef _WIN32
bool EzdxfAvailable() {
    // A status of 0 means python3 ran and could import ezdxf. Any other status counts as
    // unavailable.
    return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
}

// Runs a shell command with stderr merged into stdout and returns everything it printed. status
// receives pclose's result, or -1 when the pipe could not be opened.
std::string RunAndCapture(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    status = pclose(pipe);
    return output;
}

// Prints what ezdxf itself reads from a file, one fact a line, so the test can compare it
// with what we wrote.
constexpr const char* kEzdxfDump = R"PY(
import sys, ezdxf
from ezdxf import decode_dxf_unicode as u
doc = ezdxf.readfile(sys.argv[1])
for l in doc.layers: print("layer", l.dxf.name)
for b in doc.blocks:
    if not b.name.startswith("*"): print("block", b.name, len(b))
for e in doc.modelspace():
    if e.dxftype() == "TEXT": print("text", repr(u(e.dxf.text)))
    if e.xdata:
        for app, tags in e.xdata.data.items():
            print("xdata", app, [(t.code, u(t.value) if isinstance(t.value, str) else t.value)
                                 for t in tags if t.code != 1001])
)PY";

TEST(DxfValidate, SavedFilesPassTheStrictCheckWithContentsIntact) {
    // Missing ezdxf is a broken test machine, not a passed check: scripts/install-deps.sh
    // installs python3-ezdxf.
    ASSERT_TRUE(EzdxfAvailable()) << "python3-ezdxf is not installed: the DXF check cannot run";
    const fs::path validator =
        fs::path(TARSEL_SOURCE_DIR) / "tests" / "support" / "validate_dxf.py";
    const fs::path dir = fs::path(TARSEL_BINARY_DIR) / "dxf_validate_test";
    // The dump script is written next to the saved files, so both scripts can be pointed at the
    // same folder.
    fs::create_directories(dir);
    {
        std::ofstream script(dir / "dump.py");
        script << kEzdxfDump;
    }
    const Drawing d = RichDrawing();
    for (const auto& [version, name] :
         {std::pair{DxfVersion::R12, "r12"}, std::pair{DxfVersion::R2000, "r2000"},
          std::pair{DxfVersion::R2018, "r2018"}}) {
        SCOPED_TRACE(name);
        const fs::path file = dir / (std::string(name) + ".dxf");
        // Each version is saved through WriteDxfFile, the same path the application uses, rather
        // than WriteDxf.
        WriteDxfFile(file, d, version);
        int status = 0;
        const std::string verdict =
            RunAndCapture("/usr/bin/python3 " + validator.string() + " " + file.string(), status);
        EXPECT_EQ(status, 0) << verdict;
        // RichDrawing holds nine model entities (ids 3 to 11), and the validator must report all
        // nine.
        EXPECT_NE(verdict.find("OK 9 model space entities"), std::string::npos) << verdict;

        const std::string dump = RunAndCapture(
            "/usr/bin/python3 " + (dir / "dump.py").string() + " " + file.string(), status);
        ASSERT_EQ(status, 0) << dump;
        // Each fact must appear in the dump. "面積 6.00  '" ends with the closing quote of Python's
        // repr, which shows the trailing blanks survived. The 1000 fact stops before the text's
        // line break.
        for (const char* fact : {
                 "layer 外周",
                 "layer H_TEXT",
                 "block Tarsel_1 2",
                 "text '12'",
                 "text 'fit'",
                 "面積 6.00  '",
                 "xdata LT_TARSEL [(1010, (3000.1, 4000.2, 5000.3))]",
                 "(1000, '地番 12-3",
                 "(1070, -32768)",
                 "(1071, 2147483647)",
                 "(1003, '外周')",
             })
            EXPECT_NE(dump.find(fact), std::string::npos) << fact << "\n" << dump;
    }
}
#endif

}  // namespace
}  // namespace tarsel::minicad
