// The line group: smooth and stipple enables, width and stipple pattern.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

// Pairs the line values that the setters change with dirty bits that the diff and switch calls use
// to bring one context's line state over to another's.
struct ZVContext;

struct ZVLineState {
    GLboolean lineSmooth;
    GLboolean lineStipple;
    GLfloat width;
    GLushort pattern;
    GLint repeat;
};

// Coarser than the state: enable stands for both flags, stipple for pattern and repeat together.
struct ZVLineBits {
    ZVbitvalue enable;
    ZVbitvalue width;
    ZVbitvalue stipple;
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStateLineInit(ZVContext *ctx);
ZV_EXPORT void ZVAPIENTRY zvStateLineWidth(GLfloat width);
ZV_EXPORT void ZVAPIENTRY zvStateLineStipple(GLint factor, GLushort pattern);
ZV_EXPORT void zvStateLineDiff(ZVLineBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateLineSwitch(ZVLineBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
