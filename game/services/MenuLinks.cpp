/*
 * Passes a menu's address to openUrl unless it is empty.
 */
#include "game/services/MenuLinks.h"

#include "engine/core/OpenUrl.h"

namespace iw::game {

void openLink(const std::string& address) {
    if (!address.empty()) openUrl(address);
}

} // namespace iw::game
