#pragma once
#include <array>
#include <string>

namespace iw::game {

// Addresses the menus open, read from the settings file at start; empty ones open nothing.
struct MenuLinks {
    static inline std::string privacyPolicy;
    // The maker's social pages, in the about dialog's order: Fb, Yt, Gplus, Tw.
    static inline std::array<std::string, 4> social;
};

// Opens an address in the platform's browser (http, https, mailto only); empty does nothing.
void openLink(const std::string& address);

} // namespace iw::game
