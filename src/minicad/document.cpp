/*
 * Holds one Drawing and keeps everything derived from it in step: the block, application and layer
 * indexes, the entity ids, the selection sets, the log and the listeners. Reset installs a drawing
 * and repairs it: it makes sure the ACAD application and layer 0 exist, renumbers ids if they are
 * inconsistent, and registers every layer and application that entities use. Locate
 * binary-searches model space, so model-space entities must stay in increasing id order.
 * NormaliseIds sets that order up, and appending new ids from nextId keeps it. Listeners hear only
 * of model-space changes; changes to block entities call BlocksChanged instead.
 */
#include "minicad/document.h"

#include <algorithm>
#include <cmath>

#include "minicad/entity_geometry.h"

namespace tarsel::minicad {
namespace {

using cadlink::Variant;

// An empty list passes. Ids must be positive and strictly rising: 1,3,7 passes, while 1,3,3 and
// 0,2 fail.
bool IdsStrictlyIncreasing(const std::vector<Entity>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id <= 0) return false;
        if (i > 0 && list[i].id <= list[i - 1].id) return false;
    }
    return true;
}

// A new object is written from the model: a copy of another one (or of an entity of another
// drawing) must not carry that one's groups and handle into the file.
void ForgetFileGroups(Entity& entity) {
    entity.raw = RawGroups{};
    entity.changed = false;
}

}  // namespace

// Going through Reset gives an empty document layer 0, the ACAD application and a view size like
// any opened drawing.
Document::Document() : Document(Drawing{}) {}

Document::Document(Drawing drawing) {
    Reset(std::move(drawing));
}

Document::~Document() = default;

void Document::NormaliseIds() {
    // Model space in id order has unique ids; only the few ids of the blocks are sorted aside
    // to be checked against it and each other, so that opening a drawing of a million
    // entities does not build a set of a million ids.
    bool ok = IdsStrictlyIncreasing(drawing_.entities);
    // The list is sorted here when ok holds, so its last id is the largest.
    std::int64_t maxId = drawing_.entities.empty() ? 0 : drawing_.entities.back().id;
    if (ok) {
        std::vector<std::int64_t> blockIds;
        for (const Block& b : drawing_.blocks)
            for (const Entity& e : b.entities) blockIds.push_back(e.id);
        std::sort(blockIds.begin(), blockIds.end());
        ok = blockIds.empty() ||
             (blockIds.front() > 0 &&
              std::adjacent_find(blockIds.begin(), blockIds.end()) == blockIds.end());
        const auto inModel = [this](std::int64_t id) {
            const auto it =
                std::lower_bound(drawing_.entities.begin(), drawing_.entities.end(), id,
                                 [](const Entity& e, std::int64_t v) { return e.id < v; });
            return it != drawing_.entities.end() && it->id == id;
        };
        ok = ok && std::none_of(blockIds.begin(), blockIds.end(), inModel);
        if (!blockIds.empty()) maxId = std::max(maxId, blockIds.back());
    }
    // Any failure renumbers everything from 1, model space first and then blocks. For example,
    // model ids 5,3 and one block entity become 1,2,3, and nextId becomes at least 4.
    if (!ok) {
        std::int64_t next = 1;
        for (Entity& e : drawing_.entities) e.id = next++;
        for (Block& b : drawing_.blocks)
            for (Entity& e : b.entities) e.id = next++;
        maxId = next - 1;
    }
    // nextId is never lowered, so a stored nextId above every id is kept.
    drawing_.nextId = std::max(drawing_.nextId, maxId + 1);
}

void Document::Reset(Drawing drawing) {
    // Sets are flagged deleted before being dropped, so anyone still holding one can tell it is
    // dead.
    for (const auto& set : selectionSets_) set->deleted = true;
    selectionSets_.clear();
    previous_.clear();
    drawing_ = std::move(drawing);
    BlocksChanged();
    IndexBlocks();
    IndexApps();
    if (!IsAppRegistered("ACAD")) {
        drawing_.appIds.insert(drawing_.appIds.begin(), "ACAD");
        appIndex_.insert("ACAD");
    }
    IndexLayers();
    if (!FindLayer("0")) {
        drawing_.layers.insert(drawing_.layers.begin(), Layer{"0"});
        // The layers are indexed again because the new layer was inserted at the front.
        IndexLayers();
    }
    NormaliseIds();
    // A drawing may use layers and applications its tables do not list; a CAD adds them on
    // loading, and so does minicad, so that every saved drawing is consistent.
    auto adopt = [this](Entity& e) {
        if (e.layer.empty()) e.layer = "0";
        if (!FindLayer(e.layer)) AddLayer(e.layer);
        for (const XdataGroup& g : e.xdata) RegisterApp(g.application);
    };
    for (Entity& e : drawing_.entities) adopt(e);
    for (Block& b : drawing_.blocks)
        for (Entity& e : b.entities) adopt(e);
    // clayer takes the stored spelling of the layer it finds; if no layer is found it falls back
    // to 0.
    if (const Layer* current = FindLayer(drawing_.variables.clayer)) {
        drawing_.variables.clayer = current->name;
    } else {
        drawing_.variables.clayer = "0";
    }
    // The negated comparison also catches NaN, and isfinite catches infinity.
    if (!(drawing_.variables.viewsize > 0) || !std::isfinite(drawing_.variables.viewsize))
        ZoomExtents();
    // Listeners are told only after the drawing is fully consistent.
    for (DocumentListener* l : listeners_) l->OnReset();
}

Document::Location Document::Locate(std::int64_t id) const {
    // The const_cast lets the same Location serve both the finders and ModifyEntity and
    // EraseEntity, which write through it.
    auto& self = const_cast<Drawing&>(drawing_);
    auto it = std::lower_bound(self.entities.begin(), self.entities.end(), id,
                               [](const Entity& e, std::int64_t v) { return e.id < v; });
    if (it != self.entities.end() && it->id == id)
        return {&self.entities, static_cast<std::size_t>(it - self.entities.begin()), true};
    // Block entities are not sorted, so they are searched one by one.
    for (Block& b : self.blocks) {
        for (std::size_t i = 0; i < b.entities.size(); ++i)
            if (b.entities[i].id == id) return {&b.entities, i, false};
    }
    return {};
}

std::int64_t Document::AddEntity(Entity entity) {
    if (entity.layer.empty()) entity.layer = drawing_.variables.clayer;
    if (!FindLayer(entity.layer)) AddLayer(entity.layer);
    // The entity takes the layer name as the table stores it.
    if (const Layer* l = FindLayer(entity.layer)) entity.layer = l->name;
    for (const XdataGroup& g : entity.xdata) RegisterApp(g.application);
    // nextId exceeds every existing id, so appending keeps model space sorted.
    entity.id = drawing_.nextId++;
    ForgetFileGroups(entity);
    drawing_.entities.push_back(std::move(entity));
    for (DocumentListener* l : listeners_) l->OnAdded(drawing_.entities.back());
    return drawing_.entities.back().id;
}

std::int64_t Document::AddBlockEntity(std::string_view blockName, Entity entity) {
    Block* block = FindBlockForChange(blockName);
    // A missing block returns 0, which is never a valid id because every id is positive.
    if (!block) return 0;
    if (entity.layer.empty()) entity.layer = drawing_.variables.clayer;
    if (!FindLayer(entity.layer)) AddLayer(entity.layer);
    if (const Layer* l = FindLayer(entity.layer)) entity.layer = l->name;
    for (const XdataGroup& g : entity.xdata) RegisterApp(g.application);
    entity.id = drawing_.nextId++;
    ForgetFileGroups(entity);
    block->entities.push_back(std::move(entity));
    BlocksChanged();
    return block->entities.back().id;
}

const Entity* Document::FindEntity(std::int64_t id) const {
    const Location loc = Locate(id);
    return loc.list ? &(*loc.list)[loc.index] : nullptr;
}

bool Document::IsInModelSpace(std::int64_t id) const {
    return Locate(id).modelSpace;
}

std::optional<std::string> Document::OwnerBlock(std::int64_t id) const {
    for (const Block& b : drawing_.blocks)
        for (const Entity& e : b.entities)
            if (e.id == id) return b.name;
    return std::nullopt;
}

bool Document::ModifyEntity(std::int64_t id, const std::function<void(Entity&)>& change) {
    const Location loc = Locate(id);
    if (!loc.list) return false;
    Entity& target = (*loc.list)[loc.index];
    // A change inside a block counts as a block change and is not reported to listeners.
    if (!loc.modelSpace) BlocksChanged();
    // The before-copy is made only when a model-space listener would need it.
    if (!loc.modelSpace || listeners_.empty()) {
        change(target);
        // The id is restored after the change, so a change can never break the sorted order or the
        // id's uniqueness.
        target.id = id;
        target.changed = true;
        return true;
    }
    const Entity before = target;
    change(target);
    target.id = id;
    target.changed = true;
    for (DocumentListener* l : listeners_) l->OnModified(before, target);
    return true;
}

bool Document::EraseEntity(std::int64_t id) {
    const Location loc = Locate(id);
    if (!loc.list) return false;
    // Listeners see the entity while it still exists.
    if (loc.modelSpace)
        for (DocumentListener* l : listeners_) l->OnErased((*loc.list)[loc.index]);
    else
        BlocksChanged();
    loc.list->erase(loc.list->begin() + static_cast<std::ptrdiff_t>(loc.index));
    return true;
}

// The last model-space entity holds the largest model-space id.
std::int64_t Document::LastEntityId() const {
    return drawing_.entities.empty() ? 0 : drawing_.entities.back().id;
}

std::shared_ptr<SelectionSetData> Document::AddSelectionSet(std::string_view name) {
    // Names are unique regardless of ASCII case; a duplicate name gives nullptr.
    for (const auto& s : selectionSets_)
        if (text::EqualsIgnoringAsciiCase(s->name, name)) return nullptr;
    auto set = std::make_shared<SelectionSetData>();
    set->name = std::string(name);
    selectionSets_.push_back(set);
    return set;
}

void Document::DeleteSelectionSet(const std::shared_ptr<SelectionSetData>& set) {
    auto it = std::find(selectionSets_.begin(), selectionSets_.end(), set);
    if (it != selectionSets_.end()) selectionSets_.erase(it);
    // The set is flagged deleted even when it is not in the list.
    if (set) set->deleted = true;
}

void Document::Log(std::string_view text) {
    std::size_t start = 0;
    // The condition uses <= so that text after the last newline is kept. For example, "a\r\n\nb"
    // logs "a" and "b": the \r is stripped and the empty line is dropped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        if (!line.empty()) log_.push_back(std::move(line));
        start = end + 1;
    }
}

void Document::AddListener(DocumentListener* listener) {
    // Null listeners and listeners already registered are ignored.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void Document::RemoveListener(DocumentListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

}  // namespace tarsel::minicad
