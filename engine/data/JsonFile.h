#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace iw {

// How much a file the game reads may hold. Nesting is bounded so that no reader (ours or
// nlohmann's recursive dump and compare) can run out of stack on a hostile file.
struct JsonLimits {
    std::size_t maxDepth = 128;
    std::size_t maxBytes = std::size_t{64} << 20;
    bool comments = false;
    // A key given twice is kept under duplicateKey(key) instead of replacing the first.
    bool markDuplicates = false;
};

// A JSON text that cannot be read, with the place: "assets/city/city.json:3:14: ...".
class JsonFileError : public std::runtime_error {
public:
    JsonFileError(std::string file, int line, int column, std::string detail);
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    int column() const { return column_; }
    const std::string& detail() const { return detail_; }

private:
    std::string file_;
    int line_;
    int column_;
    std::string detail_;
};

// Parses a whole file's text. Never throws anything but JsonFileError: syntax errors, numbers
// out of range (1e999), nesting deeper than the limit and oversized texts all name the place.
nlohmann::json parseJsonFile(std::string_view text, const std::string& file, const JsonLimits& limits = {});

std::string duplicateKey(std::string_view key);
// True for a key made by duplicateKey; `original` then holds the key as written.
bool isDuplicateKey(std::string_view key, std::string_view* original = nullptr);

} // namespace iw
