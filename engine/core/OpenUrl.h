#pragma once
#include <functional>
#include <string>

namespace iw {

// Opens a web page or a new e-mail in the user's programs. Only http, https and mailto
// addresses without spaces or control characters are accepted; the address is handed to the
// opener as one argument (xdg-open on Linux), never through a shell. Returns false when refused.
bool openUrl(const std::string& url);
bool isOpenableUrl(const std::string& url);

// Replaces the opener (headless runs and tests record instead of starting a browser).
void setUrlOpener(std::function<bool(const std::string&)> opener);

} // namespace iw
