/*
 * Builds scene objects from JSON in two phases: first the tree with its components and plain
 * values, then the references between objects. A Build walks the entries of one load; buildEntry
 * sends each to an include, a prefab instance or a plain object, which may lead back to it for
 * nested entries. Field readers hand reference paths to resolveObject, which queues them until
 * resolveAll runs at the end. For the loading calls, buildGuarded suspends activation meanwhile
 * and destroys what was made if something throws. Parsed documents are cached until clearCache.
 */
#include "engine/data/SceneLoader.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneJson.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace iw {
namespace {

// The keys an object entry may have; which ones depends on the kind of entry.
enum Key { kName, kTag, kActive, kLayer, kPosition, kRotation, kScale, kComponents, kChildren, kPrefab, kOverrides, kKeyCount };
// Must keep the order of Key: scanKeys uses one index for this table, for the bits of the masks
// and for Keys::at.
constexpr std::string_view kKeyNames[kKeyCount] = {"name", "tag", "active", "layer", "position", "rotation",
                                                   "scale", "components", "children", "prefab", "overrides"};
constexpr unsigned bit(Key k) { return 1u << k; }
constexpr unsigned kProperties = bit(kTag) | bit(kActive) | bit(kLayer) | bit(kPosition) | bit(kRotation) | bit(kScale);
constexpr unsigned kObjectKeys = kProperties | bit(kName) | bit(kComponents) | bit(kChildren);
// An instance has no "components" key of its own; changes to the components of a prefab go through
// "overrides".
constexpr unsigned kInstanceKeys = kProperties | bit(kName) | bit(kPrefab) | bit(kOverrides) | bit(kChildren);
// Without "name" and "children", an override can change an object of the prefab but neither rename
// it nor add to it.
constexpr unsigned kOverrideKeys = kProperties | bit(kComponents);

// Values of an entry by key, read in one pass over it.
struct Keys {
    // Points into the parsed document, null for a key not given, so the document must outlive
    // this.
    std::array<const json*, kKeyCount> at{};
    const json* operator[](Key k) const { return at[k]; }
};
constexpr int kLayerCount = 32;

// One file being built.
struct Source {
    std::string file;                   // asset path
    GameObject* instanceRoot = nullptr; // relative references start here; none in scene files
};

// Where an entry stands before its object exists, for messages: "HUD/children[2]".
struct Slot {
    GameObject* parent = nullptr;
    const char* list = "objects";
    size_t index = std::string::npos;

    // With no parent and no index the label is the list name alone, which is how a prefab's root
    // entry comes out as "root".
    std::string label() const {
        std::string l = parent ? parent->path() + "/" + list : std::string(list);
        if (index != std::string::npos) l += "[" + std::to_string(index) + "]";
        return l;
    }
};

[[noreturn]] void fail(const std::string& file, std::string object, std::string component, std::string field,
                       std::string detail) {
    SceneLocation where;
    where.file = file;
    where.object = std::move(object);
    where.component = std::move(component);
    where.field = std::move(field);
    throw SceneError(std::move(where), std::move(detail));
}

[[noreturn]] void failFile(const std::string& file, std::string detail) { fail(file, {}, {}, {}, std::move(detail)); }

// Gives one spelling per path for the cycle check: "scenes/../prefabs/a.json" and "prefabs/a.json"
// compare equal.
std::string normalised(const std::string& file) { return std::filesystem::path(file).lexically_normal().generic_string(); }

json readDocument(const std::string& file) {
    std::string text;
    try {
        text = Assets::readText(file);
    } catch (const AssetError& e) {
        failFile(file, e.what());
    }
    return parseSceneJson(text, file);
}

// Shared pointers let a build hold on to its document even if the cache is cleared in the
// meantime.
std::map<std::string, std::shared_ptr<const json>>& prefabCache() {
    static std::map<std::string, std::shared_ptr<const json>> cache;
    return cache;
}

// Scene files and their includes, parsed once per content: a restart loads the same files
// again, and parsing them was most of its cost. The text is read each time, so an edited file
// is parsed anew.
struct ParsedText {
    std::string text;
    std::shared_ptr<const json> doc;
};
std::map<std::string, ParsedText>& sceneCache() {
    static std::map<std::string, ParsedText> cache;
    return cache;
}

std::shared_ptr<const json> sceneDocument(const std::string& file) {
    std::string text;
    try {
        text = Assets::readText(file);
    } catch (const AssetError& e) {
        failFile(file, e.what());
    }
    ParsedText& entry = sceneCache()[Assets::resolve(file).lexically_normal().string()];
    if (!entry.doc || entry.text != text) {
        // Parsed before the entry changes: if this throws, the former doc and text stay, the texts
        // still differ, and the next load parses again.
        entry.doc = std::make_shared<const json>(parseSceneJson(text, file));
        entry.text = std::move(text);
    }
    return entry.doc;
}

// Keyed by the resolved path, so a change of assets root never serves a stale document.
std::shared_ptr<const json> prefabDocument(const std::string& file) {
    // A malformed path throws AssetError here, whereas readDocument reports a failed read as
    // SceneError, so callers have to handle both.
    std::string key = Assets::resolve(file).lexically_normal().string();
    auto& cache = prefabCache();
    auto it = cache.find(key);
    // A hit does not read the file, so an edited prefab takes effect only after clearCache.
    if (it != cache.end()) return it->second;
    auto doc = std::make_shared<const json>(readDocument(file));
    cache.emplace(key, doc);
    return doc;
}

void checkTopKeys(const json& doc, const std::string& file, std::string_view key, const char* shape) {
    if (!doc.is_object() || !doc.contains(key)) failFile(file, std::string("expected ") + shape + ", got " + jsonKind(doc));
    for (auto& [k, v] : doc.items()) {
        std::string_view original;
        // Tested before the unknown-key check, which would otherwise print the key with its
        // internal mark.
        if (isDuplicateKey(k, &original)) fail(file, {}, {}, std::string(original), "key given twice");
        if (k != key) fail(file, {}, {}, k, std::string("unknown key (expected ") + shape + ")");
    }
}

const json& sceneObjects(const json& doc, const std::string& file) {
    checkTopKeys(doc, file, "objects", "a scene file {\"objects\": [...]}");
    const json& objects = doc["objects"];
    if (!objects.is_array()) fail(file, {}, {}, "objects", "expected a list of objects, got " + jsonKind(objects));
    return objects;
}

const json& prefabRoot(const json& doc, const std::string& file) {
    checkTopKeys(doc, file, "root", "a prefab file {\"root\": {...}}");
    return doc["root"];
}

// Builds the objects of one load and resolves their references once all of them exist.
class Build final : public FieldContext {
public:
    // With skipUnresolvedAbsolute, an absolute reference that finds nothing is left unset without
    // a call to its setter.
    Build(Scene& scene, GameObject* parent, bool skipUnresolvedAbsolute)
        : scene_(scene), parent_(parent), skipUnresolvedAbsolute_(skipUnresolvedAbsolute) {}

    const std::vector<GameObject*>& made() const { return made_; }

    void sceneFile(const json& doc, const std::string& file) {
        const json& objects = sceneObjects(doc, file);
        // The file opens its own chain, so an include that leads back to it counts as a cycle. A
        // throw leaves the chain as it is, since a failed Build is not used again.
        files_.push_back(normalised(file));
        Source src{file, nullptr};
        for (size_t i = 0; i < objects.size(); ++i) buildEntry(objects[i], parent_, src, Slot{parent_, "objects", i});
        files_.pop_back();
        resolveAll();
    }

    GameObject* prefabFile(const json& doc, const std::string& file) {
        files_.push_back(normalised(file));
        Source inner{file, nullptr};
        GameObject* root = buildPrefabRoot(prefabRoot(doc, file), parent_, inner);
        files_.pop_back();
        resolveAll();
        return root;
    }

    void resolveObject(const std::string& path, std::function<void(GameObject*)> set) override {
        // reading_ is filled only while readField runs a reader. It supplies the place for
        // messages and the start of relative paths.
        if (!reading_.src) throw FieldError("references cannot be given here");
        // Copies the file name and the instance root out of the Source, because that is a local of
        // the building functions and may be gone when resolveAll runs.
        pending_.push_back({reading_.src->file, reading_.object, reading_.typeName, reading_.field, path,
                            reading_.src->instanceRoot, std::move(set)});
    }

private:
    struct Reading {
        const Source* src = nullptr;
        GameObject* object = nullptr;
        const std::string* typeName = nullptr;
        const FieldInfo* field = nullptr;
    };
    struct PendingRef {
        std::string file;
        GameObject* object;
        // This and field point into the type's registry entry, which has to stay in place until
        // the references are resolved.
        const std::string* typeName;
        const FieldInfo* field;
        std::string path;
        // Where a relative path starts; null when the field was written in a scene or included
        // file, whose paths all start at the scene roots.
        GameObject* base;
        std::function<void(GameObject*)> set;
        // Filled in by readField after the read, so that an override can find and drop the
        // references of the same field.
        Component* component = nullptr;
    };

    GameObject* make(const std::string& name, GameObject* parent) {
        GameObject* o = scene_.createObject(name, parent);
        // Lists just the objects directly under the load's own parent: loadFile returns them, and
        // buildGuarded destroys them on failure.
        if (parent == parent_) made_.push_back(o);
        return o;
    }

    // One entry of an "objects" or "children" list: an object, an include or a prefab instance.
    void buildEntry(const json& node, GameObject* parent, Source& src, const Slot& slot) {
        if (!node.is_object()) fail(src.file, slot.label(), {}, {}, "expected an object {\"name\": ...}, got " + jsonKind(node));
        // Includes and prefabs nest files in files; the tree's depth is bounded across all of them.
        if (depth_ >= kMaxObjectDepth)
            fail(src.file, slot.label(), {}, {}, "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        // A prefab's root is not built through buildEntry, so an instance and its root together
        // count as one level.
        ++depth_;
        // Lowers the count on every way out, a throw included.
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{depth_};
        // "include" is tested first, so an entry with both keys reaches buildInclude, which
        // refuses the extra "prefab".
        if (node.contains("include")) buildInclude(node, parent, src, slot);
        else if (node.contains("prefab")) buildInstance(node, parent, src, slot, false);
        else buildObject(node, parent, src, slot, false);
    }

    GameObject* buildObject(const json& node, GameObject* parent, Source& src, const Slot& slot, bool instanceRoot) {
        const Keys keys = scanKeys(node, kObjectKeys, src, slot);
        if (!keys[kName]) fail(src.file, slot.label(), {}, {}, "object without a \"name\"");
        // Created before anything else is read, so later messages can name the object by its scene
        // path instead of its list position.
        GameObject* o = make(readName(*keys[kName], src, [&] { return slot.label(); }), parent);
        // Has to precede the components: resolveObject copies this pointer, and with a null one
        // their relative paths would start at the scene roots.
        if (instanceRoot && !src.instanceRoot) src.instanceRoot = o;
        applyProperties(*o, keys, src);
        if (keys[kComponents]) addComponents(*o, *keys[kComponents], src);
        if (keys[kChildren]) buildChildren(*o, *keys[kChildren], src);
        return o;
    }

    void buildChildren(GameObject& o, const json& list, Source& src) {
        if (!list.is_array()) fail(src.file, o.path(), {}, "children", "expected a list of objects, got " + jsonKind(list));
        for (size_t i = 0; i < list.size(); ++i) buildEntry(list[i], &o, src, Slot{&o, "children", i});
    }

    void buildInclude(const json& node, GameObject* parent, Source& src, const Slot& slot) {
        auto where = [&] { return slot.label(); };
        // A repeated "include" is caught here as well, since its marked key differs from the plain
        // one; shownKey removes the mark for the message.
        for (auto& [k, v] : node.items())
            if (k != "include") fail(src.file, where(), {}, shownKey(k), "an include takes no other keys");
        const json& path = node["include"];
        if (!path.is_string()) fail(src.file, where(), {}, "include", "expected an asset path, got " + jsonKind(path));
        const std::string file = path.get<std::string>();
        // Runs before the document is fetched, so a cycle is reported without opening the file
        // again.
        enterFile(file, src, where, "include");
        std::shared_ptr<const json> doc;
        try {
            doc = sceneDocument(file);
        } catch (const SceneError& e) {
            if (e.where().line > 0) throw; // a syntax error is best reported in the included file itself
            // Without a line the trouble lies with the file as a whole, such as a missing one, so
            // the entry that asked for it is named.
            fail(src.file, where(), {}, "include", e.detail());
        }
        const json& objects = sceneObjects(*doc, file);
        // A fresh Source without an instance root: references in an included file start at the
        // scene roots even if the include stands inside a prefab.
        Source inc{file, nullptr};
        // The included objects go straight under the includer's parent; the include leaves no
        // object of its own.
        for (size_t i = 0; i < objects.size(); ++i) buildEntry(objects[i], parent, inc, Slot{parent, "objects", i});
        // Once closed, the same file may be included again by a later sibling; only files still
        // open form a cycle.
        files_.pop_back();
    }

    GameObject* buildInstance(const json& node, GameObject* parent, Source& src, const Slot& slot, bool instanceRoot) {
        // Made only for a message: building the text for every instance cost more than the instance.
        auto where = [&] {
            // Prefers the instance's own name, giving "HUD/Gun" rather than "HUD/children[2]".
            if (auto n = node.find("name"); n != node.end() && n->is_string())
                return (parent ? parent->path() + "/" : std::string()) + n->get<std::string>();
            return slot.label();
        };
        const Keys keys = scanKeys(node, kInstanceKeys, src, where);
        // Not null: both callers come here only after finding "prefab" in the node.
        const json& path = *keys[kPrefab];
        if (!path.is_string()) fail(src.file, where(), {}, "prefab", "expected an asset path, got " + jsonKind(path));
        const std::string file = path.get<std::string>();
        enterFile(file, src, where, "prefab");
        std::shared_ptr<const json> doc;
        try {
            doc = prefabDocument(file);
        } catch (const AssetError& e) {
            fail(src.file, where(), {}, "prefab", e.what());
        } catch (const SceneError& e) {
            if (e.where().line > 0) throw;
            fail(src.file, where(), {}, "prefab", e.detail());
        }
        Source inner{file, nullptr};
        // The prefab is built whole, with its own values, before the instance's changes below, so
        // the instance has the last word.
        GameObject* root = buildPrefabRoot(prefabRoot(*doc, file), parent, inner);
        // Closed before the instance's children are built, so a child may use the same prefab
        // without being taken for a cycle.
        files_.pop_back();

        // A prefab whose root is itself an instance (a variant): its overrides are relative to it.
        if (instanceRoot && !src.instanceRoot) src.instanceRoot = root;
        if (keys[kName]) root->setName(readName(*keys[kName], src, where));
        applyProperties(*root, keys, src);
        if (keys[kOverrides]) applyOverrides(*root, *keys[kOverrides], src, file);
        // These children were written in the outer file, so src, not inner, decides where their
        // relative references start.
        if (keys[kChildren]) buildChildren(*root, *keys[kChildren], src);
        return root;
    }

    // Passes true for instanceRoot, so the object made becomes the start of relative references in
    // this file. When prefab B's root is an instance of prefab A, the Sources of both files end up
    // with the same object.
    GameObject* buildPrefabRoot(const json& node, GameObject* parent, Source& inner) {
        Slot slot{nullptr, "root"};
        if (!node.is_object()) fail(inner.file, "root", {}, {}, "expected an object, got " + jsonKind(node));
        if (node.contains("include")) fail(inner.file, "root", {}, "include", "the root of a prefab is one object, not an include");
        if (node.contains("prefab")) return buildInstance(node, parent, inner, slot, true);
        return buildObject(node, parent, inner, slot, true);
    }

    void applyOverrides(GameObject& root, const json& overrides, Source& src, const std::string& prefab) {
        if (!overrides.is_object())
            fail(src.file, root.path(), {}, "overrides", "expected {\"path inside the prefab\": {...}}, got " + jsonKind(overrides));
        for (auto& [key, changes] : overrides.items()) {
            std::string_view original;
            if (isDuplicateKey(key, &original))
                fail(src.file, root.path(), {}, "overrides", "path \"" + std::string(original) + "\" given twice");
            Transform* t = root.transform().find(key);
            // An object that is not below this root is refused like a missing one, so overrides
            // cannot change the surrounding scene.
            if (!t || !t->isChildOf(root.transform()))
                fail(src.file, root.path(), {}, "overrides", "no object \"" + key + "\" in prefab \"" + prefab + "\"");
            GameObject& target = t->gameObject();
            if (!changes.is_object())
                fail(src.file, target.path(), {}, "overrides", "expected an object of changes, got " + jsonKind(changes));
            // From here on messages give the path of the overridden object rather than that of the
            // instance root.
            const Keys keys = scanKeys(changes, kOverrideKeys, src, [&] { return target.path(); });
            applyProperties(target, keys, src);
            if (keys[kComponents]) overrideComponents(target, *keys[kComponents], src);
        }
    }

    void overrideComponents(GameObject& target, const json& byType, Source& src) {
        if (!byType.is_object())
            fail(src.file, target.path(), {}, "components", "expected {\"TypeName\": {\"field\": value}}, got " + jsonKind(byType));
        for (auto& [typeName, fields] : byType.items()) {
            std::string_view original;
            if (isDuplicateKey(typeName, &original))
                fail(src.file, target.path(), std::string(original), {}, "component given twice");
            Component* c = findComponentOn(target, typeName);
            if (!c) {
                // Tells a type name the registry does not know from a known type that this object
                // lacks.
                if (!TypeRegistry::find(typeName)) fail(src.file, target.path(), typeName, {}, "unknown component type");
                fail(src.file, target.path(), typeName, {}, "the prefab object has no such component");
            }
            if (!fields.is_object())
                fail(src.file, target.path(), typeName, {}, "expected {\"field\": value}, got " + jsonKind(fields));
            // Fields are looked up in the type info of the component found; typeName, as written,
            // serves the messages of applyFields.
            applyFields(*c, *c->typeInfo(), typeName, fields, src, true);
        }
    }

    void addComponents(GameObject& o, const json& list, Source& src) {
        if (!list.is_array()) fail(src.file, o.path(), {}, "components", "expected a list of components, got " + jsonKind(list));
        for (size_t i = 0; i < list.size(); ++i) {
            const json& node = list[i];
            auto at = [i] { return "[" + std::to_string(i) + "]: "; };
            if (!node.is_object())
                fail(src.file, o.path(), {}, "components", at() + "expected {\"type\": ...}, got " + jsonKind(node));
            auto t = node.find("type");
            if (t == node.end() || !t->is_string()) fail(src.file, o.path(), {}, "components", at() + "missing \"type\"");
            const std::string& typeName = t->get_ref<const std::string&>();
            const TypeInfo* type = TypeRegistry::find(typeName);
            if (!type) fail(src.file, o.path(), typeName, {}, "unknown component type");
            // registerComponent leaves create empty for an abstract class, so calling it would
            // throw a less helpful error.
            if (!type->create) fail(src.file, o.path(), typeName, {}, "an abstract type cannot be added");
            // Attached before its fields are read, because messages and queued references need
            // c.gameObject().
            Component* c = o.addComponent(type->create());
            applyFields(*c, *type, type->name, node, src, false);
        }
    }

    void applyFields(Component& c, const TypeInfo& type, const std::string& typeName, const json& node, Source& src,
                     bool overriding) {
        for (auto& [key, value] : node.items()) {
            std::string_view original;
            if (isDuplicateKey(key, &original))
                fail(src.file, c.gameObject().path(), typeName, std::string(original), "field given twice");
            // In a component list "type" has already chosen the component. In an override the type
            // is the outer key, so "type" is treated like any other field name.
            if (key == "type" && !overriding) continue;
            // Handled ahead of the registered fields, so a field registered as "enabled" would not
            // be reached from data.
            if (key == "enabled") {
                if (!value.is_boolean())
                    fail(src.file, c.gameObject().path(), typeName, key, "expected bool, got " + jsonKind(value));
                c.setEnabled(value.get<bool>());
                continue;
            }
            const FieldInfo* f = type.findField(key);
            if (!f) fail(src.file, c.gameObject().path(), typeName, key, "unknown field");
            readField(c, type, *f, value, src, overriding);
        }
    }

    void readField(Component& c, const TypeInfo& type, const FieldInfo& f, const json& value, Source& src, bool overriding) {
        // A re-read field drops the references read before: they point into the old value.
        if (overriding)
            std::erase_if(pending_, [&](const PendingRef& p) { return p.component == &c && p.field == &f; });
        // Marks where the references queued by this read begin. With three waiting and a reader
        // that queues two, before is 3 and entries 3 and 4 get the component below.
        const size_t before = pending_.size();
        // Must be set before the read, since resolveObject throws without it, and is cleared on
        // both ways out so no later call is credited to this field.
        reading_ = {&src, &c.gameObject(), &type.name, &f};
        try {
            f.read(c, value, this);
        } catch (const std::exception& e) {
            reading_ = {};
            fail(src.file, c.gameObject().path(), type.name, f.name, e.what());
        }
        reading_ = {};
        for (size_t i = before; i < pending_.size(); ++i) pending_[i].component = &c;
    }

    // Touches only the properties given, so an instance or override that sets just "position"
    // keeps the prefab's rotation, scale, tag and layer.
    void applyProperties(GameObject& o, const Keys& keys, Source& src) {
        // Does not return: fail throws, so the code after each check can rely on the value's kind.
        auto bad = [&](const char* key, const std::string& why) { fail(src.file, o.path(), {}, key, why); };
        try {
            if (const json* v = keys[kTag]) {
                if (!v->is_string() || v->get_ref<const std::string&>().empty()) bad("tag", "expected a tag name, got " + jsonKind(*v));
                o.setTag(v->get<std::string>());
            }
            if (const json* v = keys[kActive]) {
                if (!v->is_boolean()) bad("active", "expected bool, got " + jsonKind(*v));
                o.setActive(v->get<bool>());
            }
            if (const json* v = keys[kLayer]) {
                // Checked as 64 bits before narrowing to int: 31 passes, 32 and -1 do not, and an
                // unsigned value too large for int64_t turns negative and is refused too. 3.0 is
                // not an integer here.
                if (!v->is_number_integer() || v->get<int64_t>() < 0 || v->get<int64_t>() >= kLayerCount)
                    bad("layer", "expected a layer number 0 to " + std::to_string(kLayerCount - 1) + ", got " + jsonKind(*v));
                o.setLayer(v->get<int>());
            }
            if (const json* v = keys[kPosition]) {
                glm::vec3 p;
                readAs(p, *v, src, o, "position");
                o.transform().setLocalPosition(p);
            }
            if (const json* v = keys[kRotation]) {
                glm::quat r;
                readAs(r, *v, src, o, "rotation");
                o.transform().setLocalRotation(r);
            }
            if (const json* v = keys[kScale]) {
                glm::vec3 s;
                // A single number scales evenly: 2 becomes (2, 2, 2).
                if (v->is_number()) s = glm::vec3(v->get<float>());
                else readAs(s, *v, src, o, "scale");
                o.transform().setLocalScale(s);
            }
        } catch (const FieldError& e) {
            fail(src.file, o.path(), {}, {}, e.what());
        }
    }

    // Reads with no context, since these values hold no references, and adds the object's path and
    // the key to the reader's error.
    template <class T>
    void readAs(T& out, const json& v, const Source& src, GameObject& o, const char* key) {
        try {
            FieldTraits<T>::read(out, v, nullptr);
        } catch (const FieldError& e) {
            fail(src.file, o.path(), {}, key, e.what());
        }
    }

    // `where` makes the text of the entry's place, only for a message.
    template <class Where>
    std::string readName(const json& v, const Source& src, const Where& where) {
        if (!v.is_string() || v.get_ref<const std::string&>().empty())
            fail(src.file, where(), {}, "name", "expected a name, got " + jsonKind(v));
        const std::string& name = v.get_ref<const std::string&>();
        if (name.find('/') != std::string::npos)
            fail(src.file, where(), {}, "name", "\"" + name + "\" has a '/', which separates names in paths");
        return name;
    }

    // `where` is a Slot, a path or a function making one; its text is only made for a message.
    template <class Where>
    Keys scanKeys(const json& node, unsigned allowed, const Source& src, const Where& where) {
        auto label = [&] {
            if constexpr (std::is_same_v<Where, Slot>) return where.label();
            else if constexpr (std::is_invocable_v<const Where&>) return std::string(where());
            else return std::string(where);
        };
        Keys keys;
        for (auto it = node.begin(); it != node.end(); ++it) {
            const std::string& k = it.key();
            std::string_view original;
            if (isDuplicateKey(k, &original)) fail(src.file, label(), {}, std::string(original), "key given twice");
            int found = -1;
            // Names outside the mask are passed over, so a key that is valid elsewhere, such as
            // "children" in an override, is reported as unknown.
            for (int i = 0; i < kKeyCount && found < 0; ++i)
                if ((allowed & (1u << i)) && kKeyNames[i] == k) found = i;
            if (found < 0) fail(src.file, label(), {}, k, "unknown key");
            keys.at[static_cast<size_t>(found)] = &*it;
        }
        return keys;
    }

    static std::string shownKey(const std::string& k) {
        std::string_view original;
        return isDuplicateKey(k, &original) ? std::string(original) : k;
    }

    // Adds a file to the open chain, which the caller must pop when the file is built. If a.json
    // includes b.json and that includes a.json, the message reads "include cycle: a.json -> b.json
    // -> a.json".
    template <class Where>
    void enterFile(const std::string& file, const Source& src, const Where& where, const char* key) {
        std::string norm = normalised(file);
        if (std::find(files_.begin(), files_.end(), norm) != files_.end()) {
            std::string chain;
            for (auto& f : files_) chain += f + " -> ";
            fail(src.file, where(), {}, key, std::string(key) + " cycle: " + chain + norm);
        }
        files_.push_back(std::move(norm));
    }

    GameObject* lookup(const std::string& path, GameObject* base, bool& absolute) const {
        std::string_view p = path;
        // Without a base every path is absolute, slash or not. With one, "Gun/Muzzle" is searched
        // below the base and "/HUD/Map" from the scene roots. resolveAll needs the flag to decide
        // on skipping.
        absolute = !base || (!p.empty() && p.front() == '/');
        if (!p.empty() && p.front() == '/') p.remove_prefix(1);
        if (!absolute) {
            Transform* t = base->transform().find(p);
            return t ? &t->gameObject() : nullptr;
        }
        if (p.empty()) return nullptr;
        size_t slash = p.find('/');
        // "HUD/Map/Pin" splits into the root name "HUD" and the rest "Map/Pin"; a path without a
        // slash leaves the rest empty and means the root itself.
        std::string_view first = p.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
        auto [from, to] = rootsByName_.equal_range(first);
        // Roots may share a name, so the search goes on until one has the rest: of two roots
        // "Level" where only the second has "Door", "Level/Door" finds that door.
        for (auto it = from; it != to; ++it) {
            GameObject* r = it->second;
            // A root awaiting destruction may still be listed, and a new reference must not point
            // at it.
            if (r->pendingDestroy()) continue;
            if (rest.empty()) return r;
            if (Transform* t = r->transform().find(rest)) return &t->gameObject();
        }
        return nullptr;
    }

    // Expects the whole tree to be built. The index holds views of the roots' names, so it is
    // rebuilt on each run and holds only while those roots keep their names and stay alive.
    void resolveAll() {
        // Big scenes have many roots and most references start at one: index them once.
        rootsByName_.clear();
        if (!pending_.empty())
            for (GameObject* r : scene_.roots()) rootsByName_.emplace(std::string_view(r->name()), r);
        for (PendingRef& p : pending_) {
            bool absolute = false;
            GameObject* target = lookup(p.path, p.base, absolute);
            if (!target && absolute && skipUnresolvedAbsolute_) continue;
            try {
                // Also called with null when nothing was found; the setter decides whether that is
                // an error, and what it throws is reported at the field that held the path.
                p.set(target);
            } catch (const std::exception& e) {
                fail(p.file, p.object->path(), *p.typeName, p.field->name, e.what());
            }
        }
        pending_.clear();
    }

    Scene& scene_;
    GameObject* parent_;
    bool skipUnresolvedAbsolute_;
    static constexpr int kMaxObjectDepth = 200;
    int depth_ = 0;
    std::vector<GameObject*> made_;
    std::vector<std::string> files_; // being built, outermost first, for include and prefab cycles
    std::vector<PendingRef> pending_;
    std::multimap<std::string_view, GameObject*> rootsByName_; // in scene order for equal names
    Reading reading_;
};

// Nothing wakes before the build is complete; on failure the objects made so far are
// destroyed before activation resumes, so none of them ever runs.
template <class F>
auto buildGuarded(Scene& scene, GameObject* parent, F&& f) {
    scene.suspendActivation();
    Build build(scene, parent, false);
    try {
        // Fetched while the Build still exists; the loaders return a copy of its object list or a
        // pointer to the root.
        auto result = f(build);
        scene.resumeActivation();
        return result;
    } catch (...) {
        for (GameObject* o : build.made()) scene.destroy(o);
        scene.resumeActivation();
        throw;
    }
}

} // namespace

void SceneLoader::loadScene(Scene& scene, const std::string& name) { loadFile(scene, "scenes/" + name + ".json"); }

std::vector<GameObject*> SceneLoader::loadFile(Scene& scene, const std::string& assetPath, GameObject* parent) {
    return buildGuarded(scene, parent, [&](Build& b) {
        // The temporary pointer lives until sceneFile returns, so the document outlasts the build
        // even if the cache entry is replaced.
        b.sceneFile(*sceneDocument(assetPath), assetPath);
        return b.made();
    });
}

std::vector<GameObject*> SceneLoader::loadText(Scene& scene, std::string_view text, const std::string& fileName,
                                               GameObject* parent) {
    return buildGuarded(scene, parent, [&](Build& b) {
        // Parsed afresh without the scene cache; fileName serves messages and the cycle check,
        // while includes inside the text are still read from the assets.
        b.sceneFile(parseSceneJson(text, fileName), fileName);
        return b.made();
    });
}

GameObject* SceneLoader::instantiatePrefab(Scene& scene, const std::string& assetPath, GameObject* parent) {
    return buildGuarded(scene, parent, [&](Build& b) {
        std::shared_ptr<const json> doc;
        try {
            doc = prefabDocument(assetPath);
        } catch (const AssetError& e) {
            failFile(assetPath, e.what());
        }
        return b.prefabFile(*doc, assetPath);
    });
}

GameObject* SceneLoader::instantiatePrefab(Scene& scene, const std::string& assetPath, const glm::vec3& position,
                                           const glm::quat& rotation, GameObject* parent) {
    // A second suspension around the inner call, whose own resume must not wake the object before
    // it stands at the given position. This relies on suspensions nesting.
    scene.suspendActivation();
    GameObject* root = nullptr;
    try {
        root = instantiatePrefab(scene, assetPath, parent);
    } catch (...) {
        scene.resumeActivation();
        throw;
    }
    // Replaces the placement written in the prefab's root but leaves its scale. The root is not
    // null here, as a failed build throws.
    root->transform().setPositionAndRotation(position, rotation);
    scene.resumeActivation();
    return root;
}

void SceneLoader::checkFile(const std::string& assetPath) {
    // Bypasses both caches, so the file is checked as it is on disk; prefabs and includes it names
    // still go through them.
    json doc = readDocument(assetPath);
    Scene scratch("check " + assetPath);
    // Never resumed: checking must not run any game code.
    scratch.suspendActivation();
    if (doc.is_object() && doc.contains("root") && !doc.contains("objects")) {
        // Checked alone, a prefab may name objects of a scene it will be placed in, so unresolved
        // absolute references are passed over. Relative ones still reach their setter with null.
        Build build(scratch, nullptr, true);
        build.prefabFile(doc, assetPath);
    } else {
        // A document with both top keys or neither also comes here, and checkTopKeys then reports
        // it against the scene shape.
        Build build(scratch, nullptr, false);
        build.sceneFile(doc, assetPath);
    }
}

void SceneLoader::clearCache() {
    prefabCache().clear();
    sceneCache().clear();
}

} // namespace iw
