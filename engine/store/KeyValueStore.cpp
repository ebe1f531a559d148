#include "engine/store/KeyValueStore.h"

#include "engine/core/Log.h"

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

namespace iw {
namespace {

using json = nlohmann::json;
using Values = std::map<std::string, std::variant<std::int32_t, float, std::string>, std::less<>>;

constexpr int kFormatVersion = 1;
constexpr const char* kMainName = "prefs.json";

std::string errorText(int err) { return std::error_code(err, std::generic_category()).message(); }

std::string withSuffix(const std::filesystem::path& p, std::string_view suffix) {
    return p.string() + std::string(suffix);
}

struct ReadResult {
    int error = 0;
    std::string text;
};

ReadResult readWhole(const std::filesystem::path& path) {
    ReadResult r;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.error = errno;
        return r;
    }
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.error = errno;
            break;
        }
        if (n == 0) break;
        r.text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return r;
}

// mkdir -p with mode 0700 for every folder it has to create, as XDG asks for data folders.
std::error_code makeFolder(const std::filesystem::path& folder) {
    std::filesystem::path built;
    for (const auto& part : folder) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return {errno, std::generic_category()};
    if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
    return {};
}

int syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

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
    if (std::fabs(d) <= std::numeric_limits<float>::max() && static_cast<float>(d) == f) return d;
    return static_cast<double>(f);
}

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

// The values of a stored file, or why it cannot be used. The file is all or nothing: one bad
// entry means it was not written by this store and cannot be trusted.
std::optional<Values> parseStored(const std::string& text, std::string& why) {
    if (text.empty()) {
        why = "the file is empty";
        return std::nullopt;
    }
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        std::string msg = e.what();
        size_t cut = msg.find("] ");
        why = cut == std::string::npos ? msg : msg.substr(cut + 2);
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
    Values values;
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        const json& e = it.value();
        auto type = e.is_object() ? e.find("type") : e.end();
        auto value = e.is_object() ? e.find("value") : e.end();
        if (!e.is_object() || type == e.end() || !type->is_string() || value == e.end()) {
            why = "entry \"" + it.key() + "\" is not a typed value";
            return std::nullopt;
        }
        const auto& t = type->get_ref<const std::string&>();
        bool ok = false;
        if (t == "int") {
            if (auto i = intFromJson(*value)) values.emplace(it.key(), *i), ok = true;
        } else if (t == "float") {
            if (auto f = floatFromJson(*value)) values.emplace(it.key(), *f), ok = true;
        } else if (t == "string" && value->is_string()) {
            values.emplace(it.key(), value->get<std::string>());
            ok = true;
        }
        if (!ok) {
            why = "entry \"" + it.key() + "\" has a bad " + t + " value " + value->dump();
            return std::nullopt;
        }
    }
    return values;
}

std::string utcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}

// Renames a file that cannot be used to `<name>.corrupt-<UTC time>` so nothing is deleted;
// returns the new path, or empty with `err` set.
std::filesystem::path moveAside(const std::filesystem::path& file, int& err) {
    std::string base = withSuffix(file, ".corrupt-" + utcStamp());
    std::string target = base;
    struct stat st {};
    for (int n = 2; ::lstat(target.c_str(), &st) == 0; ++n) target = base + "-" + std::to_string(n);
    if (::rename(file.c_str(), target.c_str()) != 0) {
        err = errno;
        return {};
    }
    err = syncFolder(file.parent_path());
    return target;
}

std::unique_ptr<KeyValueStore>& globalSlot() {
    static std::unique_ptr<KeyValueStore> store;
    return store;
}

} // namespace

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

std::filesystem::path KeyValueStore::file() const { return folder_ / kMainName; }

void KeyValueStore::setWriteFunction(WriteFunction write) { write_ = std::move(write); }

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
    if (it == values_.end()) return unsaved_ ? writeAll() : true;
    values_.erase(it);
    return writeAll();
}

bool KeyValueStore::save() { return writeAll(); }

nlohmann::json KeyValueStore::toJson() const {
    json out = json::object();
    for (const auto& [key, value] : values_) {
        if (auto* i = std::get_if<std::int32_t>(&value)) out[key] = *i;
        else if (auto* f = std::get_if<float>(&value)) out[key] = floatToJson(*f);
        else out[key] = std::get<std::string>(value);
    }
    return out;
}

void KeyValueStore::load() {
    if (std::error_code ec = makeFolder(folder_)) {
        log::error("cannot create the preferences folder {}: {}; nothing will be saved", folder_.string(), ec.message());
        return;
    }
    const std::filesystem::path main = file();
    const std::string backup = withSuffix(main, ".bak");
    for (const std::string& stale : {withSuffix(main, ".tmp"), backup + ".tmp"})
        if (::unlink(stale.c_str()) == 0) log::info("removed {}, left by a save that was interrupted", stale);

    std::string why;
    ReadResult r = readWhole(main);
    if (r.error == 0) {
        if (auto parsed = parseStored(r.text, why)) {
            values_ = std::move(*parsed);
            log::info("loaded {} stored values from {}", values_.size(), main.string());
            return;
        }
        int err = 0;
        std::filesystem::path aside = moveAside(main, err);
        if (aside.empty())
            log::error("{} does not parse ({}) and could not be moved aside: {}", main.string(), why, errorText(err));
        else
            log::warn("{} does not parse ({}); moved it aside as {}", main.string(), why, aside.string());
    } else if (r.error != ENOENT) {
        log::error("cannot read {}: {}", main.string(), errorText(r.error));
    }
    const bool mainMissing = r.error == ENOENT;

    ReadResult b = readWhole(backup);
    if (b.error == 0) {
        if (auto parsed = parseStored(b.text, why)) {
            values_ = std::move(*parsed);
            log::warn("{} {}; using the backup {} with {} stored values", main.string(), mainMissing ? "is missing" : "was not usable",
                      backup, values_.size());
            // Put the main file back now, so the next start does not depend on the backup.
            writeAll();
            return;
        }
        int err = 0;
        std::filesystem::path aside = moveAside(backup, err);
        log::error("the backup {} does not parse either ({}){}; using the defaults", backup, why,
                   aside.empty() ? "" : "; moved it aside as " + aside.string());
    } else if (b.error == ENOENT) {
        if (mainMissing) log::info("no stored values in {} yet; using the defaults", folder_.string());
        else log::warn("there is no backup {}; using the defaults", backup);
    } else {
        log::error("cannot read the backup {}: {}; using the defaults", backup, errorText(b.error));
    }
}

std::string KeyValueStore::writeSynced(const std::filesystem::path& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot create " + path.string() + ": " + errorText(errno);
    auto fail = [&](const std::string& what, int err) {
        ::close(fd);
        ::unlink(path.c_str());
        return what + " " + path.string() + ": " + errorText(err);
    };
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write_ ? write_(fd, text.data() + done, text.size() - done) : ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("cannot write", errno);
        // A write that makes no progress would loop for ever; treat it as the device failing.
        if (n == 0) return fail("cannot write", EIO);
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return fail("cannot flush", errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(path.c_str());
        return "cannot close " + path.string() + ": " + errorText(err);
    }
    return {};
}

// Keeps the current main file as the backup, but only if it still parses: a broken file must
// never replace the last good copy.
void KeyValueStore::backUpMainFile() {
    const std::filesystem::path main = file();
    ReadResult r = readWhole(main);
    if (r.error == ENOENT) return;
    if (r.error != 0) {
        log::warn("cannot read {} to back it up: {}", main.string(), errorText(r.error));
        return;
    }
    std::string why;
    if (!parseStored(r.text, why)) {
        int err = 0;
        std::filesystem::path aside = moveAside(main, err);
        log::warn("{} no longer parses ({}); {}", main.string(), why,
                  aside.empty() ? "it could not be moved aside: " + errorText(err) : "moved it aside as " + aside.string());
        return;
    }
    const std::string backup = withSuffix(main, ".bak");
    const std::string staged = backup + ".tmp";
    ::unlink(staged.c_str());
    // A hard link costs no data blocks; filesystems without links get a copy.
    if (::link(main.c_str(), staged.c_str()) != 0) {
        std::string err = writeSynced(staged, r.text);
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

bool KeyValueStore::writeAll() {
    const std::filesystem::path main = file();
    const std::string staged = withSuffix(main, ".tmp");
    auto fail = [&](const std::string& what) {
        unsaved_ = true;
        log::error("preferences not saved to {}: {}; the values are kept in memory and saved with the next write",
                   main.string(), what);
        return false;
    };
    if (std::error_code ec = makeFolder(folder_)) return fail("cannot create the folder: " + ec.message());
    std::string err = writeSynced(staged, serialize(values_));
    if (!err.empty()) return fail(err);
    backUpMainFile();
    if (::rename(staged.c_str(), main.c_str()) != 0) {
        int e = errno;
        ::unlink(staged.c_str());
        return fail("cannot rename " + staged + ": " + errorText(e));
    }
    if (int e = syncFolder(folder_)) return fail("cannot flush the folder: " + errorText(e));
    unsaved_ = false;
    return true;
}

} // namespace iw
