// The multisample group: sample coverage and the multisample enables.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVMultisampleState {
    GLboolean enabled;
    GLboolean sampleAlphaToCoverage;
    GLboolean sampleAlphaToOne;
    GLboolean sampleCoverage;
    GLfloat sampleCoverageValue;
    GLboolean sampleCoverageInvert;
};

// The four enables are all guarded by `enable`; the three members after it
// are kept for the record's layout and are neither set nor read.
struct ZVMultisampleBits {
    ZVbitvalue dirty;
    ZVbitvalue enable;
    ZVbitvalue sampleAlphaToCoverage;
    ZVbitvalue sampleAlphaToOne;
    ZVbitvalue sampleCoverage;
    ZVbitvalue sampleCoverageValue;
};

ZV_EXPORT void zvStateMultisampleInit(ZVContext *ctx);
ZV_EXPORT void ZVAPIENTRY zvStateSampleCoverageARB(GLclampf value, GLboolean invert);
ZV_EXPORT void zvStateMultisampleDiff(ZVMultisampleBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateMultisampleSwitch(ZVMultisampleBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);

// Queries of the generic Get: GL_SAMPLE_COVERAGE_VALUE_ARB and
// GL_SAMPLE_COVERAGE_INVERT_ARB, one value; false for any other pname.
GLboolean zvStateMultisampleGetfv(const ZVContext *ctx, GLenum pname, GLfloat *params);
