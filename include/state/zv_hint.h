// The hint group: rendering hints.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVHintState {
    GLenum perspectiveCorrection;
    GLenum pointSmooth;
    GLenum lineSmooth;
    GLenum polygonSmooth;
    GLenum fog;
    GLenum clipVolumeClipping;
    GLenum textureCompression;
    GLenum generateMipmap;
};

struct ZVHintBits {
    ZVbitvalue dirty;
    ZVbitvalue perspectiveCorrection;
    ZVbitvalue pointSmooth;
    ZVbitvalue lineSmooth;
    ZVbitvalue polygonSmooth;
    ZVbitvalue fog;
    ZVbitvalue clipVolumeClipping;
    ZVbitvalue textureCompression;
    ZVbitvalue generateMipmap;
};

ZV_EXPORT void zvStateHintInit(ZVContext *ctx);
ZV_EXPORT void ZVAPIENTRY zvStateHint(GLenum target, GLenum mode);
ZV_EXPORT void zvStateHintDiff(ZVHintBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateHintSwitch(ZVHintBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);

// Query of the generic Get: the mode of a hint target the context accepts,
// false for any other target.
GLboolean zvStateHintGet(const ZVContext *ctx, GLenum target, GLenum *mode);
