// The register-combiner group: parameter names, the stage, input, output and
// final-input checks, the queries, and the diff and switch on the recording
// table (the real GL below the tests has no register combiners).
#include "copy_list.h"
#include "log_capture.h"
#include "recording_table.h"
#include "scoped_env.h"
#include "zv_state.h"

#include "bit_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using zvtest::Recorder;

namespace {

// Gives each test two contexts, a and b, whose register-combiner state is compared by diffs and
// switches that send to the recording table. Tests change state through the zvState setters, which
// act on the current context, and then read the calls with sent() or rec.
class RegCombinerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The state must exist before the table is registered with it, and the contexts are made
        // after both.
        zvStateInit();
        table = Recorder::table();
        zvStateDiffAPI(&table);
        a = zvStateCreateContext(nullptr, 0, nullptr);
        b = zvStateCreateContext(nullptr, 0, nullptr);
        // The extension flag is set by hand because the switch sends nothing for a target without
        // it. Diffing a context with itself has no differing values to send, and it happens before
        // the log is cleared, so calls made during setup don't show in a test.
        for (ZVContext *c : {a, b}) {
            c->extensions.NV_register_combiners = GL_TRUE;
            zvStateDiffContext(c, c);
        }
        rec.clear();
        // The colour calls are recorded with their four values.
        for (int slot : {ZV_SLOT_CombinerParameterfvNV, ZV_SLOT_CombinerStageParameterfvNV})
            rec.setHook(slot, [this](const zvtest::RecordedCall &c) {
                // The colours are read while the call is in progress, since the pointer need not
                // stay valid, or keep the same contents, until the test looks at the log.
                const auto *v = reinterpret_cast<const GLfloat *>(c.args.back().asPointer());
                std::string t = c.name + "(";
                // Stops before the last argument, which is the pointer. Enums are written in
                // decimal, unlike the hexadecimal of text(), so GL_CONSTANT_COLOR1_NV, 0x852b,
                // appears as 34091 in the expected calls.
                for (size_t i = 0; i + 1 < c.args.size(); i++)
                    t += c.args[i].kind == zvtest::ArgValue::Enum ? std::to_string(c.args[i].u) + "," : "?,";
                // to_string gives six decimals and substr keeps four characters: 0.25 becomes 0.25
                // and 1 becomes 1.00. This cuts rather than rounds, so test colours should be
                // values that fit into two decimals.
                for (int i = 0; i < 4; i++)
                    t += (i ? "," : "") + std::to_string(v[i]).substr(0, 4);
                colorCalls.push_back(t + ")");
            });
        // a is current when the test body starts; a test that wants to change b must make b
        // current first.
        zvStateSetCurrent(a);
    }
    void TearDown() override
    {
        zvStateDestroy();
        zvtestFreeCopies(&table);
    }

    // Calls as texts, the colour calls with their values.
    std::vector<std::string> sent() const
    {
        // Walks the log and takes the next entry of colorCalls for each colour call, so both lists
        // must be in step. rec.clear() does not empty colorCalls, so after clearing away colour
        // calls a test should read rec.texts() instead.
        std::vector<std::string> out;
        size_t colors = 0;
        for (const zvtest::RecordedCall &c : rec.calls())
            out.push_back(c.name == "CombinerParameterfvNV" || c.name == "CombinerStageParameterfvNV"
                              ? colorCalls[colors++]
                              : c.text());
        return out;
    }

    Recorder rec;
    ZVDispatchTable table{};
    ZVContext *a = nullptr;
    ZVContext *b = nullptr;
    std::vector<std::string> colorCalls;
};

// One refused call with the warning and the error it must produce. The call is a std::function
// because some cases capture the local colour arrays by reference.
struct RejectCase {
    const char *text;  // the recorded message
    GLenum error;
    std::function<void()> call;
};

// C0 plus n names stage n, so C0 + 7 is the last of the eight stages and C0 + 8 the first name
// past them.
constexpr GLenum C0 = GL_COMBINER0_NV;
constexpr GLenum ID = GL_UNSIGNED_IDENTITY_NV;

}  // namespace

TEST_F(RegCombinerTest, ParameterNames)
{
    // Integer colours are divided by 255 with no clamping: 255 gives 1, 510 gives 2 and -255 gives
    // -1. The usual GL scaling of signed integers by their full range would give values close to
    // zero.
    const GLint colors[4] = {255, 0, 510, -255};
    zvStateCombinerParameterivNV(GL_CONSTANT_COLOR0_NV, colors);
    EXPECT_NEAR(1.0f, a->regcombiner.constantColor0[0], 1e-6);
    EXPECT_EQ(0.0f, a->regcombiner.constantColor0[1]);
    EXPECT_NEAR(2.0f, a->regcombiner.constantColor0[2], 1e-6);
    EXPECT_NEAR(-1.0f, a->regcombiner.constantColor0[3], 1e-6);
    EXPECT_TRUE(zvtestAllBut(stateBits->regcombiner.color0Bit, a->id));
    const GLfloat big[4] = {5, -7, 0.5f, 1e30f};
    // The float form stores the four values bit for bit, so memcmp is right here, where the
    // divided integers above need a tolerance.
    zvStateCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, big);  // unclamped
    EXPECT_EQ(0, std::memcmp(big, a->regcombiner.constantColor1, sizeof big));

    zvStateCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 8);
    EXPECT_EQ(8, a->regcombiner.numGeneralCombiners);
    // A float count is cut to an integer, not rounded, so 2.9 gives 2. For the same reason 0.5
    // becomes 0 and is refused in the next test.
    zvStateCombinerParameterfNV(GL_NUM_GENERAL_COMBINERS_NV, 2.9f);
    EXPECT_EQ(2, a->regcombiner.numGeneralCombiners);
    zvStateCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, 0);
    EXPECT_FALSE(a->regcombiner.colorSumClamp);
    // The value is cut to an integer and stored in one byte without being turned into GL_TRUE, so
    // 3.5 reads back as 3. In the next call 256 keeps only its low byte, which is 0.
    zvStateCombinerParameterfNV(GL_COLOR_SUM_CLAMP_NV, 3.5f);
    EXPECT_EQ(3, a->regcombiner.colorSumClamp);
    zvStateCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, 256);  // one byte of it
    EXPECT_EQ(0, a->regcombiner.colorSumClamp);
    EXPECT_TRUE(zvtestAllBut(stateBits->regcombiner.varsBit, a->id));
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

TEST_F(RegCombinerTest, RejectedCallsChangeNothing)
{
    const GLfloat nine = 9.0f, four[4] = {1, 2, 3, 4};
    // Most cases spoil one argument and keep the others valid, so the message shows which check
    // fired. The second stage case instead passes zeros for everything else, which proves that the
    // stage is checked first. The hexadecimal numbers in the texts are the refused arguments: C0
    // is 0x8550, so C0 + 8 appears as 0x8558 and C0 - 1 as 0x854f. Where two arguments conflict,
    // as with portion and componentUsage, the message holds both. The captured arrays must outlive
    // the loop that runs the calls.
    const RejectCase cases[] = {
        {"CombinerParameter passed invalid NUM_GENERAL_COMBINERS param: 9", GL_INVALID_VALUE,
         [] { zvStateCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 9); }},
        {"CombinerParameter passed invalid NUM_GENERAL_COMBINERS param: 0", GL_INVALID_VALUE,
         [] { zvStateCombinerParameterfNV(GL_NUM_GENERAL_COMBINERS_NV, 0.5f); }},
        {"CombinerParameter passed invalid NUM_GENERAL_COMBINERS param: 9", GL_INVALID_VALUE,
         [&] { zvStateCombinerParameterfvNV(GL_NUM_GENERAL_COMBINERS_NV, &nine); }},
        {"CombinerParameter passed bogus pname: 0x8532", GL_INVALID_ENUM,
         [&] { zvStateCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV + 8, four); }},
        {"Invalid pname (CONSTANT_COLOR1) passed to CombinerParameterfNV: 0x852b", GL_INVALID_ENUM,
         [] { zvStateCombinerParameterfNV(GL_CONSTANT_COLOR1_NV, 1.0f); }},
        {"Invalid pname (CONSTANT_COLOR0) passed to CombinerParameteriNV: 0x852a", GL_INVALID_ENUM,
         [] { zvStateCombinerParameteriNV(GL_CONSTANT_COLOR0_NV, 1); }},
        // CombinerInputNV, in the order of its checks.
        {"CombinerInputNV passed bogus stage: 0x8558", GL_INVALID_ENUM,
         [] { zvStateCombinerInputNV(C0 + 8, GL_RGB, GL_VARIABLE_A_NV, GL_ZERO, ID, GL_RGB); }},
        {"CombinerInputNV passed bogus stage: 0x854f", GL_INVALID_ENUM,
         [] { zvStateCombinerInputNV(C0 - 1, 0, 0, 0, 0, 0); }},
        {"CombinerInputNV passed bogus input: 0x84c8", GL_INVALID_ENUM,
         [] { zvStateCombinerInputNV(C0, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE8_ARB, ID, GL_RGB); }},
        {"CombinerInputNV passed bogus input: 0x8530", GL_INVALID_ENUM,
         [] { zvStateCombinerInputNV(C0, GL_RGB, GL_VARIABLE_A_NV, GL_DISCARD_NV, ID, GL_RGB); }},
        {"CombinerInputNV passed bogus mapping: 0x853e", GL_INVALID_ENUM,
         [] { zvStateCombinerInputNV(C0, GL_RGB, GL_VARIABLE_A_NV, GL_ZERO, GL_SIGNED_NEGATE_NV + 1, GL_RGB); }},
        {"Incompatible portion and componentUsage passed to CombinerInputNV: portion = 0x1906, componentUsage = 0x1907",
         GL_INVALID_OPERATION, [] { zvStateCombinerInputNV(C0, GL_ALPHA, GL_VARIABLE_A_NV, GL_ZERO, ID, GL_RGB); }},
        {"Incompatible portion and componentUsage passed to CombinerInputNV: portion = 0x1907, componentUsage = 0x1905",
         GL_INVALID_OPERATION, [] { zvStateCombinerInputNV(C0, GL_RGB, GL_VARIABLE_A_NV, GL_ZERO, ID, GL_BLUE); }},
        {"CombinerInputNV can not have input of GL_FOG if componentUsage is GL_ALPHA", GL_INVALID_OPERATION,
         [] { zvStateCombinerInputNV(C0, GL_ALPHA, GL_VARIABLE_A_NV, GL_FOG, ID, GL_ALPHA); }},
        {"CombinerInputNV passed bogus componentUsage: 0x1908", GL_INVALID_ENUM,
         [] { zvStateCombinerInputNV(C0, GL_RGB, GL_VARIABLE_A_NV, GL_ZERO, ID, GL_RGBA); }},
        {"CombinerInputNV passed bogus portion: 0x1905", GL_INVALID_ENUM,
         [] { zvStateCombinerInputNV(C0, GL_BLUE, GL_VARIABLE_A_NV, GL_ZERO, ID, GL_ALPHA); }},
        {"CombinerInputNV passed bogus variable: 0x8527", GL_INVALID_ENUM,
         [] { zvStateCombinerInputNV(C0, GL_RGB, GL_VARIABLE_E_NV, GL_ZERO, ID, GL_RGB); }},
        // CombinerOutputNV.
        {"CombinerOutputNV passed bogus stage: 0x8558", GL_INVALID_ENUM,
         [] { zvStateCombinerOutputNV(C0 + 8, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, 0, 0, 0); }},
        {"CombinerOutputNV passed bogus abOutput: 0x0", GL_INVALID_ENUM,
         [] { zvStateCombinerOutputNV(C0, GL_RGB, GL_ZERO, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, 0, 0, 0); }},
        {"CombinerOutputNV passed bogus cdOutput: 0x852a", GL_INVALID_ENUM,
         [] { zvStateCombinerOutputNV(C0, GL_RGB, GL_DISCARD_NV, GL_CONSTANT_COLOR0_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, 0, 0, 0); }},
        {"CombinerOutputNV passed bogus sumOutput: 0x84c2", GL_INVALID_ENUM,
         [] { zvStateCombinerOutputNV(C0, GL_RGB, GL_TEXTURE2_ARB, GL_DISCARD_NV, GL_TEXTURE2_ARB, GL_NONE, GL_NONE, 0, 0, 0); }},
        {"CombinerOutputNV passed bogus scale: 0x1", GL_INVALID_OPERATION,
         [] { zvStateCombinerOutputNV(C0, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, 1, GL_NONE, 0, 0, 0); }},
        {"CombinerOutputNV passed bogus bias: 0x853e", GL_INVALID_OPERATION,
         [] { zvStateCombinerOutputNV(C0, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_SCALE_BY_TWO_NV, 0, 0, 0); }},
        {"CombinerOutputNV can't accept bias of -1/2 if scale is by 1/2 or 4", GL_INVALID_OPERATION,
         [] { zvStateCombinerOutputNV(C0, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_SCALE_BY_FOUR_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, 0, 0, 0); }},
        {"CombinerOutputNV register output names must be unique unless discarded: abOutput = 0x852f, cdOutput = 0x852f, sumOutput = 0x8530",
         GL_INVALID_OPERATION,
         [] { zvStateCombinerOutputNV(C0, GL_RGB, GL_SPARE1_NV, GL_SPARE1_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, 0, 0, 0); }},
        {"CombinerOutputNV register output names must be unique unless discarded: abOutput = 0x8530, cdOutput = 0x852e, sumOutput = 0x852e",
         GL_INVALID_OPERATION,
         [] { zvStateCombinerOutputNV(C0, GL_RGB, GL_DISCARD_NV, GL_SPARE0_NV, GL_SPARE0_NV, GL_NONE, GL_NONE, 0, 0, 0); }},
        {"CombinerOutputNV can not do Dot Products when portion = GL_ALPHA", GL_INVALID_VALUE,
         [] { zvStateCombinerOutputNV(C0, GL_ALPHA, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, 1, 0, 0); }},
        {"CombinerOutputNV can not do Dot Products when sumOutput is not discarded", GL_INVALID_OPERATION,
         [] { zvStateCombinerOutputNV(C0, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_SPARE1_NV, GL_NONE, GL_NONE, 0, 1, 0); }},
        {"CombinerOutputNV passed bogus portion: 0x1905", GL_INVALID_ENUM,
         [] { zvStateCombinerOutputNV(C0, GL_BLUE, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, 0, 0, 0); }},
        // FinalCombinerInputNV.
        {"FinalCombinerInputNV passed bogus input: 0x8530", GL_INVALID_ENUM,
         [] { zvStateFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_DISCARD_NV, ID, GL_RGB); }},
        {"FinalCombinerInputNV passed bogus mapping: 0x0", GL_INVALID_ENUM,
         [] { zvStateFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, 0, GL_RGB); }},
        {"FinalCombinerInputNV does not allow componentUsage of ALPHA when input is E_TIMES_F or SPARE0_PLUS_SECONDARY_COLOR",
         GL_INVALID_OPERATION, [] { zvStateFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_E_TIMES_F_NV, ID, GL_ALPHA); }},
        {"FinalCombinerInputNV passed bogus componentUsage: 0x0", GL_INVALID_ENUM,
         [] { zvStateFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, ID, 0); }},
        {"FinalCombinerInputNV can not have variable G when componentUsage is RGB or BLUE", GL_INVALID_OPERATION,
         [] { zvStateFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_SPARE0_NV, ID, GL_RGB); }},
        {"FinalCombinerInputNV passed bogus variable: 0x852a", GL_INVALID_ENUM,
         [] { zvStateFinalCombinerInputNV(GL_VARIABLE_G_NV + 1, GL_ZERO, ID, GL_ALPHA); }},
        // Per-stage constant colours.
        {"CombinerStageParameterfvNV passed bogus stage: 0x8558", GL_INVALID_ENUM,
         [&] { zvStateCombinerStageParameterfvNV(C0 + 8, GL_CONSTANT_COLOR0_NV, four); }},
        {"CombinerStageParameter passed bogus pname: 0x852c", GL_INVALID_ENUM,
         [&] { zvStateCombinerStageParameterfvNV(C0, GL_CONSTANT_COLOR1_NV + 1, four); }},
    };
    ScopedEnv debug{"ZV_DEBUG", "1"};
    // Both the values and the dirty bits are copied, since a refused call that only marked a bit
    // would still cost a needless comparison later. The copies are taken once, so a change left by
    // one case also fails the cases after it.
    const ZVRegCombinerState before = a->regcombiner;
    const ZVRegCombinerBits bits = stateBits->regcombiner;
    for (const RejectCase &c : cases) {
        // A new capture for each case keeps the count at exactly one, even where two cases expect
        // the same text.
        ZVLogCapture log;
        c.call();
        // Reading the error also resets it, so the next case starts without one.
        EXPECT_EQ(c.error, zvStateGetError()) << c.text;
        EXPECT_EQ(1u, log.count(ZV_LOG_WARNING, c.text)) << c.text;
        EXPECT_EQ(0, std::memcmp(&before, &a->regcombiner, sizeof before)) << c.text;
        EXPECT_EQ(0, std::memcmp(&bits, &stateBits->regcombiner, sizeof bits)) << c.text;
    }
}

TEST_F(RegCombinerTest, AcceptedInputsAndOutputsStore)
{
    // GL_FOG is accepted on the alpha portion here because the usage is GL_BLUE; the refused case
    // above pairs it with GL_ALPHA.
    zvStateCombinerInputNV(C0 + 7, GL_ALPHA, GL_VARIABLE_D_NV, GL_FOG, GL_SIGNED_NEGATE_NV, GL_BLUE);
    const ZVRegCombinerStage &p = a->regcombiner.alpha[7];
    EXPECT_EQ(GLenum(GL_FOG), p.d);
    EXPECT_EQ(GLenum(GL_SIGNED_NEGATE_NV), p.dMapping);
    EXPECT_EQ(GLenum(GL_BLUE), p.dUsage);
    EXPECT_TRUE(zvtestAllBut(stateBits->regcombiner.inputBit[7], a->id));
    // Marking is per stage: writing stage 7 must leave the bit of stage 6 unset for b, or a diff
    // would look at stages nobody touched.
    EXPECT_FALSE(zvBitsAny(stateBits->regcombiner.inputBit[6], b->bitId));

    // Sits just inside several rules: both dot products are allowed because the portion is GL_RGB
    // and the sum is discarded, and the bias of minus one half is allowed with a scale of two
    // though not of four. The mux argument 5 is stored as it is, not turned into GL_TRUE.
    zvStateCombinerOutputNV(C0 + 3, GL_RGB, GL_TEXTURE7_ARB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SCALE_BY_TWO_NV,
                            GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_TRUE, GL_TRUE, 5);
    const ZVRegCombinerStage &q = a->regcombiner.rgb[3];
    EXPECT_EQ(GLenum(GL_TEXTURE7_ARB), q.abOutput);
    EXPECT_EQ(GLenum(GL_SCALE_BY_TWO_NV), q.scale);
    EXPECT_EQ(5, q.muxSum);
    EXPECT_EQ(GLenum(GL_PRIMARY_COLOR_NV), q.a);  // the inputs stay
    EXPECT_TRUE(zvtestAllBut(stateBits->regcombiner.outputBit[3], a->id));

    // Two discarded outputs don't count as a clash of names, so only the sum names a register
    // here.
    zvStateCombinerOutputNV(C0, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_TEXTURE1_ARB, GL_NONE, GL_NONE, 0, 0, 0);
    // The final inputs are stored by their offset from GL_VARIABLE_A_NV, so G lands at index 6 and
    // E at index 4. G is accepted with GL_ALPHA, where GL_RGB was refused above.
    zvStateFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_TEXTURE3_ARB, GL_EXPAND_NORMAL_NV, GL_ALPHA);
    zvStateFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_E_TIMES_F_NV, ID, GL_BLUE);
    EXPECT_EQ(GLenum(GL_TEXTURE3_ARB), a->regcombiner.finalInput[6]);
    EXPECT_EQ(GLenum(GL_EXPAND_NORMAL_NV), a->regcombiner.finalMapping[6]);
    EXPECT_EQ(GLenum(GL_E_TIMES_F_NV), a->regcombiner.finalInput[4]);
    // Values outside 0 to 1 must come back unchanged from the query, so neither the setter nor the
    // getter may clamp.
    const GLfloat color[4] = {0.5f, 2, -3, 4};
    zvStateCombinerStageParameterfvNV(C0 + 7, GL_CONSTANT_COLOR1_NV, color);
    GLfloat got[4] = {};
    zvStateGetCombinerStageParameterfvNV(C0 + 7, GL_CONSTANT_COLOR1_NV, got);
    EXPECT_EQ(0, std::memcmp(color, got, sizeof got));
    EXPECT_TRUE(zvtestAllBut(stateBits->regcombiner.stageColor1Bit[7], a->id));
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

// Stage names are checked as unsigned offsets against the limit and the
// eight stages the record holds.
TEST_F(RegCombinerTest, StagesAreBoundByTheLimitAndTheRecord)
{
    const GLfloat color[4] = {1, 1, 1, 1};
    // A limit of 16 would let stage 8 through, so its refusal shows the second bound: the record
    // has room for stages 0 to 7 only. Without that bound the write would run past the arrays.
    a->limits.maxGeneralCombiners = 16;
    zvStateCombinerStageParameterfvNV(C0 + 8, GL_CONSTANT_COLOR0_NV, color);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError());
    zvStateCombinerInputNV(C0 + 9, GL_RGB, GL_VARIABLE_A_NV, GL_ZERO, ID, GL_RGB);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError());
    zvStateCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 16);  // a count, not an index
    EXPECT_EQ(16, a->regcombiner.numGeneralCombiners);

    // With a limit of 2, stage 2 is the first one refused, for setters and queries alike, and
    // stage 1 is still accepted further down.
    a->limits.maxGeneralCombiners = 2;
    zvStateCombinerOutputNV(C0 + 2, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, 0, 0, 0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError());
    GLint v = -1;
    zvStateGetCombinerInputParameterivNV(C0 + 2, GL_RGB, GL_VARIABLE_A_NV, GL_COMBINER_INPUT_NV, &v);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError());
    // Subtracting C0 from this name leaves a huge unsigned offset, while a signed one would be
    // negative and pass a plain upper-bound test. The null pointer is allowed because the stage is
    // refused before anything is written.
    zvStateGetCombinerStageParameterfvNV(0xFFFFFFFFu, GL_CONSTANT_COLOR0_NV, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError());
    EXPECT_EQ(-1, v);
    zvStateCombinerStageParameterfvNV(C0 + 1, GL_CONSTANT_COLOR0_NV, color);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    // A limit below 1 leaves no stage at all.
    for (GLint limit : {0, -1}) {
        a->limits.maxGeneralCombiners = limit;
        // Offset 0 is the hardest case for a negative limit: if -1 were converted to unsigned, it
        // would become the largest value and stage 0 would pass.
        zvStateCombinerStageParameterfvNV(C0, GL_CONSTANT_COLOR0_NV, color);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError()) << limit;
    }
}

TEST_F(RegCombinerTest, InputQueries)
{
    GLint v = -1;
    // No setter has run, so the answers up to the first error are the initial values, and each
    // query reads a different field of the stage record.
    zvStateGetCombinerInputParameterivNV(C0, GL_RGB, GL_VARIABLE_B_NV, GL_COMBINER_MAPPING_NV, &v);
    EXPECT_EQ(GLint(GL_UNSIGNED_INVERT_NV), v);
    zvStateGetCombinerInputParameterivNV(C0 + 5, GL_ALPHA, GL_VARIABLE_C_NV, GL_COMBINER_COMPONENT_USAGE_NV, &v);
    EXPECT_EQ(GLint(GL_ALPHA), v);
    // The float query returns the enum's number as a float, 34092 for GL_PRIMARY_COLOR_NV, which a
    // float holds exactly.
    GLfloat f = -1;
    zvStateGetCombinerInputParameterfvNV(C0, GL_ALPHA, GL_VARIABLE_A_NV, GL_COMBINER_INPUT_NV, &f);
    EXPECT_EQ(GLfloat(GL_PRIMARY_COLOR_NV), f);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    zvStateGetCombinerInputParameterivNV(C0, GL_BLUE, GL_VARIABLE_B_NV, GL_COMBINER_MAPPING_NV, &v);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError());
    // A bad portion with a valid name raises the error but still writes 0; v held GL_ALPHA before,
    // so the 0 is a real write. The other refused queries in this test leave the result alone, so
    // callers can't rely on one rule for both.
    EXPECT_EQ(0, v);
    // One error per call: a bad portion and a bad name answer nothing.
    f = -1;
    zvStateGetCombinerInputParameterfvNV(C0, GL_BLUE, GL_VARIABLE_B_NV, GL_COMBINER_MAPPING_NV + 7, &f);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError());
    EXPECT_EQ(-1.0f, f);
    v = -1;
    for (GLenum variable : {GLenum(GL_VARIABLE_E_NV), GLenum(GL_VARIABLE_A_NV - 1)}) {
        // Only A to D are inputs of a general stage. The loop tries the names just outside both
        // ends, E above and the one before A below.
        zvStateGetCombinerInputParameterivNV(C0, GL_RGB, variable, GL_COMBINER_INPUT_NV, &v);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError());
    }
    zvStateGetCombinerInputParameterivNV(C0, GL_RGB, GL_VARIABLE_A_NV, GL_COMBINER_INPUT_NV + 100, &v);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError());
    // The flag is set directly, so no real Begin is needed, and it is put back before the error is
    // read so that zvStateGetError runs outside the pair.
    a->current.insideBeginEnd = GL_TRUE;
    zvStateGetCombinerInputParameterivNV(C0, GL_RGB, GL_VARIABLE_A_NV, GL_COMBINER_INPUT_NV, &v);
    a->current.insideBeginEnd = GL_FALSE;
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
    // v was last set to -1 before the variable loop, so this one check covers all four refused
    // queries since then.
    EXPECT_EQ(-1, v);

    // The output and final-input queries answer nothing and record nothing.
    f = -1;
    v = -1;
    zvStateGetCombinerOutputParameterfvNV(C0, GL_RGB, GL_COMBINER_AB_OUTPUT_NV, &f);
    zvStateGetCombinerOutputParameterivNV(C0, GL_RGB, GL_COMBINER_AB_OUTPUT_NV, &v);
    zvStateGetFinalCombinerInputParameterfvNV(GL_VARIABLE_A_NV, GL_COMBINER_INPUT_NV, &f);
    zvStateGetFinalCombinerInputParameterivNV(0, 0, &v);
    EXPECT_EQ(-1.0f, f);
    EXPECT_EQ(-1, v);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

// Apart from the enable, the setters run in the reverse of the expected order. The calls sent must
// therefore follow the fixed order of the diff and not the order in which the state was changed.
TEST_F(RegCombinerTest, DiffSendsEachDifferingMemberInOrder)
{
    zvStateSetCurrent(b);
    b->regcombiner.combinersEnabled = GL_TRUE;  // as the enable entry point sets it
    // The flag above was written without a setter, so its bits must be marked by hand; the diff
    // relies on the bits to find what may differ.
    zvStateMark(stateBits->regcombiner.enable, stateBits->regcombiner.dirty, b);
    zvStateFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_SPARE1_NV, ID, GL_BLUE);
    zvStateCombinerOutputNV(C0 + 6, GL_ALPHA, GL_SPARE1_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, 0, 0, 1);
    zvStateCombinerInputNV(C0 + 6, GL_ALPHA, GL_VARIABLE_C_NV, GL_TEXTURE1_ARB, ID, GL_BLUE);
    // Only variable B of the RGB half and variable C of the alpha half change in stage 6, and the
    // expected list has one CombinerInputNV for each: an input is sent by itself, not with its
    // whole stage.
    zvStateCombinerInputNV(C0 + 6, GL_RGB, GL_VARIABLE_B_NV, GL_TEXTURE0_ARB, ID, GL_RGB);
    const GLfloat color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    zvStateCombinerStageParameterfvNV(C0 + 6, GL_CONSTANT_COLOR1_NV, color);
    zvStateCombinerStageParameterfvNV(C0 + 1, GL_CONSTANT_COLOR0_NV, color);
    zvStateCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, color);
    zvStateCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, 0);
    zvStateCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 7);

    // a stands for what GL holds now and b for what is wanted, so the calls carry b's values. The
    // decimal stage names 34129 and 34134 are C0 + 1 and C0 + 6. Lower stages come first, and
    // within a stage RGB comes before alpha.
    zvStateDiffContext(a, b);
    EXPECT_EQ((std::vector<std::string>{
                  "Enable(0x8522)",
                  "CombinerParameteriNV(0x854e,7)",
                  "CombinerParameteriNV(0x854f,0)",
                  "CombinerParameterfvNV(34091,0.25,0.50,0.75,1.00)",
                  "CombinerStageParameterfvNV(34129,34090,0.25,0.50,0.75,1.00)",
                  "CombinerStageParameterfvNV(34134,34091,0.25,0.50,0.75,1.00)",
                  "CombinerInputNV(0x8556,0x1907,0x8524,0x84c0,0x8536,0x1907)",
                  "CombinerInputNV(0x8556,0x1906,0x8525,0x84c1,0x8536,0x1905)",
                  "CombinerOutputNV(0x8556,0x1906,0x852f,0x8530,0x8530,0x0,0x0,0,0,1)",
                  "FinalCombinerInputNV(0x8528,0x852f,0x8536,0x1905)",
              }),
              sent());
    // The diff writes every value it sends into a as well. That keeps a equal to GL, and it is why
    // the second diff below sends nothing.
    EXPECT_EQ(0, std::memcmp(&a->regcombiner, &b->regcombiner, sizeof(ZVRegCombinerState)));
    EXPECT_FALSE(zvBitsAny(stateBits->regcombiner.dirty, a->bitId));
    rec.clear();
    zvStateDiffContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
}

// After an output the diff copies the output fields only: inputs that were
// not sent stay as the source had them.
TEST_F(RegCombinerTest, DiffCopiesOnlyWhatItSent)
{
    zvStateSetCurrent(b);
    zvStateCombinerInputNV(C0 + 2, GL_RGB, GL_VARIABLE_A_NV, GL_SPARE1_NV, ID, GL_RGB);
    zvStateCombinerOutputNV(C0 + 2, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE1_NV, GL_NONE, GL_NONE, 0, 0, 0);
    // The setters on b marked both the input and the output of stage 2 for a. Clearing a's input
    // bit hides an input that still differs, so copying the whole stage record after the output
    // would leave a claiming GL_SPARE1_NV while GL was never told.
    zvBitsClear(stateBits->regcombiner.inputBit[2], a->id);
    zvStateDiffContext(a, b);
    ASSERT_EQ(1u, rec.calls().size());
    EXPECT_EQ("CombinerOutputNV", rec.calls()[0].name);
    EXPECT_EQ(GLenum(GL_SPARE1_NV), a->regcombiner.rgb[2].sumOutput);
    EXPECT_EQ(GLenum(GL_PRIMARY_COLOR_NV), a->regcombiner.rgb[2].a);
}

TEST_F(RegCombinerTest, SwitchCoversEveryStageAndLeavesFrom)
{
    zvStateSetCurrent(a);  // numGeneralCombiners stays 1
    // Only one general combiner is active, yet stage 7 must still be restored by the switch.
    // Skipping idle stages would leave an old input in GL that shows up once the count is raised.
    zvStateCombinerInputNV(C0 + 7, GL_RGB, GL_VARIABLE_D_NV, GL_SPARE0_NV, ID, GL_RGB);
    a->regcombiner.perStageConstantsEnabled = GL_TRUE;
    zvStateMark(stateBits->regcombiner.enable, stateBits->regcombiner.dirty, a);
    // The switch sends b's values for the two things a changed: the per-stage constants are
    // disabled, and input D of stage 7, 0x8557, goes back to GL_ZERO.
    zvStateSwitchContext(a, b);
    EXPECT_EQ((std::vector<std::string>{"Disable(0x8535)", "CombinerInputNV(0x8557,0x1907,0x8526,0x0,0x8536,0x1907)"}),
              sent());
    // Unlike the diff, a switch leaves the source record as it was, because a must keep its own
    // state for when it is made current again.
    EXPECT_EQ(GLenum(GL_SPARE0_NV), a->regcombiner.rgb[7].d);
    // GL now holds b's values, so the bits are marked again for the other contexts. Without this,
    // a switch back to a would not see that stage 7 and the enable need sending.
    EXPECT_TRUE(zvtestAllBut(stateBits->regcombiner.inputBit[7], b->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->regcombiner.enable, b->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->regcombiner.dirty, b->id));
    rec.clear();
    // b's own bits were cleared by the first switch, so repeating it finds nothing to do although
    // the two records still differ.
    zvStateSwitchContext(a, b);
    EXPECT_TRUE(rec.texts().empty());

    // A target without the extension is not switched.
    zvStateSwitchContext(b, a);
    // The switch back to a ran with the extension still on and sent a's values; they are dropped
    // here so that the final check sees only what follows.
    rec.clear();
    a->extensions.NV_register_combiners = GL_FALSE;
    zvStateSetCurrent(b);
    // Makes a real, marked difference, 3 in b against 1 in a. The silence of both calls below is
    // then due to the extension flag of a, not to equal records or unset bits.
    zvStateCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 3);
    zvStateSwitchContext(b, a);
    zvStateDiffContext(b, a);
    EXPECT_TRUE(rec.texts().empty());
}
