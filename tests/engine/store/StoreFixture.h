/*
 * Gives a test its own folder and an emptied log, plus helpers that reach the stored files without
 * going through the store. Tests construct their stores on dir themselves, so they can prepare
 * files before a store opens them. The two free functions know the file format on their own, which
 * keeps checks independent of the store's reader and writer.
 */
#pragma once
#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace iw::test {

// A fresh, empty data folder per test, removed afterwards.
class StoreTest : public ::testing::Test {
protected:
    StoreTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Parameterised tests have slashes in their names, which would turn into nested folders.
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id keeps test programs that run side by side apart.
        dir = std::filesystem::temp_directory_path() / ("iw-store-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        log::clearLines();
    }
    ~StoreTest() override {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing; an exception leaving
        // a destructor would end the program.
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path mainFile() const { return dir / "prefs.json"; }
    std::filesystem::path backupFile() const { return dir / "prefs.json.bak"; }

    // A file that cannot be opened gives an empty string, so a missing file and an empty one look
    // alike here.
    static std::string read(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static void write(const std::filesystem::path& p, const std::string& text) {
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f << text;
    }
    // Files of the folder whose name starts with `prefix`.
    std::vector<std::filesystem::path> filesStarting(const std::string& prefix) const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
        return out;
    }
    static bool logged(const std::string& part) {
        for (const auto& l : log::lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path dir;
};

// The int a stored file holds under `key`, read straight from the file; -1 when it has none.
inline int storedInt(const std::filesystem::path& file, const std::string& key) {
    std::ifstream f(file, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    // With exceptions turned off, broken text gives a discarded value, which ends as -1 like a
    // missing key.
    auto j = nlohmann::json::parse(s.str(), nullptr, false);
    if (j.is_discarded() || !j.contains("values") || !j["values"].contains(key)) return -1;
    return j["values"][key].value("value", -1);
}

// A stored file as the store writes it, holding one int.
inline std::string storedFileWithInt(const std::string& key, int value) {
    // The key goes in unescaped, so it must not hold quotes or backslashes.
    return R"({"version": 1, "values": {")" + key + R"(": {"type": "int", "value": )" + std::to_string(value) + "}}}\n";
}

} // namespace iw::test
