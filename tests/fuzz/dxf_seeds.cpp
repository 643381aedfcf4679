// Writes the DXF fuzz target's seeds into a folder: small survey drawings (bench/survey_drawing.h)
// saved by minicad, then reshaped into the forms other programs give the same drawing (entities
// alone, R12 with a BLOCK_RECORD table, sections and tables written twice, binary, Shift-JIS,
// LF line ends), so that a short fuzzing run starts near the files users actually send.
// The seeds are the same bytes on every run: scripts/fuzz.sh says how to refresh the committed
// ones.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/survey_drawing.h"
#include "minicad/drawing.h"
#include "minicad/dxf.h"
#include "minicad/dxf_groups.h"

namespace tarsel::fuzz {
namespace {

using minicad::DxfVersion;

struct Group {
    int code = 0;
    std::string value;
};
using Groups = std::vector<Group>;

Groups GroupsOf(std::string_view ascii) {
    Groups out;
    for (const minicad::dxf::Group& g : minicad::dxf::Lex(ascii, "seed.dxf"))
        out.push_back({g.code, std::string(g.raw)});
    return out;
}

// How a program lays out its groups: most right-align codes in three columns and end lines with
// CR LF; simple exporters often write bare codes, and programs from Unix end lines with LF.
struct Layout {
    bool padded = true;
    std::string_view lineEnd = "\r\n";
};

std::string TextOf(const Groups& groups, Layout layout = {}) {
    std::string out;
    for (const Group& g : groups) {
        std::string code = std::to_string(g.code);
        if (layout.padded && code.size() < 3) code.insert(0, 3 - code.size(), ' ');
        out.append(code).append(layout.lineEnd).append(g.value).append(layout.lineEnd);
    }
    return out;
}

// Where a record of kind `kind` and name `name` (a SECTION, a TABLE) begins, and one past the
// group that closes it (`closer`, ENDSEC or ENDTAB). {size, size} when there is none.
std::pair<std::size_t, std::size_t> Span(const Groups& g, std::string_view kind,
                                         std::string_view name, std::string_view closer) {
    for (std::size_t i = 0; i + 1 < g.size(); ++i) {
        if (g[i].code != 0 || g[i].value != kind || g[i + 1].code != 2 || g[i + 1].value != name)
            continue;
        for (std::size_t k = i + 2; k < g.size(); ++k)
            if (g[k].code == 0 && g[k].value == closer) return {i, k + 1};
    }
    return {g.size(), g.size()};
}

Groups Part(const Groups& g, std::pair<std::size_t, std::size_t> span) {
    return {g.begin() + static_cast<std::ptrdiff_t>(span.first),
            g.begin() + static_cast<std::ptrdiff_t>(span.second)};
}

Groups Section(const Groups& file, std::string_view name) {
    return Part(file, Span(file, "SECTION", name, "ENDSEC"));
}

Groups Join(std::initializer_list<Groups> parts) {
    Groups out;
    for (const Groups& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Groups Without(Groups g, std::initializer_list<int> codes) {
    std::erase_if(g, [&](const Group& x) {
        return std::find(codes.begin(), codes.end(), x.code) != codes.end();
    });
    return g;
}

const Groups kEof{{0, "EOF"}};

// The survey drawing with what such drawings hold beside it: a block of a boundary mark inserted
// twice, and xdata of the palette's application on a point number.
minicad::Drawing Survey(std::size_t entities, bool japanese) {
    using namespace minicad;
    Drawing d = bench::SurveyDrawing(entities, japanese);
    Block mark;
    mark.name = japanese ? "境界標" : "MARK";
    Entity ring, bar;
    ring.data = CircleData{{0, 0, 0}, 0.3};
    bar.data = LineData{{-0.5, 0, 0}, {0.5, 0, 0}};
    for (Entity* e : {&ring, &bar}) {
        e->id = d.nextId++;
        mark.entities.push_back(std::move(*e));
    }
    d.blocks.push_back(std::move(mark));
    for (double x : {3.0, 28.0}) {
        Entity e;
        e.id = d.nextId++;
        e.layer = d.layers.back().name;
        e.data = InsertData{.block = d.blocks.back().name, .insertion = {x, 0.375, 0}};
        d.entities.push_back(std::move(e));
    }
    d.appIds.push_back("LT_TARSEL");
    for (Entity& e : d.entities)
        if (HoldsData<TextData>(e.data)) {
            e.xdata = std::vector<XdataGroup>{
                {"LT_TARSEL", {{1000, std::string("12-3")}, {1070, std::int16_t{7}}}}};
            break;
        }
    return d;
}

std::string Saved(const minicad::Drawing& d, DxfVersion version) {
    return minicad::WriteDxf(d, version);
}

// A simple exporter's R12: the entities alone (lines, polylines, circles, arcs, texts), without
// handles, no header, no tables, no blocks.
std::string EntitiesOnly(bool japanese) {
    const Groups saved = GroupsOf(Saved(bench::SurveyDrawing(10, japanese), DxfVersion::R12));
    return TextOf(Join({Without(Section(saved, "ENTITIES"), {5}), kEof}),
                  {.padded = false, .lineEnd = "\n"});
}

// An R12 exporter that writes a header (version and code page) and the entities, but no tables:
// every layer is known only from the entities on it.
std::string HeaderAndEntities() {
    const Groups saved = GroupsOf(Saved(bench::SurveyDrawing(10, true), DxfVersion::R12));
    const Groups header{{0, "SECTION"},      {2, "HEADER"},   {9, "$ACADVER"}, {1, "AC1009"},
                        {9, "$DWGCODEPAGE"}, {3, "ANSI_932"}, {9, "$EXTMIN"},  {10, "0.0"},
                        {20, "0.375"},       {9, "$EXTMAX"},  {10, "250.0"},   {20, "12.375"},
                        {0, "ENDSEC"}};
    return TextOf(Join({header, Without(Section(saved, "ENTITIES"), {5}), kEof}));
}

// R12 as some converters write it: a BLOCK_RECORD table, which R12 does not define, beside the
// usual ones, naming the layout blocks and the user's.
std::string R12WithBlockRecords() {
    const minicad::Drawing d = Survey(8, false);
    const Groups saved = GroupsOf(Saved(d, DxfVersion::R12));
    Groups records{{0, "TABLE"}, {2, "BLOCK_RECORD"}, {70, std::to_string(2 + d.blocks.size())}};
    for (std::string_view name : {"*MODEL_SPACE", "*PAPER_SPACE"})
        records.insert(records.end(), {{0, "BLOCK_RECORD"}, {2, std::string(name)}, {70, "0"}});
    for (const minicad::Block& b : d.blocks)
        records.insert(records.end(), {{0, "BLOCK_RECORD"}, {2, b.name}, {70, "0"}});
    records.push_back({0, "ENDTAB"});
    const auto tables = Span(saved, "SECTION", "TABLES", "ENDSEC");
    Groups out = saved;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(tables.second - 1), records.begin(),
               records.end());
    return TextOf(out);
}

// R2000 as a CAD writes it: classes, tables with handles and owners, objects.
Groups R2000(bool japanese) {
    Groups g = GroupsOf(Saved(Survey(5, japanese), DxfVersion::R2000));
    const auto classes = Span(g, "SECTION", "CLASSES", "ENDSEC");
    if (classes.first < g.size()) {
        const Groups dictionaryClass{{0, "CLASS"},
                                     {1, "ACDBDICTIONARYWDFLT"},
                                     {2, "AcDbDictionaryWithDefault"},
                                     {3, "ObjectDBX Classes"},
                                     {90, "0"},
                                     {280, "0"},
                                     {281, "0"}};
        g.insert(g.begin() + static_cast<std::ptrdiff_t>(classes.second - 1),
                 dictionaryClass.begin(), dictionaryClass.end());
    }
    return g;
}

// A drawing pieced together by a program that writes each part as it goes: the header, the
// tables and the entities each in two sections.
std::string RepeatedSections() {
    const Groups g = R2000(false);
    Groups out;
    for (std::string_view name : {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"}) {
        const Groups section = Section(g, name);
        if (name != "HEADER" && name != "TABLES" && name != "ENTITIES") {
            out.insert(out.end(), section.begin(), section.end());
            continue;
        }
        // Cut the body in two at a record boundary near its middle.
        std::size_t cut = 2 + (section.size() - 3) / 2;
        const int boundary = name == "HEADER" ? 9 : 0;
        while (cut < section.size() - 1 && section[cut].code != boundary) ++cut;
        if (name == "TABLES")  // between two tables, not inside one
            while (cut < section.size() - 1 &&
                   !(section[cut].code == 0 && section[cut].value == "TABLE"))
                ++cut;
        out.insert(out.end(), section.begin(), section.begin() + static_cast<std::ptrdiff_t>(cut));
        out.insert(out.end(), {{0, "ENDSEC"}, {0, "SECTION"}, {2, std::string(name)}});
        out.insert(out.end(), section.begin() + static_cast<std::ptrdiff_t>(cut), section.end());
    }
    out.push_back({0, "EOF"});
    return TextOf(out);
}

// Every table written twice in one TABLES section, as a program that appends its own tables to
// a template's writes them: the second copy repeats the first entry (layers: every entry, with
// layer 0 in another colour, and one layer more). Viewports get a second *Active under a handle
// of its own as well (a second tiled viewport), which is not the same entry again.
Groups RepeatedTables(const Groups& file) {
    const auto section = Span(file, "SECTION", "TABLES", "ENDSEC");
    Groups out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(section.first + 2));
    int nextHandle = 0xF00;  // above every handle minicad gives a drawing this small
    auto fresh = [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", nextHandle++);
        return std::string(hex);
    };
    for (std::size_t i = section.first + 2; i + 1 < section.second;) {
        const auto table = Span(file, "TABLE", file[i + 1].value, "ENDTAB");
        const Groups copy = Part(file, table);
        i = table.second;
        out.insert(out.end(), copy.begin(), copy.end());
        // The head runs up to the first entry; its handle (5) owns the entries (330).
        std::size_t firstEntry = 1;
        while (copy[firstEntry].code != 0) ++firstEntry;
        std::size_t firstEnd = firstEntry + 1;
        while (firstEnd < copy.size() && copy[firstEnd].code != 0) ++firstEnd;
        firstEnd = std::min(firstEnd, copy.size() - 1);  // no entry: the head alone
        std::string owner;
        for (std::size_t k = 0; k < firstEntry; ++k)
            if (copy[k].code == 5) owner = copy[k].value;
        const std::string& kind = copy[1].value;
        Groups second = Part(copy, {0, kind == "LAYER" ? copy.size() - 1 : firstEnd});
        if (kind == "LAYER") {
            bool inLayer0 = false;
            for (std::size_t k = firstEntry; k < second.size(); ++k) {
                if (second[k].code == 0) inLayer0 = false;
                if (second[k].code == 2) inLayer0 = second[k].value == "0";
                if (inLayer0 && second[k].code == 62) second[k].value = "1";
            }
            if (owner.empty())
                second.insert(
                    second.end(),
                    {{0, "LAYER"}, {2, "SECOND"}, {70, "0"}, {62, "3"}, {6, "CONTINUOUS"}});
            else
                second.insert(second.end(), {{0, "LAYER"},
                                             {5, fresh()},
                                             {330, owner},
                                             {100, "AcDbSymbolTableRecord"},
                                             {100, "AcDbLayerTableRecord"},
                                             {2, "SECOND"},
                                             {70, "0"},
                                             {62, "3"},
                                             {6, "Continuous"}});
        } else if (kind == "VPORT" && firstEntry < firstEnd) {
            Groups tiled = Part(copy, {firstEntry, firstEnd});
            for (Group& g : tiled)
                if (g.code == 5) g.value = fresh();
            second.insert(second.end(), tiled.begin(), tiled.end());
        }
        second.push_back({0, "ENDTAB"});
        out.insert(out.end(), second.begin(), second.end());
    }
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(section.second - 1),
               file.end());
    return out;
}

struct Seed {
    const char* name;
    std::function<std::string()> bytes;
};

std::vector<Seed> Seeds() {
    return {
        {"r12_entities_only_lf.dxf", [] { return EntitiesOnly(false); }},
        {"r12_entities_only_sjis_lf.dxf", [] { return EntitiesOnly(true); }},
        {"r12_header_no_tables_sjis.dxf", HeaderAndEntities},
        {"r12_block_records.dxf", R12WithBlockRecords},
        {"r12_binary_sjis.dxf",
         [] {
             minicad::Drawing d = Survey(8, true);
             d.binaryDxf = true;
             return Saved(d, DxfVersion::R12);
         }},
        {"r2000_classes_objects.dxf", [] { return TextOf(R2000(false)); }},
        {"r2000_sjis_lf.dxf", [] { return TextOf(R2000(true), {.lineEnd = "\n"}); }},
        {"r2000_repeated_sections.dxf", RepeatedSections},
        {"r2000_repeated_tables.dxf", [] { return TextOf(RepeatedTables(R2000(false))); }},
        {"r12_repeated_tables.dxf",
         [] { return TextOf(RepeatedTables(GroupsOf(Saved(Survey(6, false), DxfVersion::R12)))); }},
        {"r2000_binary_repeated_tables.dxf",
         [] {
             return minicad::dxf::BinaryFromAscii(TextOf(RepeatedTables(R2000(false))), "seed.dxf");
         }},
        {"r2018_utf8_survey.dxf", [] { return Saved(Survey(5, true), DxfVersion::R2018); }},
    };
}

}  // namespace
}  // namespace tarsel::fuzz

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        std::filesystem::create_directories(folder);
        for (const tarsel::fuzz::Seed& seed : tarsel::fuzz::Seeds()) {
            const std::string bytes = seed.bytes();
            std::ofstream(folder / seed.name, std::ios::binary) << bytes;
            std::printf("%s: %zu bytes\n", seed.name, bytes.size());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
