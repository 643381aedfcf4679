// The drawing-service helpers against minicad: their numbering and upper-casing rules, the
// failures they swallow and the settings they put back.
#include "cadlink/drawing_services.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/minicad_fixture.h"

namespace tarsel::cadlink {
namespace {

using geometry::TAcadPoint;

// Tests run against MinicadFixture's document; d is that document's automation object, the first
// argument of every helper under test.
class DrawingServices : public testing::MinicadFixture {
protected:
    ObjectRef d = docObject();
    // Counts only the sets not marked deleted, so a set a helper has already removed does not
    // count even while it stays in the list.
    std::size_t LiveSelectionSets() {
        std::size_t n = 0;
        for (const auto& s : doc().SelectionSets()) n += s->deleted ? 0 : 1;
        return n;
    }
};

// PointToVariant gives a zero-based double array of three. VariantToPoint takes either a double
// array of three or a variant array of numbers. A two-element array gets z = 0.
TEST(PointVariants, R8OfThreeOutAndEitherArrayKindIn) {
    const Variant v = PointToVariant({1.5, -2, 3});
    ASSERT_TRUE(v.IsArray());
    EXPECT_EQ(v.AsArray().kind, ArrayKind::Double);
    EXPECT_EQ(v.AsArray().lowerBound, 0);
    EXPECT_EQ(v.AsArray().UpperBound(), 2);
    EXPECT_EQ(VariantToPoint(v), (TAcadPoint{1.5, -2, 3}));
    EXPECT_EQ(VariantToPoint(Variant::VariantArray({Variant(std::int16_t{4}), Variant(5.5)})),
              (TAcadPoint{4, 5.5, 0}));
    // These are rejected: an empty variant, a scalar, one coordinate, an Int16 array even of
    // three, four coordinates, and a text element. Describe names the failing case in the report.
    for (const Variant& bad : {Variant(), Variant(1.0), Variant::DoubleArray({1}),
                               Variant::Int16Array({1, 2, 3}), Variant::DoubleArray({1, 2, 3, 4}),
                               Variant::VariantArray({Variant("x"), Variant(1.0)})}) {
        EXPECT_THROW((void)VariantToPoint(bad), AutomationError) << Describe(bad);
    }
}

// EnsureLayer returns whether the layer already existed and matches names in any case. A new layer
// keeps the spelling given. Passing true makes the layer current whether it was found or added.
TEST_F(DrawingServices, EnsureLayerMatchesAnyCaseAndAddsTheNameAsGiven) {
    doc().AddLayer("h_text");
    EXPECT_TRUE(EnsureLayer(d, "H_TEXT", false));
    // H_TEXT found h_text, so nothing was added and the count stays at two.
    EXPECT_EQ(doc().drawing().layers.size(), 2u);
    // H_Hen is new, so the call returns false. The layer is stored as H_Hen, found again under
    // H_HEN, and made current.
    EXPECT_FALSE(EnsureLayer(d, "H_Hen", true));
    ASSERT_NE(doc().FindLayer("H_HEN"), nullptr);
    EXPECT_EQ(doc().FindLayer("H_HEN")->name, "H_Hen");
    EXPECT_EQ(doc().GetVariable("CLAYER")->AsText(), "H_Hen");
    EXPECT_TRUE(EnsureLayer(d, "h_text", true));
    EXPECT_EQ(doc().GetVariable("CLAYER")->AsText(), "h_text");
}

// NextBlockName reads the suffix of every block whose name starts with the prefix in any case and
// returns one past the largest. tarsel_3 gives 4, while TARSEL_x and Other_9 count for nothing.
// With no match it starts at 1.
TEST_F(DrawingServices, BlockNumbersGrowPastTheLargestInAnyCase) {
    EXPECT_EQ(NextBlockName(d, "TARSEL_"), "TARSEL_1");
    doc().AddBlock("tarsel_3", {});
    doc().AddBlock("TARSEL_x", {});
    doc().AddBlock("Other_9", {});
    EXPECT_EQ(NextBlockName(d, "TARSEL_"), "TARSEL_4");
    EXPECT_EQ(doc().drawing().blocks.size(), 3u);  // NextBlockName creates nothing

    // NewNumberedBlock adds the block under the prefix as the caller spelled it. Tarsel_4 then
    // counts for the next name, which gives 5.
    const NumberedBlock b = NewNumberedBlock(d, "Tarsel_");
    EXPECT_EQ(b.name, "Tarsel_4");
    ASSERT_NE(doc().FindBlock("Tarsel_4"), nullptr);
    EXPECT_EQ(NextBlockName(d, "Tarsel_"), "Tarsel_5");

    // DeleteBlock finds the block in any case and returns false once there is nothing left to
    // delete.
    EXPECT_TRUE(DeleteBlock(d, "TARSEL_4"));
    EXPECT_EQ(doc().FindBlock("Tarsel_4"), nullptr);
    EXPECT_FALSE(DeleteBlock(d, "TARSEL_4"));
}

// The CAD refuses to delete a block that an insert still refers to. DeleteBlock turns that refusal
// into false and the block stays.
TEST_F(DrawingServices, DeleteBlockSwallowsTheRefusalOfAReferencedBlock) {
    doc().AddBlock("TARSEL_1", {});
    minicad::Entity ref;
    ref.data = minicad::InsertData{"TARSEL_1", {10, 20, 0}};
    doc().AddEntity(ref);
    EXPECT_FALSE(DeleteBlock(d, "tarsel_1"));
    EXPECT_NE(doc().FindBlock("TARSEL_1"), nullptr);
}

// Only SSTEMP_ names count: SSTEMP_9 gives SSTEMP_10, and OTHER_20 is ignored.
TEST_F(DrawingServices, TempSelectionSetsNumberPastTheLargest) {
    Call(GetObject(d, "SelectionSets"), "Add", {Variant("SSTEMP_9")});
    Call(GetObject(d, "SelectionSets"), "Add", {Variant("OTHER_20")});
    const ObjectRef set = NewTempSelectionSet(d);
    EXPECT_EQ(Get(set, "Name").AsText(), "SSTEMP_10");
}

// LastEntityObjectID is empty for an empty drawing. ExplodeLastInsert acts only when the last
// entity is an insert of the named block, compared case-sensitively, and returns its insertion
// point. The block's text at x 1 lands at 1 + 100 = 101, the block is left unreferenced, and no
// selection set stays behind.
TEST_F(DrawingServices, LastEntityAndExplodeLeaveNoSelectionSetBehind) {
    EXPECT_EQ(LastEntityObjectID(d), std::nullopt);
    const std::int64_t line = AddLine(0, 0, 1, 1);
    EXPECT_EQ(LastEntityObjectID(d), line);
    EXPECT_EQ(ExplodeLastInsert(d, "B"), std::nullopt);  // a line

    minicad::Entity text;
    text.data = minicad::TextData{"in block", {1, 2, 0}, {}, 2.5, 0, minicad::TextAlignment::Left,
                                  "Standard"};
    doc().AddBlock("B", {});
    doc().AddBlockEntity("B", text);
    minicad::Entity ref;
    ref.data = minicad::InsertData{"B", {100, 200, 0}};
    doc().AddEntity(ref);
    EXPECT_EQ(ExplodeLastInsert(d, "b"), std::nullopt);  // exact comparison
    EXPECT_EQ(ExplodeLastInsert(d, "OtherBlock"), std::nullopt);

    const auto at = ExplodeLastInsert(d, "B");
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, (TAcadPoint{100, 200, 0}));
    EXPECT_FALSE(doc().IsBlockReferenced("B"));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_DOUBLE_EQ(TextOf(Texts()[0]).insertion.x, 101);
    EXPECT_EQ(LiveSelectionSets(), 0u);
}

// An id made up for a failed read could be taken for an entity the caller made.
TEST_F(DrawingServices, LastEntityLetsTheCadsFailureThrough) {
    // A failure of the first Select reaches the caller as AutomationError rather than an empty
    // result, and the temporary set is still removed.
    AddLine(0, 0, 1, 1);
    cad->FailCall("Select", 1, hresult::kFail, "broken");
    EXPECT_THROW((void)LastEntityObjectID(d), AutomationError);
    EXPECT_EQ(LiveSelectionSets(), 0u);
}

// CadStateMember matches the vendor in any case. In these cases GCAD with version 23 or none (read
// as 0) takes GetGcadState, while version 24 takes GetAcadState. Every ZWCAD ProgID takes
// GetZcadState, and BricsCAD and AutoCAD take GetAcadState.
TEST_F(DrawingServices, StateCallFollowsTheProgId) {
    const std::pair<const char*, const char*> cases[] = {
        {"BricscadApp.AcadApplication", "GetAcadState"},
        {"GCAD.Application.23", "GetGcadState"},
        {"Gcad.Application.24", "GetAcadState"},
        {"GCAD.Application", "GetGcadState"},  // no version: 0
        {"ZWCAD.Application", "GetZcadState"},
        {"zwcad.application.2024", "GetZcadState"},
        {"AutoCAD.Application.24", "GetAcadState"},
    };
    for (const auto& [progId, member] : cases) EXPECT_EQ(CadStateMember(progId), member) << progId;
}

// Three busy answers then a quiescent one make four polls of GetAcadState. The fake clock shows
// five 200 ms waits, 1000 ms in all.
TEST_F(DrawingServices, WaitForCadIdlePollsUntilQuiescent) {
    cad->SetBusyPolls(3);
    session().CadApp = cad->Object();
    commands::WaitForCadIdle(session(), 200);
    EXPECT_EQ(cad->QuiescentPolls(), 4);
    EXPECT_EQ(desktop.clockMs, 200u * 5);
    EXPECT_EQ(cad->CallCount("GetAcadState"), 4);
}

// Only feet that lie on their segment count, and the nearest one wins. A two-vertex polyline gives
// nothing. From (990, 500) the foot on the vertical segment is (1000, 500), 10 away.
TEST_F(DrawingServices, PickedPolylineSegmentTakesTheNearestFootOnASegment) {
    AddLine(-50000, -50000, 50000, 50000);  // extents large enough for every pick below
    // Adds a polyline and turns its object id into an automation object.
    const auto poly = [&](std::vector<std::pair<double, double>> v, bool closed) {
        return Call(d, "ObjectIdToObject", {Variant(AddPolyline(std::move(v), closed))}).AsObject();
    };
    const ObjectRef two = poly({{0, 0}, {1000, 0}}, false);
    EXPECT_EQ(PickedPolylineSegment(d, two, {500, 10, 0}), std::nullopt);

    const ObjectRef open = poly({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    auto s = PickedPolylineSegment(d, open, {990, 500, 0});
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->p1, (TAcadPoint{1000, 0, 0}));
    EXPECT_EQ(s->p2, (TAcadPoint{1000, 1000, 0}));
    EXPECT_EQ(s->foot, (TAcadPoint{1000, 500, 0}));
    // The closing segment counts only when the polyline is closed.
    EXPECT_EQ(PickedPolylineSegment(d, open, {450, 600, 0})->p1, (TAcadPoint{1000, 0, 0}));
    // From (450, 600), the open polyline's nearest foot is 550 away on the vertical segment. Once
    // the polyline is closed, the closing diagonal lies about 106 away and wins, and it is
    // reported from (0, 0) to (1000, 1000).
    const ObjectRef closed = poly({{0, 0}, {1000, 0}, {1000, 1000}}, true);
    s = PickedPolylineSegment(d, closed, {450, 600, 0});
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->p1, (TAcadPoint{0, 0, 0}));
    EXPECT_EQ(s->p2, (TAcadPoint{1000, 1000, 0}));
}

// The extents are only this polyline, with a diagonal of about 1414. The one foot that lies on a
// segment, (500, 0), is 5000 away, beyond that diagonal, so no segment is picked.
TEST_F(DrawingServices, PickBeyondTheExtentsDiagonalFindsNothing) {
    const std::int64_t id = AddPolyline({{0, 0}, {1000, 0}, {1000, 1000}}, false);
    const ObjectRef p = Call(d, "ObjectIdToObject", {Variant(id)}).AsObject();
    EXPECT_EQ(PickedPolylineSegment(d, p, {500, 5000, 0}), std::nullopt);
}

// ReadAngleSettings changes AUNITS while it reads and must put 3 back whether the reads succeed or
// throw. ANGBASE set to 90 reads as half pi here.
TEST_F(DrawingServices, ReadAngleSettingsPutsAunitsBackEvenWhenAReadFails) {
    ASSERT_EQ(doc().SetVariable("AUNITS", Variant(std::int32_t{3})), minicad::VariableError::None);
    ASSERT_EQ(doc().SetVariable("ANGBASE", Variant(90.0)), minicad::VariableError::None);
    ASSERT_EQ(doc().SetVariable("ANGDIR", Variant(std::int32_t{1})), minicad::VariableError::None);
    const AngleSettings a = ReadAngleSettings(d);
    EXPECT_DOUBLE_EQ(a.angleBase, geometry::kHalfPi);
    EXPECT_EQ(a.angleDirection, 1);
    EXPECT_EQ(doc().GetVariable("AUNITS")->AsInt(), 3);

    cad->FailCall("GetVariable", 2, hresult::kFail, "broken");  // the ANGBASE read
    // The failed read passes through as AutomationError instead of yielding defaults.
    EXPECT_THROW((void)ReadAngleSettings(d), AutomationError);
    EXPECT_EQ(doc().GetVariable("AUNITS")->AsInt(), 3);
}

// SnapOffScope clears SNAPMODE for its lifetime and puts the earlier value back when it goes. This
// holds whether the block ends normally or through an exception such as a cancelled pick.
TEST_F(DrawingServices, SnapOffScopeRestoresHoweverItEnds) {
    ASSERT_EQ(doc().SetVariable("SNAPMODE", Variant(std::int32_t{1})),
              minicad::VariableError::None);
    {
        SnapOffScope scope(d);
        EXPECT_EQ(doc().GetVariable("SNAPMODE")->AsInt(), 0);
    }
    EXPECT_EQ(doc().GetVariable("SNAPMODE")->AsInt(), 1);
    try {
        SnapOffScope scope(d);
        throw AutomationError("GetEntity", hresult::kException, "*Cancel*");
    } catch (const AutomationError&) {
    }
    EXPECT_EQ(doc().GetVariable("SNAPMODE")->AsInt(), 1);
}

}  // namespace
}  // namespace tarsel::cadlink
