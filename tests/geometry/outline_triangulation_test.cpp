#include "geometry/outline_triangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "outline_shapes.h"
#include "split_checks.h"

namespace tarsel::geometry {
namespace {

using shapes::AlternatingStar;
using shapes::CombOutline;
using shapes::FlagOutline;
using shapes::LOutline;
using shapes::NamedOutline;
using shapes::PoleLotOutline;
using shapes::Reversed;
using shapes::ShoelaceArea;
using shapes::SpiralOutline;
using shapes::StarOutline;
using shapes::TOutline;
using shapes::Translated;
using shapes::TriangleArea;
using shapes::UOutline;
using shapes::WithBoundaryPoints;

TAcadPoint P(double x, double y) {
    return {x, y, 0};
}

using checks::DiagonalThroughVertex;
using checks::PlainSplit;
using checks::SoundnessProblem;
using checks::Split;
using checks::ViewSizeFor;

Split SplitOutline(const std::vector<TAcadPoint>& outline, double viewSize = 1000,
                   SplitMode mode = SplitMode::Completed) {
    return checks::SplitOutline(outline, viewSize, mode);
}

Split StrictSplit(const std::vector<TAcadPoint>& outline, double viewSize = 1000) {
    return checks::SplitOutline(outline, viewSize, SplitMode::Plain);
}

const std::vector<TAcadPoint> kSquare = {P(0, 0), P(10, 0), P(10, 10), P(0, 10)};
const std::vector<TAcadPoint> kL = {P(0, 0), P(20, 0), P(20, 10), P(10, 10), P(10, 20), P(0, 20)};

TEST(PolygonVertexAt, WrapsAnyIndex) {
    const std::vector<TAcadPoint> list = {P(0, 0), P(1, 0), P(2, 0), P(3, 0)};
    for (const auto& [k, expected] : std::vector<std::pair<int, double>>{
             {0, 0}, {3, 3}, {4, 0}, {8, 0}, {9, 1}, {-1, 3}, {-4, 0}, {-5, 3}, {-9, 3}}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(PolygonVertexAt(list, k).x, expected);
    }
}

TEST(PointList, NearbyVerticesMatchAndTheFirstIsRemoved) {
    std::vector<TAcadPoint> list = {P(0, 0), P(5, 5), P(5.0005, 5.0009), P(9, 9)};
    EXPECT_TRUE(PointListContains(P(5.0009, 4.9991), list));
    EXPECT_FALSE(PointListContains(P(5.001, 5), std::span(list).first(2)));
    EXPECT_FALSE(PointListContains(P(9, 9), std::span(list).first(3)));  // only the live part

    // Removing the later of two nearby vertices removes the earlier one.
    EXPECT_EQ(RemovePointFromList(P(5.0005, 5.0009), list, 4), 3);
    EXPECT_EQ(list[0], P(0, 0));
    EXPECT_EQ(list[1], P(5.0005, 5.0009));
    EXPECT_EQ(list[2], P(9, 9));
    EXPECT_EQ(list.size(), 4u);  // storage keeps its size

    EXPECT_EQ(RemovePointFromList(P(7, 7), list, 3), 3);
    EXPECT_EQ(RemovePointFromList(P(9, 9), list, 2), 2);  // beyond the count: not seen
}

TEST(PointInPolygon, RayUpCountsHalfNearEdgeEnds) {
    const std::vector<TAcadPoint> house = {P(0, 0), P(10, 0), P(10, 10), P(5, 15), P(0, 10)};
    const std::vector<TAcadPoint> diamond = {P(0, -10), P(10, 0), P(0, 10), P(-10, 0)};
    struct Case {
        const std::vector<TAcadPoint>* outline;
        TAcadPoint p;
        double ray;
        bool inside;
    };
    const Case cases[] = {
        {&kSquare, P(5, 5), 100, true},
        {&kSquare, P(5, -5), 100, false},  // crosses bottom and top
        {&kSquare, P(5, 5), 4, false},     // the ray ends inside: misjudged as outside
        {&kSquare, P(15, 5), 100, false},
        // Through the apex: found on the edge that ends there only, half a count.
        {&house, P(5, 5), 100, true},
        {&house, P(5.0005, 5), 100, true},  // near the apex: both edges, half each
        // Two vertices on one ray from outside count half each, one crossing in all.
        {&diamond, P(0, -20), 100, true},
        {&diamond, P(1, -20), 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y << " ray " << c.ray);
        EXPECT_EQ(PointInPolygon(c.p, *c.outline, c.ray), c.inside);
    }
}

TEST(SegmentCrossesPolygon, MeetingsNearTheSegmentEndsDoNotCount) {
    EXPECT_FALSE(SegmentCrossesPolygon(P(0, 0), P(10, 10), kSquare));
    EXPECT_TRUE(SegmentCrossesPolygon(P(5, 5), P(15, 5), kSquare));
    EXPECT_FALSE(SegmentCrossesPolygon(P(5, 5), P(10.0009, 5), kSquare));
    EXPECT_TRUE(SegmentCrossesPolygon(P(5, 5), P(10.002, 5), kSquare));
    EXPECT_TRUE(SegmentCrossesPolygon(P(0, 20), P(20, 0), kL));
}

TEST(IsInteriorDiagonal, NeedsBothOutlinesAndNoCrossing) {
    EXPECT_TRUE(IsInteriorDiagonal(P(0, 0), P(20, 10), kL, kL, 100));
    EXPECT_FALSE(IsInteriorDiagonal(P(20, 10), P(10, 20), kL, kL, 100));  // midpoint outside
    EXPECT_TRUE(IsInteriorDiagonal(P(0, 0), P(10, 20), kL, kL, 100));     // ends on a vertex
    // Inside the working outline but outside the full one.
    const std::vector<TAcadPoint> square = {P(0, 0), P(20, 0), P(20, 20), P(0, 20)};
    EXPECT_TRUE(IsInteriorDiagonal(P(20, 10), P(10, 20), square, square, 100));
    EXPECT_FALSE(IsInteriorDiagonal(P(20, 10), P(10, 20), kL, square, 100));
    // A view far smaller than the region misjudges the inside.
    EXPECT_FALSE(IsInteriorDiagonal(P(0, 0), P(20, 10), kL, kL, 0.1));
}

TEST(TriangulateOutline, TriangleIsReturnedAsItIs) {
    const Split split = SplitOutline({P(0, 0), P(4, 0), P(0, 3)});
    ASSERT_TRUE(split.result.success);
    EXPECT_TRUE(split.diagonals.empty());
    EXPECT_EQ(split.result.triangles, (std::vector<TAcadTriangle>{{P(0, 0), P(4, 0), P(0, 3)}}));
}

TEST(TriangulateOutline, SquareCutsItsFirstCornerThenTakesTheRest) {
    const Split split = SplitOutline(kSquare);
    ASSERT_TRUE(split.result.success);
    EXPECT_EQ(split.diagonals, (std::vector<TAcadLine>{{P(0, 10), P(10, 0)}}));
    EXPECT_EQ(split.result.triangles, (std::vector<TAcadTriangle>{
                                          {P(0, 10), P(0, 0), P(10, 0)},
                                          {P(10, 0), P(10, 10), P(0, 10)},
                                      }));
}

// Traced by hand: the first corner is refused (its diagonal's midpoint is the reflex vertex),
// the second is cut but its follow-up leaves the outline, the first is refused again, then
// the reflex corner, and the fan from (10,20) finishes the job.
TEST(TriangulateOutline, LShapeRefusesCornersAndStillSplitsInFour) {
    const Split split = SplitOutline(kL);
    ASSERT_TRUE(split.result.success);
    EXPECT_EQ(split.diagonals, (std::vector<TAcadLine>{
                                   {P(0, 0), P(20, 10)},
                                   {P(10, 10), P(0, 20)},
                                   {P(0, 0), P(10, 10)},
                               }));
    EXPECT_EQ(split.result.triangles, (std::vector<TAcadTriangle>{
                                          {P(0, 0), P(20, 0), P(20, 10)},
                                          {P(10, 10), P(10, 20), P(0, 20)},
                                          {P(0, 0), P(0, 20), P(10, 10)},
                                          {P(0, 0), P(20, 10), P(10, 10)},
                                      }));
}

TEST(TriangulateOutline, RegularHexagonIsOneCutAndTwoFollowUps) {
    std::vector<TAcadPoint> hexagon;
    for (int k = 0; k < 6; ++k) {
        hexagon.push_back(P(10 * std::cos(k * kPi / 3), 10 * std::sin(k * kPi / 3)));
    }
    const Split split = SplitOutline(hexagon);
    ASSERT_TRUE(split.result.success);
    const std::vector<TAcadTriangle>& t = split.result.triangles;
    ASSERT_EQ(t.size(), 4u);
    ASSERT_EQ(split.diagonals.size(), 3u);
    // A search cut (E, F, G), then the fan from W1: (W1, W2, W3) and (W1, W3, W4), where W2
    // and W3 are the cut's ends E and G in one order or the other.
    EXPECT_EQ(split.diagonals[0], (TAcadLine{t[0].p1, t[0].p3}));
    EXPECT_EQ(t[1].p1, t[2].p1);
    EXPECT_EQ(t[1].p3, t[2].p2);
    EXPECT_TRUE((t[1].p2 == t[0].p1 && t[1].p3 == t[0].p3) ||
                (t[1].p2 == t[0].p3 && t[1].p3 == t[0].p1));
    EXPECT_EQ(split.diagonals[1], (TAcadLine{t[1].p1, t[1].p3}));
    EXPECT_EQ(split.diagonals[2], (TAcadLine{t[2].p1, t[2].p3}));
}

// The 60-degree passes alone, as the split always ran them.
TEST(TriangulateOutline, FailuresEndQuietlyAfterTheirPasses) {
    struct Case {
        const char* name;
        std::vector<TAcadPoint> outline;
        double viewSize;
    };
    const Case cases[] = {
        {"empty", {}, 1000},
        {"one vertex", {P(1, 1)}, 1000},
        {"two vertices", {P(0, 0), P(10, 0)}, 1000},
        {"view far too small", kSquare, 0.1},
        {"no view", kSquare, 0},
        {"view not a number", kSquare, std::nan("")},
        {"all points equal", {P(3, 3), P(3, 3), P(3, 3), P(3, 3)}, 1000},
        {"collinear", {P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0)}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Split split = StrictSplit(c.outline, c.viewSize);
        EXPECT_FALSE(split.result.success);
        EXPECT_TRUE(split.diagonals.empty());
    }
}

// With the completion, only what has no sound split at all fails, before anything is drawn.
TEST(TriangulateOutline, OutlinesWithoutASoundSplitFailBeforeAnyDiagonal) {
    struct Case {
        const char* name;
        std::vector<TAcadPoint> outline;
    };
    const Case cases[] = {
        {"empty", {}},
        {"one vertex", {P(1, 1)}},
        {"two vertices", {P(0, 0), P(10, 0)}},
        {"two distinct vertices", {P(0, 0), P(10, 0), P(0, 0), P(10, 0), P(10, 0)}},
        {"all points equal", {P(3, 3), P(3, 3), P(3, 3), P(3, 3)}},
        {"no area", {P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0)}},
        {"flat triangle", {P(0, 0), P(2, 0), P(1, 0)}},
        {"bow tie", {P(0, 0), P(10, 10), P(10, 0), P(0, 10)}},
        {"figure eight",
         {P(0, 0), P(10, 0), P(10, 10), P(20, 10), P(20, 20), P(5, 20), P(5, -5), P(0, -5)}},
        {"crossing through a vertex",
         {P(0, 0), P(10, 0), P(10, 10), P(5, 0), P(5, -10), P(0, -10)}},
        {"coordinate not a number", {P(0, 0), P(10, 0), P(std::nan(""), 10), P(0, 10)}},
        // No two edges cross, but the outline runs over itself: part of it would be counted
        // twice (each split of these once gave one triangle twice).
        {"loop inside the outline from a repeated vertex",
         {P(0, 0), P(10, 0), P(20, 0), P(25, 10), P(10, 10), P(20, 5), P(25, 10), P(10, 10.001),
          P(0, 10)}},
        {"loop behind a repeated vertex written twice",
         {P(0, 1), P(10, 10), P(100, 10), P(100, 10), P(110, 1), P(0, 1010), P(100, 10), P(10, 0),
          P(0, 0)}},
        {"an edge doubling back along another",
         {P(101, 0), P(0, 0), P(10, 0), P(10, 1), P(0, 0), P(0, 10)}},
        // n - 2 triangles of these always hold one of no area: a vertex written twice in a
        // row, and outlines whose parts meet at a single point (two lots joined at a corner,
        // a corner pressed against an edge from inside).
        {"a vertex repeated in a row", {P(0, 0), P(10, 0), P(10, 10), P(10, 10), P(0, 10)}},
        {"the last vertex repeating the first", {P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)}},
        {"two squares joined at a corner",
         {P(0, 0), P(10, 0), P(10, 10), P(20, 10), P(20, 20), P(10, 20), P(10, 10), P(0, 10)}},
        {"two squares joined at a corner, clockwise",
         {P(0, 10), P(10, 10), P(10, 20), P(20, 20), P(20, 10), P(10, 10), P(10, 0), P(0, 0)}},
        {"a corner pressed against an edge from inside",
         {P(0, 0), P(20, 0), P(20, 10), P(10, 0), P(0, 10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Split split = SplitOutline(c.outline, 1000);
        EXPECT_FALSE(split.result.success);
        EXPECT_TRUE(split.diagonals.empty());
        EXPECT_EQ(split.result.completedTriangles, 0);
    }
}

// Vertices closer than the plain split's match tolerance, an outline touching itself without
// pinching, and a cut through a vertex still split soundly, every triangle with area.
TEST(TriangulateOutline, CloseAndRepeatedVerticesSplitSoundly) {
    const std::vector<TAcadPoint> cases[] = {
        {P(0, 0), P(10, 0), P(20, 0), P(25, 20), P(10, 10.001), P(10, 10)},
        // A triangular hole whose corner reaches the outer edge at a vertex visited twice.
        {P(-10, -10), P(0, -10), P(-5, 0), P(5, 0), P(0, -10), P(10, -10), P(10, 10), P(-10, 10)},
        // A corner touching an edge from outside: the edge's triangle keeps it on its side.
        {P(0, 0), P(30, 0), P(30, 30), P(-10, 30), P(-10, -10), P(10, -10), P(10, 0), P(5, -5)},
        // The first cut runs through (100, 10) and leaves a spike whose last corner turns
        // the other way; the split must not take those three points for a triangle.
        {P(0, 0), P(110, 0), P(0, 1010), P(0, 110), P(100, 10)},
    };
    for (const auto& outline : cases) {
        SCOPED_TRACE(::testing::Message()
                     << outline.size() << " vertices from " << outline[0].x << "," << outline[0].y);
        const Split split = SplitOutline(outline, ViewSizeFor(outline));
        ASSERT_TRUE(split.result.success);
        EXPECT_EQ(SoundnessProblem(outline, split.result.triangles, true), "");
        EXPECT_EQ(DiagonalThroughVertex(outline, split.diagonals), "");
    }
}

// A T lot as surveyed: the stem's inner corners and the bar's lower left corner on one line.
// The split took the diagonal from the right inner corner to the bar's corner, through the
// left inner corner, and numbered a triangle of no area. Wherever the list starts and
// whichever way it runs, the 15 vertices give 13 triangles with area.
TEST(TriangulateOutline, ATLotWithItsInnerCornersOnOneLineHasNoTriangleOfNoArea) {
    const std::vector<TAcadPoint> lot = {
        P(40074.186, 40000.000), P(42707.306, 40000.098), P(44140.258, 40000.237),
        P(49549.997, 40000.000), P(49549.997, 48358.045), P(52511.268, 48358.503),
        P(53145.520, 48358.165), P(54005.395, 48357.205), P(59624.183, 48358.045),
        P(59623.329, 51777.090), P(59623.390, 53801.831), P(59624.183, 62520.839),
        P(30000.000, 62520.839), P(30000.000, 48358.045), P(40074.186, 48358.045)};
    for (bool reversed : {false, true}) {
        for (std::size_t start = 0; start < lot.size(); ++start) {
            SCOPED_TRACE(::testing::Message()
                         << "from vertex " << start << (reversed ? ", reversed" : ""));
            std::vector<TAcadPoint> outline = reversed ? Reversed(lot) : lot;
            std::rotate(outline.begin(), outline.begin() + static_cast<std::ptrdiff_t>(start),
                        outline.end());
            const Split split = SplitOutline(outline, 100000);
            ASSERT_TRUE(split.result.success);
            EXPECT_EQ(SoundnessProblem(outline, split.result.triangles, true), "");
            EXPECT_EQ(DiagonalThroughVertex(outline, split.diagonals), "");
        }
    }
}

// A view too small for the region makes the passes refuse every corner; the completion does
// not need the view.
TEST(TriangulateOutline, AViewTooSmallForTheRegionIsCompleted) {
    for (double viewSize : {0.1, 0.0, std::nan("")}) {
        SCOPED_TRACE(viewSize);
        const Split split = SplitOutline(kSquare, viewSize);
        ASSERT_TRUE(split.result.success);
        EXPECT_TRUE(split.result.completed);
        EXPECT_EQ(split.result.completedTriangles, 2);
        EXPECT_EQ(split.diagonals.size(), 1u);
        EXPECT_EQ(SoundnessProblem(kSquare, split.result.triangles, true), "");
    }
}

// A comb with six teeth: every cut needs a longer run of refusals, and the passes run out
// after 17 cuts. The diagonals reported until then stay reported, one per cut.
TEST(TriangulateOutline, RunningOutOfPassesKeepsTheDiagonalsReported) {
    const std::vector<TAcadPoint> comb = CombOutline(6, 2000, 1000, 8000, 3000);
    const Split split = StrictSplit(comb, 1e6);
    EXPECT_FALSE(split.result.success);
    EXPECT_EQ(split.diagonals.size(), 17u);
    EXPECT_EQ(split.result.triangles.size(), split.diagonals.size());

    // The completion keeps them, in their order, and cuts the rest after them.
    const Split completed = SplitOutline(comb, 1e6);
    ASSERT_TRUE(completed.result.success);
    ASSERT_EQ(completed.diagonals.size(), comb.size() - 3);
    EXPECT_TRUE(
        std::equal(split.diagonals.begin(), split.diagonals.end(), completed.diagonals.begin()));
    EXPECT_TRUE(std::equal(split.result.triangles.begin(), split.result.triangles.end(),
                           completed.result.triangles.begin()));
    EXPECT_EQ(completed.result.completedTriangles, static_cast<int>(comb.size() - 2 - 17));
    EXPECT_EQ(SoundnessProblem(comb, completed.result.triangles, true), "");
}

// The inside test's half counts took these cuts for inside: the split reported success with
// a triangle outside the parcel, and the area table over-stated the area.
TEST(TriangulateOutline, ACutWhoseTriangleLeavesTheOutlineIsRefused) {
    struct Case {
        const char* name;
        std::vector<TAcadPoint> outline;
        double viewSize;
    };
    const Case cases[] = {
        // The upward ray from (2, 3.5) touches (2, 4) and (2, 5) without crossing.
        {"four points", {P(2, 5), P(4, 2), P(2, 4), P(0, 0)}, 1000},
        // The last triangle ran outside the point 0.8 mm inside the west side.
        {"L lot",
         {P(30000, 40000), P(32156.050, 39999.724), P(35962.974, 39999.614),
          P(36004.644, 40000.661), P(44263.460, 40000.000), P(44264.096, 44756.056),
          P(44263.460, 50048.962), P(40906.795, 50048.843), P(37643.638, 50047.965),
          P(36430.835, 50048.962), P(36430.835, 57409.089), P(33534.180, 57409.103),
          P(32516.708, 57409.978), P(30000.000, 57409.089), P(30000.814, 52967.281)},
         100000},
        {"T lot",
         {P(34751.246, 40000.000), P(39199.069, 40000.371), P(40779.210, 40000.000),
          P(40778.881, 43488.953), P(40778.493, 44980.259), P(40778.352, 46341.267),
          P(40779.210, 50333.346), P(45530.456, 50333.346), P(45530.456, 62978.989),
          P(40766.887, 62978.721), P(33289.714, 62979.322), P(30000.000, 62978.989),
          P(30000.273, 56208.350), P(30000.000, 50333.346), P(34751.246, 50333.346),
          P(34751.296, 48704.172), P(34751.361, 42851.640)},
         100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Split plain = PlainSplit(c.outline, c.viewSize);
        ASSERT_TRUE(plain.result.success);
        EXPECT_NE(SoundnessProblem(c.outline, plain.result.triangles), "");  // the old fault
        const Split split = SplitOutline(c.outline, c.viewSize);
        ASSERT_TRUE(split.result.success);
        EXPECT_EQ(split.diagonals.size(), c.outline.size() - 3);
        EXPECT_EQ(SoundnessProblem(c.outline, split.result.triangles), "");
    }
    const Split four = SplitOutline(cases[0].outline, 1000);
    ASSERT_EQ(four.result.triangles.size(), 2u);
    EXPECT_DOUBLE_EQ(
        TriangleArea(four.result.triangles[0]) + TriangleArea(four.result.triangles[1]), 2.0);
}

// Parcels the plain 60-degree passes give up on: corners whose diagonals run exactly through
// other vertices, long runs of refusals. The checked passes, refusing those diagonals, split
// the lots alone; the completion finishes the rest. Every triangle has area.
TEST(TriangulateOutline, ParcelsThePassesGiveUpOnAreCompleted) {
    std::mt19937_64 random(0xb0d);
    const std::vector<TAcadPoint> flag = {P(36939.844, 40000),     P(39055.714, 40000),
                                          P(39055.714, 59958.541), P(49313.435, 59958.541),
                                          P(49313.435, 71261.177), P(30000, 71261.177),
                                          P(30000, 59958.541),     P(36939.844, 59958.541)};
    struct Case {
        NamedOutline outline;
        bool completed;
    };
    const Case cases[] = {
        {{"flag lot", flag}, false},
        {{"flag lot with boundary points on its sides", WithBoundaryPoints(random, flag, 4, 0)},
         false},
        {{"comb of 8 teeth", Translated(CombOutline(8, 2000, 1000, 8000, 3000), 30000, 40000)},
         true},
        {{"T lot", Translated(TOutline(25000, 30000, 4000, 9000), 30000, 40000)}, false},
        {{"alternating 12-point star", AlternatingStar(6, 20000, 5000)}, true},
        {{"spiral", Translated(SpiralOutline(14, 2000, 5000), 30000, 40000)}, true},
    };
    for (const Case& c : cases) {
        const std::vector<TAcadPoint>& points = c.outline.points;
        SCOPED_TRACE(::testing::Message()
                     << c.outline.name << ", " << points.size() << " vertices");
        const double viewSize = ViewSizeFor(points);
        ASSERT_FALSE(PlainSplit(points, viewSize).result.success);
        const Split split = SplitOutline(points, viewSize);
        ASSERT_TRUE(split.result.success);
        EXPECT_EQ(split.result.completed, c.completed);
        EXPECT_EQ(split.result.completedTriangles > 0, c.completed);
        EXPECT_EQ(split.diagonals.size(), points.size() - 3);
        EXPECT_EQ(SoundnessProblem(points, split.result.triangles, true), "");
        EXPECT_EQ(DiagonalThroughVertex(points, split.diagonals), "");
    }
}

// Whatever the simple outline, the split is sound: h - 2 triangles with area whose corners are
// its vertices, inside it, not overlapping, adding up to its area, and h - 3 diagonals, none
// through a vertex. Where the plain 60-degree split was already sound with every triangle of
// some area, the result is exactly the plain one.
struct PropertyTally {
    int runs = 0;
    int soundBefore = 0;
};

void CheckSplit(const std::vector<TAcadPoint>& outline, PropertyTally& tally) {
    const double viewSize = ViewSizeFor(outline);
    const Split split = SplitOutline(outline, viewSize);
    ++tally.runs;
    const Split plain = PlainSplit(outline, viewSize);
    if (plain.result.success && SoundnessProblem(outline, plain.result.triangles, true).empty()) {
        ++tally.soundBefore;
        ASSERT_EQ(split.result.success, plain.result.success);
        ASSERT_EQ(split.diagonals, plain.diagonals);
        ASSERT_EQ(split.result.triangles, plain.result.triangles);
        EXPECT_FALSE(split.result.completed);
    }
    ASSERT_TRUE(split.result.success);
    ASSERT_EQ(split.diagonals.size(), outline.size() - 3);
    ASSERT_EQ(SoundnessProblem(outline, split.result.triangles, true), "");
    ASSERT_EQ(DiagonalThroughVertex(outline, split.diagonals), "");
}

TEST(TriangulateOutlineProperty, StarShapedOutlinesInBothOrientations) {
    std::mt19937_64 random(0x7a55e1);
    PropertyTally tally;
    for (int i = 0; i < 2000 && !HasFatalFailure(); ++i) {
        const int vertices = 3 + i % 58;
        SCOPED_TRACE(::testing::Message() << "outline " << i << ", " << vertices << " vertices");
        CheckSplit(StarOutline(random, vertices, i % 2 == 1), tally);
    }
    // Nearly every star splits soundly without the completion; a few long ones run out of
    // passes.
    EXPECT_GT(tally.soundBefore, tally.runs * 95 / 100);
}

TEST(TriangulateOutlineProperty, RectilinearLots) {
    std::mt19937_64 random(0x107);
    std::uniform_real_distribution<double> size(1000, 20000);
    PropertyTally tally;
    for (int i = 0; i < 400 && !HasFatalFailure(); ++i) {
        const double a = size(random), b = size(random), c = size(random), d = size(random);
        const std::vector<std::vector<TAcadPoint>> lots = {
            LOutline(a + b, c + d, a, c),
            UOutline(2 * a + b, c + d, a, c),
            TOutline(2 * a + b, c + d, b, c),
            FlagOutline(a / 5, c, a + b, d),
            CombOutline(1 + i % 5, a / 4, b / 4, c, d / 3),
            CombOutline(3 + i % 8, a / 4, b / 4, c, d / 3),
            SpiralOutline(4 + i % 12, 500 + a / 10, 2500 + a / 5),
            AlternatingStar(3 + i % 10, a + b, a / 2),
        };
        for (const auto& lot : lots) {
            SCOPED_TRACE(::testing::Message()
                         << "lot set " << i << ", " << lot.size() << " vertices");
            CheckSplit(lot, tally);
            CheckSplit(Reversed(lot), tally);
        }
    }
    // T lots, whose stem corners lie on the bar's edge, often get a plain split with a
    // diagonal through one of them and a triangle of no area, or a flat remainder that the
    // passes cannot cut; the others split soundly without the completion.
    EXPECT_GT(tally.soundBefore, tally.runs * 70 / 100);
}

// Flag lots as surveyed: a 10-40 m flag reached by a 2-4 m pole, far from the origin, with
// and without boundary points on their sides or a millimetre off them.
TEST(TriangulateOutlineProperty, FlagLotsWithSurveyedBoundaryPoints) {
    std::mt19937_64 random(0xf1a9);
    std::uniform_real_distribution<double> across(10000, 40000), pole(2000, 4000),
        poleLength(5000, 25000), where(0, 1);
    PropertyTally tally;
    for (int i = 0; i < 300 && !HasFatalFailure(); ++i) {
        const double flagW = across(random), flagH = across(random), poleW = pole(random);
        const double poleX = std::round(where(random) * (flagW - poleW));
        const std::vector<TAcadPoint> lot =
            Translated(PoleLotOutline(poleX, std::round(poleW), std::round(poleLength(random)),
                                      std::round(flagW), std::round(flagH)),
                       30000, 40000);
        const std::vector<std::vector<TAcadPoint>> lots = {
            lot,
            WithBoundaryPoints(random, lot, 1 + i % 6, 0),
            WithBoundaryPoints(random, lot, 1 + i % 6, 1),
            WithBoundaryPoints(
                random,
                Translated(LOutline(flagW, flagH + pole(random), poleX + 500, flagH / 3), 30000,
                           40000),
                2 + i % 5, 0.3 + where(random)),
        };
        for (const auto& outline : lots) {
            SCOPED_TRACE(::testing::Message()
                         << "lot set " << i << ", " << outline.size() << " vertices");
            CheckSplit(outline, tally);
            CheckSplit(Reversed(outline), tally);
        }
    }
}

// Failing splits (passes running out, a view too small for the region) and long outlines
// go through the rejected list and the fan far more; the diagonals must still agree.
TEST(TriangulateOutlineProperty, AgreesWithThePlainSplitWhenItFails) {
    std::mt19937_64 random(0xfa11);
    std::uniform_real_distribution<double> viewOf(500, 50000);
    for (int i = 0; i < 120 && !HasFatalFailure(); ++i) {
        const std::vector<std::vector<TAcadPoint>> outlines = {
            CombOutline(6 + i % 20, 2000, 1000, 8000, 3000),
            StarOutline(random, 20 + i % 150, i % 2 == 0),
        };
        for (const auto& outline : outlines) {
            const double viewSize = viewOf(random);
            SCOPED_TRACE(::testing::Message() << "outline " << i << ", " << outline.size()
                                              << " vertices, view " << viewSize);
            const Split split = StrictSplit(outline, viewSize);
            const Split plain = PlainSplit(outline, viewSize);
            ASSERT_EQ(split.result.success, plain.result.success);
            ASSERT_EQ(split.diagonals, plain.diagonals);
            ASSERT_EQ(split.result.triangles, plain.result.triangles);
        }
    }
}

}  // namespace
}  // namespace tarsel::geometry
