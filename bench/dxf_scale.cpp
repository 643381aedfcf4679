// Large and crafted drawings for bench/dxf_scale.sh, which times each step in a process of
// its own so that the peak memory it reports is that step's alone:
//   dxf_scale make <entities> <R12|R2000|...> <file> [ja]
//                                                      a survey drawing of that many entities
//                                                      (in Japanese, Shift-JIS, with ja)
//   dxf_scale bare <entities> <R12|R2000> <file>       as simple programs and exporters write:
//                                                      no handles, no TABLES; lines (and
//                                                      texts in R2000), LF, codes unpadded
//   dxf_scale layers <n> <one|each> <file>             n lines on one layer or each on its own
//   dxf_scale fanout <levels> <copies> <file>          each block inserting the next `copies` times
//   dxf_scale chain <length> <file>                    each block inserting the next once
//   dxf_scale open <file>                              read it; says how long ReadDxfFile took
//   dxf_scale open-again <file> <times>                read it that many times in this process;
//                                                      says how long the fastest but the first took
//   dxf_scale open-save <file> <out>                   read it, save it as read; says how long
//   dxf_scale extents <file>                           read it and measure the model's extents
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "minicad/document.h"
#include "minicad/drawing.h"
#include "minicad/dxf.h"
#include "survey_drawing.h"

namespace {

using namespace tarsel::minicad;

std::size_t Count(const char* text) {
    std::size_t n = 0;
    const std::string_view s(text);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc{} || end != s.data() + s.size())
        throw std::runtime_error("not a count: " + std::string(s));
    return n;
}

Entity Line(Drawing& d, std::string layer, const Point3& a, const Point3& b) {
    Entity e;
    e.id = d.nextId++;
    e.layer = std::move(layer);
    e.data = LineData{a, b};
    return e;
}

Entity Ref(Drawing& d, std::string block, const Point3& at) {
    Entity e;
    e.id = d.nextId++;
    e.data = InsertData{std::move(block), at};
    return e;
}

Drawing Layers(std::size_t n, bool each) {
    Drawing d;
    for (std::size_t i = 0; i < n; ++i) {
        std::string layer = each ? "L" + std::to_string(i) : "ONE";
        if (each || i == 0) d.layers.push_back(Layer{layer});
        const double x = double(i);
        d.entities.push_back(Line(d, layer, {x, 0, 0}, {x, 1, 0}));
    }
    return d;
}

Drawing FanOut(std::size_t levels, std::size_t copies) {
    Drawing d;
    for (std::size_t level = 0; level < levels; ++level) {
        Block b{"F" + std::to_string(level), {}, {}};
        if (level + 1 == levels)
            b.entities.push_back(Line(d, "0", {0, 0, 0}, {1, 1, 0}));
        else
            for (std::size_t c = 0; c < copies; ++c)
                b.entities.push_back(Ref(d, "F" + std::to_string(level + 1), {}));
        d.blocks.push_back(std::move(b));
    }
    d.entities.push_back(Ref(d, "F0", {1000, 1000, 0}));
    d.entities.push_back(Line(d, "0", {0, 0, 0}, {100, 0, 0}));
    return d;
}

Drawing Chain(std::size_t length) {
    Drawing d;
    d.blocks.reserve(length);
    for (std::size_t i = 0; i + 1 < length; ++i) {
        Block b{"C" + std::to_string(i), {}, {}};
        b.entities.push_back(Ref(d, "C" + std::to_string(i + 1), {1, 0, 0}));
        d.blocks.push_back(std::move(b));
    }
    Block last{"C" + std::to_string(length - 1), {}, {}};
    last.entities.push_back(Line(d, "0", {0, 0, 0}, {1, 1, 0}));
    d.blocks.push_back(std::move(last));
    d.entities.push_back(Ref(d, "C0", {}));
    return d;
}

// Written by hand rather than through minicad's writer, which would add the handles and
// tables such files lack.
void WriteBare(const char* path, std::size_t entities, bool r12) {
    std::ofstream out(path, std::ios::binary);
    if (!out) throw std::runtime_error(std::string("cannot write ") + path);
    const auto number = [](double v) {
        char buffer[32];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
        return std::string(buffer, end);
    };
    out << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n"
        << (r12 ? "AC1009" : "AC1015") << "\n0\nENDSEC\n0\nSECTION\n2\n"
        << "ENTITIES\n";
    for (std::size_t i = 0; i < entities; ++i) {
        const double x = double(i % 400) * 25.0 + 0.125 * double(i % 7);
        const double y = double(i / 400) * 25.0 + 0.375;
        if (!r12 && i % 2 == 1) {
            out << "0\nTEXT\n8\nTEXT\n10\n"
                << number(x) << "\n20\n"
                << number(y) << "\n40\n2.5\n1\n12-" << i << "\n";
        } else {
            out << "0\nLINE\n8\n0\n10\n"
                << number(x) << "\n20\n"
                << number(y) << "\n11\n"
                << number(x + 24.5) << "\n21\n"
                << number(y + 3.25) << "\n";
        }
    }
    out << "0\nENDSEC\n0\nEOF\n";
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + path);
}

int Run(int argc, char** argv) {
    const std::string_view step = argc > 1 ? argv[1] : "";
    if (step == "make" && (argc == 5 || (argc == 6 && std::string_view(argv[5]) == "ja"))) {
        const auto version = DxfVersionFromName(argv[3]);
        if (!version) throw std::runtime_error(std::string("not a DXF version: ") + argv[3]);
        WriteDxfFile(argv[4], tarsel::bench::SurveyDrawing(Count(argv[2]), argc == 6), *version);
    } else if (step == "bare" && argc == 5) {
        const std::string_view version = argv[3];
        if (version != "R12" && version != "R2000")
            throw std::runtime_error("bare drawings are R12 or R2000, not " + std::string(version));
        WriteBare(argv[4], Count(argv[2]), version == "R12");
    } else if (step == "layers" && argc == 5) {
        WriteDxfFile(argv[4], Layers(Count(argv[2]), std::string_view(argv[3]) == "each"));
    } else if (step == "fanout" && argc == 5) {
        WriteDxfFile(argv[4], FanOut(Count(argv[2]), Count(argv[3])));
    } else if (step == "chain" && argc == 4) {
        WriteDxfFile(argv[3], Chain(Count(argv[2])));
    } else if (step == "open" && argc == 3) {
        const auto start = std::chrono::steady_clock::now();
        const Drawing d = ReadDxfFile(argv[2]);
        const std::chrono::duration<double> read = std::chrono::steady_clock::now() - start;
        std::printf("%zu entities, %zu blocks; read in %.4f s\n", d.entities.size(),
                    d.blocks.size(), read.count());
    } else if (step == "open-again" && argc == 4) {
        // A program that has opened a drawing before has its memory in hand: this is the
        // steady state a benchmark library measures, without the first touches of a new process.
        const std::size_t times = Count(argv[3]);
        if (times < 2) throw std::runtime_error("open-again needs two times or more");
        double fastest = 0;
        for (std::size_t i = 0; i < times; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const Drawing d = ReadDxfFile(argv[2]);
            const std::chrono::duration<double> read = std::chrono::steady_clock::now() - start;
            if (i == 1 || (i > 1 && read.count() < fastest)) fastest = read.count();
        }
        std::printf("read %zu times, again in %.4f s\n", times, fastest);
    } else if (step == "open-save" && argc == 4) {
        const auto start = std::chrono::steady_clock::now();
        WriteDxfFile(argv[3], ReadDxfFile(argv[2]));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("opened and saved in %.4f s\n", took.count());
    } else if (step == "extents" && argc == 3) {
        const Document doc(ReadDxfFile(argv[2]));
        const Extents e = doc.ComputeExtents();
        std::printf("%.3f,%.3f - %.3f,%.3f\n", e.min.x, e.min.y, e.max.x, e.max.y);
    } else {
        std::fputs("usage: see the head of bench/dxf_scale.cpp\n", stderr);
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dxf_scale: %s\n", e.what());
        return 1;
    }
}
