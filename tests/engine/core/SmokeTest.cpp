/*
 * Constructing and destroying an engine with no scene must not throw.
 */
#include "engine/core/Engine.h"
#include <gtest/gtest.h>
TEST(Smoke, Builds) { iw::Engine e; SUCCEED(); }
