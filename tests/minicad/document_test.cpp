// The document's own rules: ids, what opening a drawing repairs, the view after zooming to
// extents, block deletion, typed-in variable values.
#include "minicad/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarsel::minicad {
namespace {

// Builds a line with z set to 0 and leaves the id as Entity's default. The empty default layer is
// what opening replaces with layer 0 in the repair test.
Entity MakeLine(double x1, double y1, double x2, double y2, std::string layer = "") {
    Entity e;
    e.layer = std::move(layer);
    e.data = LineData{{x1, y1, 0}, {x2, y2, 0}};
    return e;
}

// Erasing the newest entity makes LastEntityId fall back to a. The next AddEntity still gets an id
// above b, so the stale id b never names a new entity. A second erase of b fails, and FindEntity
// returns null for it.
TEST(Document, IdsGrowAndAreNeverReused) {
    Document doc;
    EXPECT_EQ(doc.LastEntityId(), 0);
    const auto a = doc.AddEntity(MakeLine(0, 0, 1, 1));
    const auto b = doc.AddEntity(MakeLine(0, 0, 2, 2));
    EXPECT_GT(b, a);
    EXPECT_TRUE(doc.EraseEntity(b));
    EXPECT_EQ(doc.LastEntityId(), a);
    const auto c = doc.AddEntity(MakeLine(0, 0, 3, 3));
    EXPECT_GT(c, b);
    EXPECT_FALSE(doc.EraseEntity(b));
    EXPECT_EQ(doc.FindEntity(b), nullptr);
}

// Both entities carry id 5, so opening renumbers them in ascending order and sets nextId above
// both. The unknown layer H_HEN is created and is found in lowercase. e2's empty layer becomes 0,
// and its xdata app LT_TARSEL is registered. ACAD is registered although appIds was cleared, and
// the missing current layer GONE falls back to 0.
TEST(Document, OpeningRepairsWhatAFileMayLack) {
    Drawing d;
    d.layers.clear();  // not even layer 0
    d.appIds.clear();
    Entity e1 = MakeLine(0, 0, 1600, 0, "H_HEN");
    e1.id = 5;
    Entity e2 = MakeLine(0, 0, 0, 100, "");
    e2.id = 5;  // a duplicate id
    e2.xdata.push_back({"LT_TARSEL", {}});
    d.entities = {e1, e2};
    d.variables.clayer = "GONE";
    Document doc(std::move(d));
    const auto& ents = doc.Entities();
    ASSERT_EQ(ents.size(), 2u);
    EXPECT_LT(ents[0].id, ents[1].id);
    EXPECT_GT(doc.drawing().nextId, ents[1].id);
    EXPECT_NE(doc.FindLayer("0"), nullptr);
    EXPECT_NE(doc.FindLayer("h_hen"), nullptr);
    EXPECT_EQ(ents[1].layer, "0");
    EXPECT_TRUE(doc.IsAppRegistered("lt_tarsel"));
    EXPECT_TRUE(doc.IsAppRegistered("ACAD"));
    EXPECT_EQ(doc.drawing().variables.clayer, "0");
    // Zoomed to extents: 1600 wide and 100 high fills a view 1.6 times wider than high.
    EXPECT_DOUBLE_EQ(doc.drawing().variables.viewsize, 1000.0);
}

// Ids are kept only when unique across model space and the blocks and all positive; otherwise
// every entity is numbered afresh. Either way the next id is above every one.
TEST(Document, OpeningKeepsIdsUniqueAcrossModelSpaceAndBlocks) {
    // model lists the model-space ids in order, blocks holds one id list per block, and kept says
    // whether opening must leave the ids as given.
    struct Case {
        const char* what;
        std::vector<std::int64_t> model;
        std::vector<std::vector<std::int64_t>> blocks;
        bool kept;
    };
    // Worked: the first case collects 1,3,2,7, keeps them and expects nextId 8. The third collects
    // 1,3,3, so it expects 1,2,3 and nextId 4.
    const Case cases[] = {
        {"unique, blocks between and above", {1, 3}, {{2, 7}}, true},
        {"blocks only", {}, {{4}, {9}}, true},
        {"a block's id also in model space", {1, 3}, {{3}}, false},
        {"the same id in two blocks", {1, 3}, {{5}, {5}}, false},
        {"the same id twice in one block", {1}, {{6, 6}}, false},
        {"a block's id not positive", {1, 3}, {{0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d;
        std::vector<std::int64_t> ids;
        for (std::int64_t id : c.model) {
            d.entities.push_back(MakeLine(0, 0, 1, 1));
            d.entities.back().id = id;
            ids.push_back(id);
        }
        // Blocks get distinct names B0, B1 and so on, so only their entity ids can clash.
        for (std::size_t b = 0; b < c.blocks.size(); ++b) {
            d.blocks.push_back(Block{"B" + std::to_string(b), {}, {}});
            for (std::int64_t id : c.blocks[b]) {
                d.blocks.back().entities.push_back(MakeLine(0, 0, 1, 1));
                d.blocks.back().entities.back().id = id;
                ids.push_back(id);
            }
        }
        const Document doc(std::move(d));
        // got is filled in the same order as ids: model space first, then each block in turn. So
        // the comparison also checks that renumbering counts through them in that order.
        std::vector<std::int64_t> got;
        for (const Entity& e : doc.Entities()) got.push_back(e.id);
        for (const Block& b : doc.drawing().blocks)
            for (const Entity& e : b.entities) got.push_back(e.id);
        std::vector<std::int64_t> renumbered(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) renumbered[i] = std::int64_t(i) + 1;
        EXPECT_EQ(got, c.kept ? ids : renumbered);
        // max_element needs a non-empty got, and every case has at least one id.
        EXPECT_EQ(doc.drawing().nextId, *std::max_element(got.begin(), got.end()) + 1);
    }
}

TEST(Document, ZoomExtentsFitsTheDrawingIntoTheView) {
    Document doc;
    // With nothing drawn, zooming gives the fixed viewsize 297.
    doc.ZoomExtents();
    EXPECT_DOUBLE_EQ(doc.drawing().variables.viewsize, 297.0);  // nothing drawn yet
    doc.AddEntity(MakeLine(0, 0, 100, 500));
    doc.ZoomExtents();
    EXPECT_DOUBLE_EQ(doc.drawing().variables.viewsize, 500.0);
    Entity c;
    // The extents include the radius. The circle spans x 950 to 1050 and y -50 to 50, and merged
    // with the line's 0..100 by 0..500 this gives min 0,-50 and max 1050,500.
    c.data = CircleData{{1000, 0, 0}, 50};
    doc.AddEntity(c);
    const Extents ext = doc.ComputeExtents();
    EXPECT_EQ(ext.min, (Point3{0, -50, 0}));
    EXPECT_EQ(ext.max, (Point3{1050, 500, 0}));
}

TEST(Document, ABlockReferencedAnywhereCannotBeDeleted) {
    Document doc;
    doc.AddBlock("INNER", {});
    doc.AddBlock("OUTER", {});
    Entity ref;
    // The insert names "inner" in lowercase yet still blocks deleting INNER, so references match
    // block names in any case. A zero from AddBlockEntity means the entity was not added.
    ref.data = InsertData{"inner", {}, 1, 1, 1, 0};
    ASSERT_NE(doc.AddBlockEntity("OUTER", ref), 0);
    EXPECT_EQ(doc.DeleteBlock("INNER"), BlockDeleteResult::Referenced);
    EXPECT_EQ(doc.DeleteBlock("outer"), BlockDeleteResult::Deleted);
    EXPECT_EQ(doc.DeleteBlock("INNER"), BlockDeleteResult::Deleted);
    EXPECT_EQ(doc.DeleteBlock("INNER"), BlockDeleteResult::NotFound);
}

// Names are looked up through an index: it must follow every table change, and a file
// holding one name twice finds the first, as a scan from the front does.
TEST(Document, NamesAreFoundInAnyCaseAfterEveryTableChange) {
    Drawing d;
    d.layers = {Layer{"0"}, Layer{"Walls"}, Layer{"WALLS", 3}, Layer{"Roads"}};
    d.appIds = {"ACAD", "LT_Tarsel"};
    d.blocks = {Block{"Mark", {}, {}}, Block{"Pin", {}, {}}, Block{"Tree", {}, {}}};
    Document doc(std::move(d));
    ASSERT_NE(doc.FindLayer("walls"), nullptr);
    // "walls" matches both Walls and WALLS, and the first wins: color 7 from a layer built without
    // one, not WALLS with 3.
    EXPECT_EQ(doc.FindLayer("walls")->color, 7);
    EXPECT_TRUE(doc.IsAppRegistered("lt_tarsel"));

    // An entity on the unknown layer Fence appends that layer, taking the count from 4 to 5, and
    // keeps its spelling.
    doc.AddEntity(MakeLine(0, 0, 1, 1, "Fence"));
    EXPECT_EQ(doc.drawing().layers.size(), 5u);
    EXPECT_EQ(doc.FindLayer("fence")->name, "Fence");
    EXPECT_TRUE(doc.DeleteLayer("ROADS"));
    EXPECT_EQ(doc.FindLayer("Roads"), nullptr);
    EXPECT_EQ(doc.FindLayer("FENCE")->name, "Fence");  // moved up a place

    EXPECT_EQ(doc.DeleteBlock("MARK"), BlockDeleteResult::Deleted);
    EXPECT_EQ(doc.FindBlock("mark"), nullptr);
    EXPECT_EQ(doc.FindBlock("tree")->name, "Tree");
    // Re-adding a deleted block under another case keeps the new spelling, and lookups find it.
    EXPECT_EQ(doc.AddBlock("MARK", {}).name, "MARK");
    EXPECT_EQ(doc.FindBlock("Mark")->name, "MARK");
    ASSERT_NE(doc.AddBlockEntity("pin", MakeLine(0, 0, 1, 1)), 0);
    EXPECT_EQ(doc.FindBlock("Pin")->entities.size(), 1u);

    // A name already registered in another case adds nothing and keeps its first spelling, while a
    // new name is appended.
    doc.RegisterApp("lt_TARSEL");
    doc.RegisterApp("Other");
    EXPECT_EQ(doc.drawing().appIds, (std::vector<std::string>{"ACAD", "LT_Tarsel", "Other"}));
    EXPECT_TRUE(doc.IsAppRegistered("OTHER"));
}

TEST(Document, TypedVariableValuesAreCheckedBeforeSetting) {
    Document doc;
    cadlink::Variant v;
    // ParseVariableText only converts and checks the text against the variable. Nothing is stored
    // until SetVariable, and lookup ignores case.
    EXPECT_EQ(doc.ParseVariableText("ANGBASE", "90", v), VariableError::None);
    EXPECT_EQ(doc.SetVariable("ANGBASE", v), VariableError::None);
    EXPECT_EQ(doc.GetVariable("angbase"), cadlink::Variant(90.0));
    // For the integer AUNITS, "1.5" is a bad value while "x" is a type mismatch.
    EXPECT_EQ(doc.ParseVariableText("AUNITS", "1.5", v), VariableError::BadValue);
    EXPECT_EQ(doc.ParseVariableText("AUNITS", "x", v), VariableError::TypeMismatch);
    // A point given as two numbers gets z 0.
    EXPECT_EQ(doc.ParseVariableText("LASTPOINT", "1,2", v), VariableError::None);
    EXPECT_EQ(v, cadlink::Variant::DoubleArray({1, 2, 0}));
    EXPECT_EQ(doc.ParseVariableText("EXTMAX", "1,2", v), VariableError::ReadOnly);
    EXPECT_EQ(doc.ParseVariableText("NOSUCH", "1", v), VariableError::UnknownName);
    // A negative ANGBASE of -90 is read back as 270.
    EXPECT_EQ(doc.SetVariable("ANGBASE", cadlink::Variant(-90.0)), VariableError::None);
    EXPECT_EQ(doc.GetVariable("ANGBASE"), cadlink::Variant(270.0));
}

}  // namespace
}  // namespace tarsel::minicad
