// The drawing the DXF benchmarks open and save: the mix of a survey drawing (lines, polylines
// with a bulge, circles, arcs, texts) on a few layers, laid out on a grid. With japanese, the
// layers are named and the points numbered in Japanese, and the drawing is saved in Shift-JIS
// (ANSI_932), as Japanese surveyors' drawings are.
#pragma once

#include <cstddef>
#include <string>

#include "minicad/drawing.h"

namespace tarsel::bench {

inline minicad::Drawing SurveyDrawing(std::size_t entities, bool japanese = false) {
    using namespace minicad;
    Drawing d;
    const std::string parcel = japanese ? "筆界線" : "PARCEL", road = japanese ? "道路" : "ROAD",
                      text = japanese ? "文字" : "TEXT", points = japanese ? "筆界点" : "POINTS";
    const std::string number = japanese ? "筆界点12-" : "12-";
    if (japanese) d.codePage = 932;
    for (const std::string& layer : {parcel, road, text, points}) d.layers.push_back(Layer{layer});
    d.entities.reserve(entities);
    for (std::size_t i = 0; i < entities; ++i) {
        const double x = double(i % 400) * 25.0 + 0.125 * double(i % 7);
        const double y = double(i / 400) * 25.0 + 0.375;
        Entity e;
        e.id = d.nextId++;
        switch (i % 5) {
            case 0:
                e.layer = parcel;
                e.data = LineData{{x, y, 0}, {x + 24.5, y + 3.25, 0}};
                break;
            case 1: {
                e.layer = road;
                PolylineData pl;
                pl.closed = i % 2 == 0;
                pl.vertices = {{x, y, 0}, {x + 10, y, 0.25}, {x + 10, y + 10, 0}, {x, y + 12, 0}};
                e.data = pl;
                break;
            }
            case 2:
                e.layer = points;
                e.data = CircleData{{x, y, 0}, 0.5};
                break;
            case 3:
                e.layer = road;
                e.data = ArcData{{x, y, 0}, 7.5, 0.25, 2.0};
                break;
            default: {
                e.layer = text;
                TextData t;
                t.text = number + std::to_string(i);
                t.insertion = {x, y, 0};
                t.height = 2.5;
                e.data = t;
                break;
            }
        }
        d.entities.push_back(std::move(e));
    }
    return d;
}

}  // namespace tarsel::bench
