#include <gtest/gtest.h>

#include "plugin/PluginState.h"

namespace glimmerdot {
namespace {

TEST(Random, FirstThreeValuesAfterLoad) {
    Random g;
    EXPECT_EQ(randomU32(g), 1908608547u);
    EXPECT_EQ(randomU32(g), 364603069u);
    EXPECT_EQ(randomU32(g), 528378279u);
}

}  // namespace
}  // namespace glimmerdot
