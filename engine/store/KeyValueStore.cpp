/*
 * Keeps typed preferences in memory and saves them to a JSON file in one folder. Opening a store
 * creates and locks the folder, reads the main file and, if that is missing or damaged, turns to
 * the backup beside it. The getters read memory alone, while a set or delete that changes
 * something rewrites the whole file through writeAll: the new text goes to a staging file, the old
 * main file becomes the backup, and a rename puts the new one in place. A failed save keeps the
 * values in memory and marks them unsaved.
 */
#include "engine/store/KeyValueStore.h"

#include "engine/core/Log.h"
#include "engine/data/JsonFile.h"
#include "engine/store/SafeFile.h"

#include <sys/file.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace iw {
namespace {

using namespace safefile;

using json = nlohmann::json;
using Values = std::map<std::string, std::variant<std::int32_t, float, std::string>, std::less<>>;

// Written by serialize and compared for equality by parseStored, so raising it makes existing
// files unreadable unless parseStored learns to accept them.
constexpr int kFormatVersion = 1;
constexpr const char* kMainName = "prefs.json";

std::string withSuffix(const std::filesystem::path& p, std::string_view suffix) {
    return p.string() + std::string(suffix);
}

// Checked before anything is stored, because the JSON library throws when it dumps a string that
// is not UTF-8. The lead byte gives the length and its low bits start the code point; each
// continuation byte adds six bits. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        std::uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point for each length rejects overlong forms: C0 80 decodes to 0,
        // below the 0x80 a two-byte sequence needs. Surrogates and values above 0x10FFFF are
        // refused too.
        static constexpr std::uint32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// The shortest decimal that reads back as the same float, so the file shows 0.6 and not
// 0.6000000238418579; JSON has no infinities or NaN, so those are spelled out.
json floatToJson(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    char buf[64];
    auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
    double d = 0;
    std::from_chars(buf, end, d);
    // The shortest text can lie just outside the float range: the largest float prints as
    // 3.4028235e+38, which as a double is above the limit and would be refused by floatFromJson.
    // Such a value is written as its exact double instead.
    if (std::fabs(d) <= std::numeric_limits<float>::max() && static_cast<float>(d) == f) return d;
    return static_cast<double>(f);
}

// Accepts a JSON number in float range, so a hand-edited 1 reads as 1.0, plus the three words
// floatToJson writes. 1e39 is refused, as narrowing it to float would be undefined.
std::optional<float> floatFromJson(const json& v) {
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "nan") return std::numeric_limits<float>::quiet_NaN();
        if (s == "inf") return std::numeric_limits<float>::infinity();
        if (s == "-inf") return -std::numeric_limits<float>::infinity();
        return std::nullopt;
    }
    if (!v.is_number()) return std::nullopt;
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(d);
}

std::optional<std::int32_t> intFromJson(const json& v) {
    // The parser keeps non-negative integers as unsigned, and is_number_integer is true for those
    // as well, so this test comes first. 2147483648 is refused, and so is 3.0, which is held as a
    // floating number.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
        return static_cast<std::int32_t>(u);
    }
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
        return static_cast<std::int32_t>(i);
    }
    return std::nullopt;
}

// Each value carries its type, because a NaN float is written as "nan" and would otherwise read
// back as a string. The int 5 under "coins" becomes {"type": "int", "value": 5}.
std::string serialize(const Values& values) {
    json tagged = json::object();
    for (const auto& [key, value] : values) {
        if (auto* i = std::get_if<std::int32_t>(&value)) tagged[key] = {{"type", "int"}, {"value", *i}};
        else if (auto* f = std::get_if<float>(&value)) tagged[key] = {{"type", "float"}, {"value", floatToJson(*f)}};
        else tagged[key] = {{"type", "string"}, {"value", std::get<std::string>(value)}};
    }
    json root = {{"version", kFormatVersion}, {"values", std::move(tagged)}};
    return root.dump(2) + "\n";
}

struct Stored {
    Values values;
    std::vector<std::string> badEntries; // "entry \"coins\" has a bad int value ..."
};

// The values of a stored file, or why it cannot be used at all. An entry that does not read is
// left out and named in badEntries; the others still count.
std::optional<Stored> parseStored(const std::string& text, std::string& why) {
    if (text.empty()) {
        why = "the file is empty";
        return std::nullopt;
    }
    json root;
    try {
        JsonLimits limits;
        limits.maxDepth = 8;
        limits.maxBytes = static_cast<size_t>(kMaxFileBytes);
        root = parseJsonFile(text, "", limits);
    } catch (const JsonFileError& e) {
        why = "line " + std::to_string(e.line()) + ": " + e.detail();
        return std::nullopt;
    }
    if (!root.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer()) {
        why = "no format version";
        return std::nullopt;
    }
    if (version->get<std::int64_t>() != kFormatVersion) {
        why = "format version " + version->dump() + ", this build reads " + std::to_string(kFormatVersion);
        return std::nullopt;
    }
    auto entries = root.find("values");
    if (entries == root.end() || !entries->is_object()) {
        why = "no \"values\" object";
        return std::nullopt;
    }
    Stored out;
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        const json& e = it.value();
        auto type = e.is_object() ? e.find("type") : e.end();
        auto value = e.is_object() ? e.find("value") : e.end();
        if (!e.is_object() || type == e.end() || !type->is_string() || value == e.end()) {
            out.badEntries.push_back("entry \"" + it.key() + "\" is not a typed value");
            continue;
        }
        const auto& t = type->get_ref<const std::string&>();
        bool ok = false;
        if (t == "int") {
            if (auto i = intFromJson(*value)) out.values.emplace(it.key(), *i), ok = true;
        } else if (t == "float") {
            if (auto f = floatFromJson(*value)) out.values.emplace(it.key(), *f), ok = true;
        } else if (t == "string" && value->is_string()) {
            out.values.emplace(it.key(), value->get<std::string>());
            ok = true;
        }
        // An unknown type name also ends here, with ok still false.
        if (!ok) {
            std::string shown = value->dump(-1, ' ', false, json::error_handler_t::replace);
            if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
            out.badEntries.push_back("entry \"" + it.key() + "\" has a bad " + t + " value " + shown);
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "; ") + p;
    return out;
}

// Folders whose lock this process holds, with how many stores share it: flock conflicts
// between two descriptors even in one process, and stores of one process may share a folder.
struct HeldLock {
    int fd = -1;
    int users = 0;
};
std::map<std::string, HeldLock>& heldLocks() {
    // Never destroyed: the global store may close after other statics at exit.
    static auto* locks = new std::map<std::string, HeldLock>;
    return *locks;
}

// The file that links point to, so a linked prefs.json stays a link to the file it names.
std::filesystem::path followLinks(const std::filesystem::path& file) {
    // Saving renames a new file over the path, which would replace a link itself. Relative targets
    // count from the link's folder: /a/prefs.json pointing to ../b/p.json gives /a/../b/p.json. A
    // missing file ends the walk, so a dangling link yields the target it names, and 40 hops stop
    // a loop of links.
    std::filesystem::path p = file;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::error_code ec;
        std::filesystem::path target = std::filesystem::read_symlink(p, ec);
        if (ec) return p;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

std::unique_ptr<KeyValueStore>& globalSlot() {
    static std::unique_ptr<KeyValueStore> store;
    return store;
}

} // namespace

// References from an earlier open or global call end here, as the store behind them is destroyed,
// and its share of the folder lock goes with it.
KeyValueStore& KeyValueStore::open(const std::filesystem::path& folder) {
    // The old store is gone before the new one reads, so both never write the same folder.
    globalSlot().reset();
    globalSlot() = std::make_unique<KeyValueStore>(folder);
    return *globalSlot();
}

KeyValueStore& KeyValueStore::global() {
    if (!globalSlot()) {
        log::warn("the preferences store was used before it was opened; opening the default folder");
        open(defaultFolder());
    }
    return *globalSlot();
}

bool KeyValueStore::hasGlobal() { return globalSlot() != nullptr; }

// Tries an absolute XDG_DATA_HOME, then HOME, then the home folder in the user database, then the
// current folder. HOME=/home/player gives /home/player/.local/share/ironwing. The path is returned
// even if it could not be created.
std::filesystem::path KeyValueStore::defaultFolder() {
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (home && *home) {
            base = std::filesystem::path(home) / ".local" / "share";
        } else {
            log::error("neither XDG_DATA_HOME nor HOME is set; keeping preferences in the current folder");
            base = std::filesystem::current_path();
        }
    }
    std::filesystem::path folder = base / "ironwing";
    if (std::error_code ec = makeFolder(folder))
        log::error("cannot create the data folder {}: {}", folder.string(), ec.message());
    return folder;
}

KeyValueStore::KeyValueStore(std::filesystem::path folder) : folder_(std::move(folder)) { load(); }

// Writes nothing, since each change has already tried to save. An empty lockKey_ means this store
// holds no share of a lock.
KeyValueStore::~KeyValueStore() {
    if (lockKey_.empty()) return;
    auto it = heldLocks().find(lockKey_);
    if (it != heldLocks().end() && --it->second.users == 0) {
        ::close(it->second.fd); // releases the flock
        heldLocks().erase(it);
    }
}

// main_ stays empty when load could not create the folder, and the plain path then serves.
std::filesystem::path KeyValueStore::file() const { return main_.empty() ? folder_ / kMainName : main_; }

// Takes the folder for this process, or joins a lock the process already holds. A lock held
// elsewhere makes the store read-only; if the lock file cannot be opened or locked for another
// reason, the store goes on writing without one.
void KeyValueStore::lockFolder() {
    std::error_code ec;
    // Two spellings of one folder, such as a/../b and b, must give the same key, or the second
    // store would open a new descriptor and be blocked by its own process.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(folder_, ec);
    std::string key = (ec ? folder_ : canonical).string();
    auto& locks = heldLocks();
    if (auto it = locks.find(key); it != locks.end()) {
        ++it->second.users;
        lockKey_ = key;
        return;
    }
    const std::filesystem::path lockFile = folder_ / "prefs.lock";
    // O_CLOEXEC keeps programs started from this one from inheriting the descriptor, and with it
    // the lock.
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        log::warn("cannot open the lock file {}: {}; another Ironwing on this folder would not be noticed",
                  lockFile.string(), errorText(errno));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because close may change errno.
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            readOnlyReason_ = "another Ironwing process is using the data folder " + folder_.string();
            log::warn("{}; this one runs read-only: nothing it changes is saved", readOnlyReason_);
        } else {
            log::warn("cannot lock {}: {}", lockFile.string(), errorText(err));
        }
        return;
    }
    locks[key] = HeldLock{fd, 1};
    lockKey_ = key;
}

// Used for both the values and a copied backup. The constructor may already have rewritten a
// repaired file before a caller can set this.
void KeyValueStore::setWriteFunction(WriteFunction write) { write_ = std::move(write); }

// A missing key and a value of another type both give def, with no conversion: after
// setInt("volume", 1), getFloat("volume", 0.5f) returns 0.5.
int KeyValueStore::getInt(std::string_view key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : def;
}

float KeyValueStore::getFloat(std::string_view key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string KeyValueStore::getString(std::string_view key, std::string_view def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(def);
    auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(def);
}

bool KeyValueStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

// Changes memory first and then saves everything, so a false return from a failed save leaves the
// new value readable by the getters, while an invalid key leaves memory untouched. A value of
// another type replaces the old one together with its type.
template <class T>
bool KeyValueStore::set(std::string_view key, T value) {
    if (!validUtf8(key)) {
        log::error("preference key {} is not valid UTF-8; not stored", json(std::string(key)).dump(-1, ' ', false, json::error_handler_t::replace));
        return false;
    }
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        const T* old = std::get_if<T>(&it->second);
        bool same = false;
        // Compared by bits, since NaN differs from itself under == and would be written each time,
        // while 0.0 and -0.0 are equal under == and a change of sign would be lost.
        if constexpr (std::is_same_v<T, float>) same = old && std::bit_cast<std::uint32_t>(*old) == std::bit_cast<std::uint32_t>(value);
        else same = old && *old == value;
        // Sliders write on every change; an unchanged value that is already on disk costs nothing.
        if (same && !unsaved_) return true;
        it->second = std::move(value);
    }
    return writeAll();
}

bool KeyValueStore::setInt(std::string_view key, int value) { return set<std::int32_t>(key, value); }

bool KeyValueStore::setFloat(std::string_view key, float value) { return set<float>(key, value); }

bool KeyValueStore::setString(std::string_view key, std::string_view value) {
    if (!validUtf8(value)) {
        log::error("preference \"{}\": the string is not valid UTF-8; not stored", validUtf8(key) ? key : "?");
        return false;
    }
    return set<std::string>(key, std::string(value));
}

bool KeyValueStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    // Nothing to delete counts as success, but values left over from a failed save get another
    // try.
    if (it == values_.end()) return unsaved_ ? writeAll() : true;
    values_.erase(it);
    return writeAll();
}

bool KeyValueStore::save() { return writeAll(); }

// Leaves out the type tags, so a NaN float and the string "nan" look alike here, and parseStored
// cannot read this form.
nlohmann::json KeyValueStore::toJson() const {
    json out = json::object();
    for (const auto& [key, value] : values_) {
        if (auto* i = std::get_if<std::int32_t>(&value)) out[key] = *i;
        else if (auto* f = std::get_if<float>(&value)) out[key] = floatToJson(*f);
        else out[key] = std::get<std::string>(value);
    }
    return out;
}

// Fills values_ from the main file, the backup or both, or leaves it empty so that the getters
// give their defaults. Damaged files are moved aside rather than overwritten, unless the run is
// read-only.
void KeyValueStore::load() {
    if (std::error_code ec = makeFolder(folder_)) {
        log::error("cannot create the preferences folder {}: {}; nothing will be saved", folder_.string(), ec.message());
        return;
    }
    // The lock comes before any reading or cleaning: staging files found while another process
    // holds the folder may belong to a save in progress, so a read-only run leaves them.
    lockFolder();
    main_ = followLinks(folder_ / kMainName);
    const std::filesystem::path main = file();
    if (main != folder_ / kMainName) log::info("{} links to {}; reading and saving that file", (folder_ / kMainName).string(), main.string());
    const std::string backup = withSuffix(main, ".bak");
    if (!readOnly())
        for (const std::string& stale : {withSuffix(main, ".tmp"), backup + ".tmp"})
            if (::unlink(stale.c_str()) == 0) log::info("removed {}, left by a save that was interrupted", stale);

    std::string why;
    ReadResult r = readWhole(main);
    std::optional<Stored> fromMain;
    if (r.error == 0) {
        fromMain = parseStored(r.text, why);
        if (fromMain && fromMain->badEntries.empty()) {
            values_ = std::move(fromMain->values);
            log::info("loaded {} stored values from {}", values_.size(), main.string());
            return;
        }
        if (readOnly()) {
            log::warn("{} {}; not moved aside by this read-only run", main.string(),
                      fromMain ? "has bad entries (" + joined(fromMain->badEntries) + ")" : "does not parse (" + why + ")");
        } else {
            int err = 0;
            // Moved away before the save at the end of this method, so the damaged text is kept
            // and writeAll finds no main file to turn into a backup.
            std::filesystem::path aside = moveAside(main, err);
            std::string what = fromMain ? "has entries that do not read (" + joined(fromMain->badEntries) + ")"
                                        : "does not parse (" + why + ")";
            if (aside.empty())
                log::error("{} {} and could not be moved aside: {}", main.string(), what, errorText(err));
            else
                log::warn("{} {}; moved it aside as {}", main.string(), what, aside.string());
        }
    } else if (r.error != ENOENT) {
        // Something is there that this run cannot read: it may hold the player's progress, so it
        // is never replaced; the next start with a readable file goes on from it.
        readOnlyReason_ = "cannot read " + main.string() + ": " + readError(r);
        log::error("{}; it is left as it is and nothing is saved this run", readOnlyReason_);
    }
    const bool mainMissing = r.error == ENOENT;

    ReadResult b = readWhole(backup);
    std::optional<Stored> fromBackup;
    if (b.error == 0) {
        fromBackup = parseStored(b.text, why);
        if (!fromBackup) {
            int err = 0;
            std::filesystem::path aside = readOnly() ? std::filesystem::path() : moveAside(backup, err);
            log::error("the backup {} does not parse either ({}){}", backup, why,
                       aside.empty() ? "" : "; moved it aside as " + aside.string());
        }
    } else if (b.error != ENOENT) {
        log::error("cannot read the backup {}: {}", backup, readError(b));
    }

    // With five good entries and one bad in the main file, and the same six keys in the backup,
    // the five stay as the main file has them and the sixth comes from the backup.
    if (fromMain) {
        // The main file is newer than the backup: its good entries win, the backup fills in the rest.
        values_ = std::move(fromMain->values);
        int restored = 0;
        if (fromBackup)
            for (auto& [key, value] : fromBackup->values)
                if (!values_.count(key)) values_.emplace(key, value), ++restored;
        log::warn("kept {} good stored values of {}{}", values_.size() - static_cast<size_t>(restored), main.string(),
                  restored ? "; took " + std::to_string(restored) + " more from the backup " + backup
                           : fromBackup ? std::string() : "; there is no usable backup for the others");
    } else if (fromBackup) {
        values_ = std::move(fromBackup->values);
        log::warn("{} {}; using the backup {} with {} stored values{}", main.string(),
                  mainMissing ? "is missing" : "was not usable", backup, values_.size(),
                  readOnly() ? " (in memory only)" : "");
    } else {
        // Neither file gave any values. Nothing is written on this path, so a first start leaves
        // the folder without prefs.json until the first save.
        if (mainMissing && b.error == ENOENT) log::info("no stored values in {} yet; using the defaults", folder_.string());
        else if (b.error == ENOENT) log::warn("there is no backup {}; using the defaults", backup);
        else log::warn("using the defaults{}", readOnly() ? " (in memory only)" : "");
        return;
    }
    // Put the main file back now, so the next start does not depend on the backup.
    if (!readOnly()) writeAll();
}

// Keeps the current main file as the backup, but only if it still parses: a broken file must
// never replace the last good copy.
void KeyValueStore::backUpMainFile() {
    // Called by writeAll once the new text is complete under its staging name. A failure here is
    // logged but does not stop that save.
    const std::filesystem::path main = file();
    ReadResult r = readWhole(main);
    // Without a main file the existing backup stays as it is, which matters when load has just
    // restored from it.
    if (r.error == ENOENT) return;
    if (r.error != 0) {
        log::warn("cannot read {} to back it up: {}", main.string(), readError(r));
        return;
    }
    std::string why;
    auto stored = parseStored(r.text, why);
    if (stored && !stored->badEntries.empty()) why = joined(stored->badEntries);
    if (!stored || !stored->badEntries.empty()) {
        int err = 0;
        std::filesystem::path aside = moveAside(main, err);
        log::warn("{} no longer parses ({}); {}", main.string(), why,
                  aside.empty() ? "it could not be moved aside: " + errorText(err) : "moved it aside as " + aside.string());
        return;
    }
    const std::string backup = withSuffix(main, ".bak");
    // link refuses an existing name, so the new backup is made under a staging name and renamed
    // over the old one in one step. It shares the main file's data until writeAll renames the new
    // file over the main name, so the main file must not be rewritten in place.
    const std::string staged = backup + ".tmp";
    ::unlink(staged.c_str());
    // A hard link costs no data blocks; filesystems without links get a copy.
    if (::link(main.c_str(), staged.c_str()) != 0) {
        std::string err = writeSynced(staged, r.text, write_);
        if (!err.empty()) {
            log::warn("the backup {} was not refreshed: {}", backup, err);
            return;
        }
    }
    if (::rename(staged.c_str(), backup.c_str()) != 0) {
        log::warn("the backup {} was not refreshed: {}", backup, errorText(errno));
        ::unlink(staged.c_str());
    }
}

// The new text is complete in the staging file before the old files are touched, so a full disk
// while writing it leaves them as they were. Each failure sets unsaved_, which makes the next set
// write even an unchanged value.
bool KeyValueStore::writeAll() {
    if (readOnly()) {
        unsaved_ = true;
        return false;
    }
    const std::filesystem::path main = file();
    const std::string staged = withSuffix(main, ".tmp");
    auto fail = [&](const std::string& what) {
        unsaved_ = true;
        log::error("preferences not saved to {}: {}; the values are kept in memory and saved with the next write",
                   main.string(), what);
        return false;
    };
    if (std::error_code ec = makeFolder(folder_)) return fail("cannot create the folder: " + ec.message());
    std::string err = writeSynced(staged, serialize(values_), write_);
    if (!err.empty()) return fail(err);
    backUpMainFile();
    if (::rename(staged.c_str(), main.c_str()) != 0) {
        int e = errno;
        ::unlink(staged.c_str());
        return fail("cannot rename " + staged + ": " + errorText(e));
    }
    // A rename is sure to survive a power cut only once its folder is flushed, and a linked file
    // may lie outside folder_. If the flush fails, the values count as unsaved although the new
    // file is already in place.
    if (int e = syncFolder(main.parent_path())) return fail("cannot flush the folder: " + errorText(e));
    unsaved_ = false;
    return true;
}

} // namespace iw
