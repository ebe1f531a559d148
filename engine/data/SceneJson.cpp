#include "engine/data/SceneJson.h"
#include "engine/data/SceneError.h"

#include <vector>

namespace iw {
namespace {

using json = nlohmann::json;

// No JSON text can hold this prefix by accident: it needs two escaped control characters.
constexpr std::string_view kDuplicateMark = "\x01" "duplicate\x01";

// Builds the document like json::parse does, but sees every key as it arrives.
class DocumentBuilder final : public json::json_sax_t {
public:
    json root;
    bool failed = false;
    size_t errorPosition = 0;
    std::string errorMessage;

    bool null() override { return put(nullptr) != nullptr; }
    bool boolean(bool v) override { return put(v) != nullptr; }
    bool number_integer(number_integer_t v) override { return put(v) != nullptr; }
    bool number_unsigned(number_unsigned_t v) override { return put(v) != nullptr; }
    bool number_float(number_float_t v, const string_t&) override { return put(v) != nullptr; }
    bool string(string_t& v) override { return put(std::move(v)) != nullptr; }
    bool binary(binary_t& v) override { return put(json::binary(std::move(v))) != nullptr; }

    bool start_object(std::size_t) override {
        stack_.push_back(put(json::object()));
        return true;
    }
    bool key(string_t& k) override {
        auto& members = stack_.back()->get_ref<json::object_t&>();
        auto [it, fresh] = members.try_emplace(std::move(k));
        if (!fresh) it = members.try_emplace(duplicateKey(k)).first;
        slot_ = &it->second;
        return true;
    }
    bool end_object() override {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        stack_.push_back(put(json::array()));
        return true;
    }
    bool end_array() override {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        failed = true;
        errorPosition = position;
        errorMessage = ex.what();
        return false;
    }

private:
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

} // namespace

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

json parseSceneJson(std::string_view text, const std::string& file) {
    DocumentBuilder builder;
    bool ok = json::sax_parse(text, &builder, json::input_format_t::json, true, true);
    if (ok && !builder.failed) return std::move(builder.root);

    // The reported position is just past the offending character.
    size_t pos = std::min(builder.errorPosition, text.size() + 1);
    size_t upto = pos > 0 ? pos - 1 : 0;
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < upto && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    SceneLocation where;
    where.file = file;
    where.line = line;
    where.column = static_cast<int>(upto - lineStart) + 1;
    throw SceneError(where, "bad JSON: " + plainMessage(builder.errorMessage));
}

} // namespace iw
