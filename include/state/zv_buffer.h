// The buffer group: colour buffer and depth state: alpha test, depth, blending, logic op, draw and read buffers, masks, clear values.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

#include <cstddef>

struct ZVContext;
// Only forward declared, so code that frees an image or reads its fields needs the full
// definition; the pointers in the record below do not.
struct ZVFBImage;

// Field order is part of the contract, since the assertions below pin offsets. The attribute stack
// spreads matching values over several entries: depthMask goes with the depth entry,
// accumClearValue with the accumulation entry and readBuffer with the pixel-mode entry, so a new
// field that must survive a push and pop needs a place in one of those too.
struct ZVBufferState {
    GLboolean depthTest;
    GLboolean blend;
    GLboolean alphaTest;
    GLboolean logicOp;
    GLboolean indexLogicOp;
    GLboolean dither;
    GLboolean depthMask;

    GLenum alphaTestFunc;
    GLfloat alphaTestRef;
    GLenum depthFunc;
    // Colour and alpha factors are held apart because the separate blend call can make them
    // differ; in GL, a plain BlendFunc sets both pairs to the same two factors.
    GLenum blendSrcRGB;
    GLenum blendDstRGB;
    GLenum blendSrcA;
    GLenum blendDstA;
    // One opcode serves both enables above, logicOp for RGBA and indexLogicOp for colour index.
    GLenum logicOpMode;
    GLenum drawBuffer;
    GLenum readBuffer;
    GLuint indexWriteMask;
    GLboolean colorWriteMask[4];  // r, g, b, a
    GLfloat colorClearValue[4];  // RGBA
    GLfloat indexClearValue;
    // Single precision, although zvStateClearDepth takes a double.
    GLfloat depthClearValue;
    GLfloat accumClearValue[4];
    GLfloat blendColor[4];
    GLenum blendEquation;

    // The older framebuffer-image path: the window size the images were
    // taken at, the size they hold, and the two owned images.
    GLint width;
    GLint height;
    GLint storedWidth;
    GLint storedHeight;
    ZVFBImage *frontImage;
    ZVFBImage *backImage;
};

// Seven one-byte flags fill offsets 0 to 6, and one byte of padding puts the first GLenum at 8.
static_assert(offsetof(ZVBufferState, depthMask) == 6);
static_assert(offsetof(ZVBufferState, alphaTestFunc) == 8);
static_assert(offsetof(ZVBufferState, colorWriteMask) == 52);
static_assert(offsetof(ZVBufferState, blendEquation) == 112);
static_assert(offsetof(ZVBufferState, width) == 116);
// The four GLints from 116 end at 132, and 8-byte pointer alignment moves the first image to 136.
static_assert(offsetof(ZVBufferState, frontImage) == 136);

// Each member holds one bit per context id, not one per field: context 37 is bit 5 of word 1 in
// every member.
struct ZVBufferBits {
    ZVbitvalue dirty;
    ZVbitvalue enable;
    ZVbitvalue alphaFunc;
    ZVbitvalue depthFunc;
    ZVbitvalue blendFunc;
    ZVbitvalue logicOp;
    ZVbitvalue indexLogicOp;
    ZVbitvalue drawBuffer;
    ZVbitvalue readBuffer;
    ZVbitvalue indexMask;
    ZVbitvalue colorWriteMask;
    ZVbitvalue clearColor;
    ZVbitvalue clearIndex;
    ZVbitvalue clearDepth;
    ZVbitvalue clearAccum;
    ZVbitvalue depthMask;
    ZVbitvalue blendColor;
    ZVbitvalue blendEquation;
    ZVbitvalue blendFuncSeparate;
};

ZV_EXPORT void zvStateBufferInit(ZVContext *ctx);
ZV_EXPORT void ZVAPIENTRY zvStateAlphaFunc(GLenum func, GLclampf ref);
ZV_EXPORT void ZVAPIENTRY zvStateDepthFunc(GLenum func);
ZV_EXPORT void ZVAPIENTRY zvStateBlendFunc(GLenum sfactor, GLenum dfactor);
ZV_EXPORT void ZVAPIENTRY zvStateBlendFuncSeparateEXT(GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorA,
                                                      GLenum dfactorA);
ZV_EXPORT void ZVAPIENTRY zvStateBlendColorEXT(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
ZV_EXPORT void ZVAPIENTRY zvStateBlendEquationEXT(GLenum mode);
ZV_EXPORT void ZVAPIENTRY zvStateLogicOp(GLenum opcode);
ZV_EXPORT void ZVAPIENTRY zvStateDrawBuffer(GLenum mode);
ZV_EXPORT void ZVAPIENTRY zvStateReadBuffer(GLenum mode);
ZV_EXPORT void ZVAPIENTRY zvStateIndexMask(GLuint mask);
ZV_EXPORT void ZVAPIENTRY zvStateColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha);
ZV_EXPORT void ZVAPIENTRY zvStateClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
ZV_EXPORT void ZVAPIENTRY zvStateClearIndex(GLfloat c);
ZV_EXPORT void ZVAPIENTRY zvStateClearDepth(GLclampd depth);
ZV_EXPORT void ZVAPIENTRY zvStateClearAccum(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
ZV_EXPORT void ZVAPIENTRY zvStateDepthMask(GLboolean flag);
// Shares its parameter list with the switch below; targetBits is a read-only bit value, while bits
// can be updated.
ZV_EXPORT void zvStateBufferDiff(ZVBufferBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateBufferSwitch(ZVBufferBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
