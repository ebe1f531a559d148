#pragma once
#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace iw {

// The player's saved preferences and progress: typed int, float and string values in
// `prefs.json` of one folder. Every setter rewrites the whole file atomically (temporary file,
// fsync, rename, fsync of the folder), so a crash at any moment leaves the old or the new file.
// The previous good file is kept as `prefs.json.bak`; a file that does not parse is moved aside
// as `prefs.json.corrupt-<UTC time>` when the store opens, and an entry that does not read costs
// only that entry. A `prefs.json` that is a symbolic link is followed: the file it names is the
// one read and replaced. A `prefs.json` that exists but cannot be read (not a regular file, no
// permission) is never replaced: the store runs read-only on the backup or the defaults.
// One process at a time writes a folder: a second one finds it locked and runs read-only.
class KeyValueStore {
public:
    // Makes the process-wide store on `folder` (replacing any earlier one) and returns it.
    static KeyValueStore& open(const std::filesystem::path& folder);
    // The store made by open(); without one it opens defaultFolder(), so progress is never dropped.
    static KeyValueStore& global();
    static bool hasGlobal();
    // $XDG_DATA_HOME/ironwing, else $HOME/.local/share/ironwing; created with mode 0700.
    static std::filesystem::path defaultFolder();

    explicit KeyValueStore(std::filesystem::path folder);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // A key stored with another type reads as the default.
    int getInt(std::string_view key, int def) const;
    float getFloat(std::string_view key, float def) const;
    std::string getString(std::string_view key, std::string_view def) const;
    bool hasKey(std::string_view key) const;

    // False (and an error in the log) when the value did not reach disk; it is still kept in
    // memory, and the next write saves everything again. A key may change its type.
    bool setInt(std::string_view key, int value);
    bool setFloat(std::string_view key, float value);
    // Key and value must be valid UTF-8; anything else is refused and not kept.
    bool setString(std::string_view key, std::string_view value);
    bool deleteKey(std::string_view key);
    // Writes everything now, e.g. to retry after a failed write.
    bool save();
    // True when nothing reaches disk this run (folder locked by another process, or a main file
    // that cannot be read); values still change in memory and setters return false.
    bool readOnly() const { return !readOnlyReason_.empty(); }
    const std::string& readOnlyReason() const { return readOnlyReason_; }

    // Every value as plain JSON ({"coins": 150, "musicValue": 0.6, ...}) for the state dump.
    nlohmann::json toJson() const;
    const std::filesystem::path& folder() const { return folder_; }
    // The file read and written: `prefs.json` in the folder, or the file it links to.
    std::filesystem::path file() const;

    // Test seam: replaces ::write for the files the store writes; nullptr restores it.
    using WriteFunction = std::function<ssize_t(int fd, const void* data, size_t size)>;
    void setWriteFunction(WriteFunction write);

private:
    using Value = std::variant<std::int32_t, float, std::string>;

    template <class T>
    bool set(std::string_view key, T value);
    void load();
    void lockFolder();
    bool writeAll();
    void backUpMainFile();

    std::filesystem::path folder_;
    std::filesystem::path main_; // prefs.json, or the target of the link it is
    std::string lockKey_;        // the folder's lock held by this store, empty if none
    std::string readOnlyReason_;
    std::map<std::string, Value, std::less<>> values_;
    WriteFunction write_;
    // Set after a failed write, so an unchanged value is still written next time.
    bool unsaved_ = false;
};

} // namespace iw
