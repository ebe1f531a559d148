/*
 * Converts enum values to and from JSON by searching a table of names and values that the caller
 * supplies, so an enum needs only its table and two short forwarding calls.
 */
#pragma once
#include "engine/core/FieldTraits.h"

#include <array>
#include <string_view>
#include <utility>

namespace iw::ui {

// Scene files name enum values ("radial", "MiddleCenter"); the number is accepted too.
template <class E, size_t N>
struct NamedEnumTraits {
    using Names = std::array<std::pair<std::string_view, E>, N>;
    // `v` is assigned only on a match, so a FieldError leaves the old value in place.
    static void read(E& v, const json& j, const Names& names, const char* what) {
        if (j.is_number_integer()) {
            auto i = j.get<int64_t>();
            for (auto& [n, e] : names)
                if (static_cast<int64_t>(e) == i) {
                    v = e;
                    return;
                }
            throw FieldError(std::string("no ") + what + " numbered " + std::to_string(i));
        }
        if (!j.is_string()) throw FieldError(std::string("expected a ") + what + " name, got " + jsonKind(j));
        std::string s = j.get<std::string>();
        // Gathers the names passed over, so that a full miss can list them: 'Up' gives "unknown
        // slider direction 'Up' (one of LeftToRight, RightToLeft, BottomToTop, TopToBottom)".
        std::string known;
        for (auto& [n, e] : names) {
            if (n == s) {
                v = e;
                return;
            }
            known += known.empty() ? "" : ", ";
            known += n;
        }
        throw FieldError(std::string("unknown ") + what + " '" + s + "' (one of " + known + ")");
    }
    // A value that the table lacks is written as its number.
    static json write(E v, const Names& names) {
        for (auto& [n, e] : names)
            if (e == v) return std::string(n);
        return static_cast<int64_t>(v);
    }
};

} // namespace iw::ui
