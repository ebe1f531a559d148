#pragma once
#include "engine/store/KeyValueStore.h"
#include "game/core/StoredKeys.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace iw::game {

// Counters never wrap: a sum past the end of the type stays at the end.
template <class T>
T saturatingAdd(T a, T b) {
    T out;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

// Stored values are the player's file: they are checked where the game reads them.
// A volume outside 0..1 is clamped; one that is not a number falls back to the default.
inline float storedVolume(const std::string& key, float def) {
    float v = KeyValueStore::global().getFloat(key, def);
    if (std::isnan(v)) return def;
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

// Coins are never negative, whatever the file says.
inline int storedCoins() {
    int c = KeyValueStore::global().getInt(StoredKeys::coins, StoredDefaults::coins);
    return c < 0 ? 0 : c;
}

// Adds (or, negative, takes) coins without wrapping; returns the new balance.
inline int addCoins(int amount) {
    int c = saturatingAdd(storedCoins(), amount);
    if (c < 0) c = 0;
    KeyValueStore::global().setInt(StoredKeys::coins, c);
    return c;
}

// A stored counter ("RateIt") raised by one, staying at its maximum.
inline int bumpCounter(const std::string& key, int def) {
    int c = saturatingAdd(KeyValueStore::global().getInt(key, def), 1);
    KeyValueStore::global().setInt(key, c);
    return c;
}

} // namespace iw::game
