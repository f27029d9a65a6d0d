// The multisample group: the four multisample enables and sample coverage.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_multisample"

void zvStateMultisampleInit(ZVContext *ctx)
{
    ZVMultisampleState *m = &ctx->multisample;
    ZVMultisampleBits *mb = &stateBits->multisample;
    m->enabled = GL_FALSE;
    m->sampleAlphaToCoverage = GL_FALSE;
    m->sampleAlphaToOne = GL_FALSE;
    m->sampleCoverage = GL_FALSE;
    m->sampleCoverageValue = 1.0f;
    m->sampleCoverageInvert = GL_FALSE;
    zvBitsOr(mb->enable, ctx->bitId);
    zvBitsOr(mb->sampleCoverageValue, ctx->bitId);
    zvBitsOr(mb->dirty, ctx->bitId);
}

void ZVAPIENTRY zvStateSampleCoverageARB(GLclampf value, GLboolean invert)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glStateSampleCoverageARB called in begin/end");
    zvStateRunFlush(g);
    if (zvStateUnchanged(g->multisample.sampleCoverageInvert == invert &&
                             zvStateSameValue(g->multisample.sampleCoverageValue, value),
                         stateBits->multisample.sampleCoverageValue, g))
        return;
    g->multisample.sampleCoverageInvert = invert;
    g->multisample.sampleCoverageValue = value;
    zvStateMark(stateBits->multisample.sampleCoverageValue, stateBits->multisample.dirty, g);
}

GLboolean zvStateMultisampleGetfv(const ZVContext *ctx, GLenum pname, GLfloat *params)
{
    switch (pname) {
    case GL_SAMPLE_COVERAGE_VALUE_ARB:
        params[0] = ctx->multisample.sampleCoverageValue;
        return GL_TRUE;
    case GL_SAMPLE_COVERAGE_INVERT_ARB:
        params[0] = ctx->multisample.sampleCoverageInvert ? 1.0f : 0.0f;
        return GL_TRUE;
    default:
        return GL_FALSE;
    }
}

// Diff and switch. The diff leaves sample coverage for later while the
// target has multisampling off.
namespace {

constexpr ZVDiffItem<ZVMultisampleState> multisampleEnableItems[] = {
    zvEnableItem<&ZVMultisampleState::enabled, GL_MULTISAMPLE_ARB>(),
    zvEnableItem<&ZVMultisampleState::sampleAlphaToCoverage, GL_SAMPLE_ALPHA_TO_COVERAGE_ARB>(),
    zvEnableItem<&ZVMultisampleState::sampleAlphaToOne, GL_SAMPLE_ALPHA_TO_ONE_ARB>(),
    zvEnableItem<&ZVMultisampleState::sampleCoverage, GL_SAMPLE_COVERAGE_ARB>(),
};

constexpr ZVDiffItem<ZVMultisampleState> sampleCoverageItems[] = {
    zvValueItem<&ZVMultisampleState::sampleCoverageValue, &ZVMultisampleState::sampleCoverageInvert>(
        [](const ZVMultisampleState &to, const ZVDiffPass &) {
            diff_api.SampleCoverageARB(to.sampleCoverageValue, to.sampleCoverageInvert);
        }),
};

constexpr ZVDiffMember<ZVMultisampleState, ZVMultisampleBits> multisampleMembers[] = {
    {&ZVMultisampleBits::enable, multisampleEnableItems},
    {&ZVMultisampleBits::sampleCoverageValue, sampleCoverageItems,
     [](const ZVMultisampleState &to, const ZVDiffPass &) -> bool { return to.enabled; }},
};

}  // namespace

void zvStateMultisampleDiff(ZVMultisampleBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<ZVMultisampleState, ZVMultisampleBits>(multisampleMembers, &ZVContext::multisample, bits, false,
                                                       targetBits, fromCtx, toCtx);
}

void zvStateMultisampleSwitch(ZVMultisampleBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                              ZVContext *toCtx)
{
    zvDiffGroup<ZVMultisampleState, ZVMultisampleBits>(multisampleMembers, &ZVContext::multisample, bits, true,
                                                       targetBits, fromCtx, toCtx);
}
