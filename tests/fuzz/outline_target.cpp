// An outline from a text file, then the split the palette makes of it: every split either
// fails cleanly or is sound: n - 2 triangles made of outline vertices, each with area by exact
// orientation, covering exactly the outline's area, and no diagonal through a vertex.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/outline_text.h"
#include "geometry/outline_triangulation.h"
#include "targets.h"

namespace tarsel::fuzz {
namespace {

using geometry::TAcadPoint;
using geometry::Turn;

// The split is quadratic and more in the vertices; parcels have tens of them.
constexpr std::size_t kMaxVertices = 48;

long double TwiceArea(const TAcadPoint& a, const TAcadPoint& b, const TAcadPoint& c) {
    return (static_cast<long double>(b.x) - a.x) * (static_cast<long double>(c.y) - a.y) -
           (static_cast<long double>(b.y) - a.y) * (static_cast<long double>(c.x) - a.x);
}

// An outline vertex on the diagonal between its ends: the triangles can then cover the
// outline only with one of no area among them.
bool RunsThroughAVertex(const geometry::TAcadLine& d, const std::vector<TAcadPoint>& outline) {
    return std::any_of(outline.begin(), outline.end(), [&](const TAcadPoint& v) {
        if ((v.x == d.st.x && v.y == d.st.y) || (v.x == d.ed.x && v.y == d.ed.y)) return false;
        return geometry::Orientation(d.st, d.ed, v) == Turn::Collinear &&
               std::min(d.st.x, d.ed.x) <= v.x && v.x <= std::max(d.st.x, d.ed.x) &&
               std::min(d.st.y, d.ed.y) <= v.y && v.y <= std::max(d.st.y, d.ed.y);
    });
}

}  // namespace

void FuzzOutline(Input input) {
    const geometry::ParsedOutline parsed = geometry::ParseOutlineText(AsText(input));
    if (!parsed.Ok()) {
        if (!parsed.vertices.empty()) Broken("outline", "an error that leaves vertices");
        return;
    }
    const auto& outline = parsed.vertices;
    if (outline.size() > kMaxVertices) return;
    double scale = 0;
    for (const TAcadPoint& p : outline) scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
    const double viewSize = scale > 0 ? 20 * scale : 1;

    for (geometry::SplitMode mode : {geometry::SplitMode::Completed, geometry::SplitMode::Plain}) {
        std::vector<geometry::TAcadLine> diagonals;
        const geometry::OutlineSplit split = geometry::TriangulateOutline(
            outline, viewSize,
            [&](const TAcadPoint& start, const TAcadPoint& end) {
                diagonals.push_back({start, end});
            },
            mode);
        if (mode == geometry::SplitMode::Plain) continue;
        // Even a failed split leaves its diagonals drawn.
        for (const geometry::TAcadLine& d : diagonals)
            if (RunsThroughAVertex(d, outline)) Broken("outline", "a diagonal through a vertex");
        if (!split.success) continue;
        if (split.triangles.size() + 2 != outline.size() || diagonals.size() + 3 != outline.size())
            Broken("outline", "not n - 2 triangles and n - 3 diagonals");
        long double outlineArea = 0;
        for (std::size_t i = 0; i < outline.size(); ++i)
            outlineArea += TwiceArea({0, 0, 0}, outline[i], outline[(i + 1) % outline.size()]);
        long double triangles = 0;
        for (const geometry::TAcadTriangle& t : split.triangles) {
            for (const TAcadPoint& p : {t.p1, t.p2, t.p3})
                if (std::find(outline.begin(), outline.end(), p) == outline.end())
                    Broken("outline", "a triangle corner that is not an outline vertex");
            if (geometry::Orientation(t.p1, t.p2, t.p3) == Turn::Collinear)
                Broken("outline", "a triangle of no area");
            triangles += std::abs(TwiceArea(t.p1, t.p2, t.p3));
        }
        const long double tolerance = 1e-9L * (static_cast<long double>(scale) * scale + 1) *
                                      static_cast<long double>(outline.size());
        if (std::isfinite(static_cast<double>(tolerance)) &&
            std::abs(triangles - std::abs(outlineArea)) > tolerance)
            Broken("outline", "the triangles do not add up to the outline's area");
    }
}

}  // namespace tarsel::fuzz
