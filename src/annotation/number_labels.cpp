/*
 * Places a triangle's number in the drawing. A label point is found first: the triangle's
 * incenter, or, when a base and the foot of its height are known, the incenter of the larger part.
 * A circle of style.circleRadius is drawn there on the style's text layer, and the number is
 * written at the same point, centred and turned by the drawing's base angle. The number text
 * carries the triangle's side-length tag, sent by automation calls or, for targets taking the
 * fragment road, as an inserted DXF fragment; every object drawn is passed to target.Record.
 */
#include "annotation/number_labels.h"

#include <string>

#include "annotation/triangle_tag.h"
#include "cadlink/drawing_services.h"

namespace tarsel::annotation {

using cadlink::Call;
using cadlink::ObjectRef;
using cadlink::PointToVariant;
using cadlink::Variant;
using geometry::TAcadPoint;

// Any angDir other than 1 negates the base angle: angBase 0.5 with angDir 0 gives -0.5.
double NumberTextRotation(double angBase, int angDir) {
    return angDir == 1 ? angBase : -angBase;
}

std::optional<TAcadPoint> TriangleNumberPoint(const geometry::TAcadTriangle& t) {
    return geometry::TriangleIncenter(t.p1, t.p2, t.p3);
}

std::optional<TAcadPoint> BaseHeightNumberPoint(const BaseAndFoot& bf) {
    if (!bf.footFound) return std::nullopt;
    // The foot splits the triangle into base1-apex-foot and base2-apex-foot, which share the
    // height h; the label goes to the incenter of the larger part, and a tie picks the base2 side.
    const double h = geometry::PointDistance(bf.apex, bf.foot);
    const double area1 = geometry::AreaFromSides(h, geometry::PointDistance(bf.base1, bf.apex),
                                                 geometry::PointDistance(bf.base1, bf.foot));
    const double area2 = geometry::AreaFromSides(h, geometry::PointDistance(bf.base2, bf.apex),
                                                 geometry::PointDistance(bf.base2, bf.foot));
    if (area1 > area2) return geometry::TriangleIncenter(bf.base1, bf.apex, bf.foot);
    return geometry::TriangleIncenter(bf.base2, bf.apex, bf.foot);
}

namespace {

void WriteNumberAt(const LabelTarget& target, const LabelStyle& style, const TAcadPoint& label,
                   const TriangleTag& tag, int number) {
    const ObjectRef& doc = target.doc;
    const bool fragmentRoad = UsesFragmentRoad(target.targetProgId);
    const double r = NumberTextRotation(style.angles.angleBase, style.angles.angleDirection);
    const std::string& layer = style.textLayer;
    (void)cadlink::EnsureLayer(doc, layer, false);

    const ObjectRef modelSpace = cadlink::GetObject(doc, "ModelSpace");
    const ObjectRef circle =
        Call(modelSpace, "AddCircle", {PointToVariant(label), Variant(style.circleRadius)})
            .AsObject();
    cadlink::Put(circle, "Layer", Variant(layer));
    Call(circle, "Update", {});
    // The circle is recorded before the text is tried, so it stays recorded even when the fragment
    // road throws.
    target.Record(circle);

    if (fragmentRoad) {
        const std::optional<std::int64_t> id = InsertTagFragment(
            target, BuildTagFragment(layer, label, number, style.numberHeight, r, tag));
        // Nothing more is recorded when the drawing reports no last entity.
        if (id) target.Record(*id);
        return;
    }
    const ObjectRef text =
        Call(modelSpace, "AddText",
             {Variant(std::to_string(number)), PointToVariant(label), Variant(style.numberHeight)})
            .AsObject();
    cadlink::Put(text, "Rotation", Variant(r));
    cadlink::Put(text, "Alignment", Variant(std::int32_t{10}));  // middle centre
    // The alignment point is also the circle's centre, so the middle-centred number sits inside
    // the circle.
    cadlink::Put(text, "TextAlignmentPoint", PointToVariant(label));
    cadlink::Put(text, "Layer", Variant(layer));
    const TagXdata xdata = TriangleTagXdata(tag);
    Call(text, "SetXdata", {xdata.types, xdata.values});
    Call(text, "Update", {});
    target.Record(text);
}

}  // namespace

bool WriteTriangleNumber(const LabelTarget& target, const LabelStyle& style,
                         const geometry::TAcadTriangle& triangle, int number) {
    const auto label = TriangleNumberPoint(triangle);
    if (!label) return false;
    WriteNumberAt(target, style, *label, TagOf(triangle), number);
    return true;
}

bool WriteBaseHeightNumber(const LabelTarget& target, const LabelStyle& style,
                           const geometry::TAcadTriangle& triangle, const BaseAndFoot& bf,
                           int number) {
    const auto label = BaseHeightNumberPoint(bf);
    if (!label) return false;
    // The tag holds the side lengths of the whole triangle, not of the part the label sits in.
    WriteNumberAt(target, style, *label, TagOf(triangle), number);
    return true;
}

}  // namespace tarsel::annotation
