#include "engine/data/JsonFile.h"

#include <vector>

namespace iw {
namespace {

using json = nlohmann::json;

// No JSON text can hold this prefix by accident: it needs two escaped control characters.
constexpr std::string_view kDuplicateMark = "\x01" "duplicate\x01";

// Builds the document like json::parse does, but sees every key as it arrives and stops at the
// depth limit before anything deep exists.
class DocumentBuilder final : public json::json_sax_t {
public:
    explicit DocumentBuilder(const JsonLimits& limits) : limits_(limits) {}

    json root;
    bool failed = false;
    bool tooDeep = false;
    size_t errorPosition = 0;
    std::string errorMessage;

    bool null() override { return put(nullptr) != nullptr; }
    bool boolean(bool v) override { return put(v) != nullptr; }
    bool number_integer(number_integer_t v) override { return put(v) != nullptr; }
    bool number_unsigned(number_unsigned_t v) override { return put(v) != nullptr; }
    bool number_float(number_float_t v, const string_t&) override { return put(v) != nullptr; }
    bool string(string_t& v) override { return put(std::move(v)) != nullptr; }
    bool binary(binary_t& v) override { return put(json::binary(std::move(v))) != nullptr; }

    bool start_object(std::size_t) override { return open(json::object()); }
    bool key(string_t& k) override {
        auto& members = stack_.back()->get_ref<json::object_t&>();
        auto [it, fresh] = members.try_emplace(std::move(k));
        if (!fresh) it = limits_.markDuplicates ? members.try_emplace(duplicateKey(k)).first : it;
        slot_ = &it->second;
        return true;
    }
    bool end_object() override {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex) override {
        failed = true;
        // A number out of range is reported after it: point at its first character instead.
        errorPosition = ex.id == 406 && position >= token.size() ? position - token.size() + 1 : position;
        errorMessage = ex.what();
        return false;
    }

private:
    bool open(json v) {
        if (stack_.size() >= limits_.maxDepth) {
            failed = tooDeep = true;
            return false;
        }
        stack_.push_back(put(std::move(v)));
        return true;
    }
    // Parents stay put while a child is open: an array only grows after its open child closes.
    json* put(json v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        json& parent = *stack_.back();
        if (parent.is_array()) {
            auto& items = parent.get_ref<json::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }

    const JsonLimits& limits_;
    std::vector<json*> stack_;
    json* slot_ = nullptr; // the member whose key came last
};

// nlohmann's message repeats the position in its own words; keep only what went wrong.
std::string plainMessage(std::string m) {
    if (m.rfind("[json.exception", 0) == 0) {
        size_t close = m.find("] ");
        if (close != std::string::npos) m.erase(0, close + 2);
    }
    if (m.rfind("parse error", 0) == 0) {
        size_t colon = m.find(": ");
        if (colon != std::string::npos) m.erase(0, colon + 2);
    }
    return m;
}

// Offset of the bracket that opens one level more than `limit`, skipping strings and comments.
size_t offsetBeyondDepth(std::string_view text, size_t limit, bool comments) {
    size_t depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (comments && c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (comments && c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return i;
        } else if (c == ']' || c == '}') {
            if (depth > 0) --depth;
        }
    }
    return text.size();
}

std::string describe(const std::string& file, int line, int column, const std::string& detail) {
    std::string m = file.empty() ? std::string("(text)") : file;
    if (line > 0) m += ":" + std::to_string(line) + (column > 0 ? ":" + std::to_string(column) : "");
    return m + ": " + detail;
}

} // namespace

JsonFileError::JsonFileError(std::string file, int line, int column, std::string detail)
    : std::runtime_error(describe(file, line, column, detail)), file_(std::move(file)), line_(line), column_(column),
      detail_(std::move(detail)) {}

json parseJsonFile(std::string_view text, const std::string& file, const JsonLimits& limits) {
    if (text.size() > limits.maxBytes)
        throw JsonFileError(file, 0, 0,
                            "the file is " + std::to_string(text.size()) + " bytes, more than the " +
                                std::to_string(limits.maxBytes) + " this file may hold");
    DocumentBuilder builder(limits);
    bool ok = false;
    try {
        ok = json::sax_parse(text, &builder, json::input_format_t::json, true, limits.comments);
    } catch (const std::exception& e) {
        // sax_parse reports through parse_error; anything else (allocation) still names the file.
        throw JsonFileError(file, 0, 0, std::string("cannot read: ") + e.what());
    }
    if (ok && !builder.failed) return std::move(builder.root);

    size_t upto;
    std::string detail;
    if (builder.tooDeep) {
        upto = offsetBeyondDepth(text, limits.maxDepth, limits.comments);
        detail = "nested deeper than " + std::to_string(limits.maxDepth) + " levels";
    } else {
        // The reported position is just past the offending character.
        size_t pos = std::min(builder.errorPosition, text.size() + 1);
        upto = pos > 0 ? pos - 1 : 0;
        detail = "bad JSON: " + plainMessage(builder.errorMessage);
    }
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < upto && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    throw JsonFileError(file, line, static_cast<int>(upto - lineStart) + 1, detail);
}

std::string duplicateKey(std::string_view key) {
    std::string k(kDuplicateMark);
    k += key;
    return k;
}

bool isDuplicateKey(std::string_view key, std::string_view* original) {
    if (key.substr(0, kDuplicateMark.size()) != kDuplicateMark) return false;
    if (original) *original = key.substr(kDuplicateMark.size());
    return true;
}

} // namespace iw
