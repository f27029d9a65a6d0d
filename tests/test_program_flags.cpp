// The five program enable flags of the program group.
#include "zv_state.h"

#include <gtest/gtest.h>

namespace {

// Both state calls wrap every test, so flags set on a context in one test can't carry over, and
// defaultContext is there for a test body to read.
class ProgramFlagsTest : public ::testing::Test {
protected:
    void SetUp() override { zvStateInit(); }
    void TearDown() override { zvStateDestroy(); }
};

bool anyFlagSet(const ZVProgramState &p)
{
    return p.vertexProgramEnabled || p.fragmentProgramNVEnabled || p.fragmentProgramARBEnabled ||
           p.vertexProgramPointSizeEnabled || p.vertexProgramTwoSideEnabled;
}

TEST_F(ProgramFlagsTest, NewContextHasAllFiveFlagsOff)
{
    EXPECT_FALSE(anyFlagSet(defaultContext->program));
    ZVContext *ctx = zvStateCreateContext(nullptr, VISUAL_RGB | VISUAL_DOUBLE, nullptr);
    ASSERT_NE(nullptr, ctx);
    EXPECT_FALSE(anyFlagSet(ctx->program));
}

TEST_F(ProgramFlagsTest, InitClearsEachFlag)
{
    ZVContext *ctx = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
    ASSERT_NE(nullptr, ctx);
    // Pointers to members let one loop set and read back each flag by itself; the array must be
    // extended by hand when a flag is added.
    GLboolean ZVProgramState::*const flags[] = {
        &ZVProgramState::vertexProgramEnabled,          &ZVProgramState::fragmentProgramNVEnabled,
        &ZVProgramState::fragmentProgramARBEnabled,     &ZVProgramState::vertexProgramPointSizeEnabled,
        &ZVProgramState::vertexProgramTwoSideEnabled,
    };
    for (auto flag : flags) {
        ctx->program.*flag = GL_TRUE;
        zvStateProgramDestroy(ctx);  // the group's programs go before it is made anew
        zvStateProgramInit(ctx);
        // The flag was GL_TRUE before the rebuild, so GL_FALSE here can come only from the destroy
        // and init pair.
        EXPECT_FALSE(ctx->program.*flag);
    }
}

// GLboolean is one byte, so a step of exactly 1 between neighbours proves that the five flags are
// packed in this order. The fragmentBinding check is looser: other members may lie between it and
// the first flag.
TEST_F(ProgramFlagsTest, FlagsFollowTheBindingNamesInOrder)
{
    EXPECT_LT(offsetof(ZVProgramState, fragmentBinding), offsetof(ZVProgramState, vertexProgramEnabled));
    EXPECT_EQ(offsetof(ZVProgramState, vertexProgramEnabled) + 1, offsetof(ZVProgramState, fragmentProgramNVEnabled));
    EXPECT_EQ(offsetof(ZVProgramState, fragmentProgramNVEnabled) + 1,
              offsetof(ZVProgramState, fragmentProgramARBEnabled));
    EXPECT_EQ(offsetof(ZVProgramState, fragmentProgramARBEnabled) + 1,
              offsetof(ZVProgramState, vertexProgramPointSizeEnabled));
    EXPECT_EQ(offsetof(ZVProgramState, vertexProgramPointSizeEnabled) + 1,
              offsetof(ZVProgramState, vertexProgramTwoSideEnabled));
}

}  // namespace
