// The attribute stack: PushAttrib and PopAttrib over the state groups, one
// save stack per group under its mask bit.
#pragma once

#include "state/zv_bits.h"
#include "state/zv_evaluator.h"
#include "state/zv_hint.h"
#include "state/zv_lighting.h"
#include "state/zv_line.h"
#include "state/zv_stencil.h"
#include "state/zv_texture.h"
#include "zv_common.h"

struct ZVContext;

// Entries of every save stack; a push is refused at ZV_ATTRIB_STACK_DEPTH - 1
// outstanding, so the last entry of a stack is never used.
#define ZV_ATTRIB_STACK_DEPTH 16

struct ZVAttribAccumEntry {
    GLfloat accumClearValue[4];
};

struct ZVAttribColorBufferEntry {
    GLboolean blend;
    GLboolean alphaTest;
    GLboolean logicOp;
    GLboolean indexLogicOp;
    GLboolean dither;
    GLenum alphaTestFunc;
    GLfloat alphaTestRef;
    GLenum blendSrcRGB;
    GLenum blendDstRGB;
    GLenum blendSrcA;
    GLenum blendDstA;
    GLfloat blendColor[4];
    GLenum blendEquation;
    GLenum logicOpMode;
    GLenum drawBuffer;
    GLuint indexWriteMask;
    GLboolean colorWriteMask[4];
    GLfloat colorClearValue[4];
    GLfloat indexClearValue;
};

struct ZVAttribCurrentEntry {
    GLfloat vertexAttrib[16][4];
    GLfloat rasterAttrib[16][4];
    GLboolean rasterPosValid;
    GLboolean edgeFlag;
    GLfloat colorIndex;
};

struct ZVAttribDepthEntry {
    GLboolean depthTest;
    GLenum depthFunc;
    GLfloat depthClearValue;
    GLboolean depthMask;
};

// The enables of a texture unit as the enable entry keeps them.
struct ZVAttribTextureUnitEnables {
    GLboolean enable1D, enable2D, enable3D, enableCubeMap, enableRect;
    GLboolean textureGenS, textureGenT, textureGenR, textureGenQ;
};

struct ZVAttribEnableEntry {
    GLboolean alphaTest;
    GLboolean autoNormal;
    GLboolean blend;
    GLboolean *clip;  // owned: ZV_MAX_CLIP_PLANES enables, kept for later pushes
    GLboolean colorMaterial;
    GLboolean cullFace;
    GLboolean depthTest;
    GLboolean dither;
    GLboolean fog;
    GLboolean *light;  // owned: ZV_MAX_LIGHTS enables, kept for later pushes
    GLboolean lighting;
    GLboolean lineSmooth;
    GLboolean lineStipple;
    GLboolean logicOp;
    GLboolean indexLogicOp;
    GLboolean map1[ZV_EVALUATOR_TARGETS];
    GLboolean map2[ZV_EVALUATOR_TARGETS];
    GLboolean normalize;
    GLboolean pointSmooth;
    GLboolean pointSprite;
    GLboolean coordReplacement[ZV_MAX_TEXTURE_UNITS];
    GLboolean polygonOffsetLine;
    GLboolean polygonOffsetFill;
    GLboolean polygonOffsetPoint;
    GLboolean polygonSmooth;
    GLboolean polygonStipple;
    GLboolean rescaleNormals;
    GLboolean scissorTest;
    GLboolean stencilTest;
    ZVAttribTextureUnitEnables texture[ZV_MAX_TEXTURE_UNITS];
};

// The whole evaluator record; its control-point arrays are owned copies,
// allocated at the push at each map's own size and handed back at the pop.
using ZVAttribEvalEntry = ZVEvaluatorState;

struct ZVAttribFogEntry {
    GLboolean enable;
    GLfloat color[4];
    GLint index;
    GLfloat density;
    GLfloat start;
    GLfloat end;
    GLenum mode;
};

// Every hint.
using ZVAttribHintEntry = ZVHintState;

struct ZVAttribLightingEntry {
    GLboolean lighting;
    GLboolean colorMaterial;
    GLenum shadeModel;
    GLenum colorMaterialMode;
    GLenum colorMaterialFace;
    GLfloat ambient[2][4];
    GLfloat diffuse[2][4];
    GLfloat specular[2][4];
    GLfloat emission[2][4];
    GLfloat shininess[2];
    GLint indexes[2][3];
    GLfloat lightModelAmbient[4];
    GLboolean lightModelLocalViewer;
    GLboolean lightModelTwoSide;
    GLenum lightModelColorControlEXT;
    ZVLight *light;  // owned: ZV_MAX_LIGHTS records, kept for later pushes
};

// The whole line record.
using ZVAttribLineEntry = ZVLineState;

struct ZVAttribListEntry {
    GLuint base;
};

struct ZVAttribPixelModeEntry {
    GLboolean mapColor;
    GLboolean mapStencil;
    GLint indexShift;
    GLint indexOffset;
    GLfloat scale[4];
    GLfloat bias[4];
    GLfloat xZoom;
    GLfloat yZoom;
    GLenum readBuffer;
};

struct ZVAttribPointEntry {
    GLboolean pointSmooth;
    GLfloat size;
    GLboolean pointSprite;
    GLboolean coordReplacement[ZV_MAX_TEXTURE_UNITS];
};

struct ZVAttribPolygonEntry {
    GLboolean cullFace;
    GLenum cullFaceMode;
    GLenum frontFace;
    GLenum frontMode;
    GLenum backMode;
    GLboolean polygonSmooth;
    GLboolean polygonStipple;
    GLboolean polygonOffsetFill;
    GLboolean polygonOffsetLine;
    GLboolean polygonOffsetPoint;
    GLfloat offsetFactor;
    GLfloat offsetUnits;
};

struct ZVAttribPolygonStippleEntry {
    GLuint pattern[32];
    GLboolean patternUnknown;  // the pattern is not the real GL's (see ZVPolygonState)
};

struct ZVAttribScissorEntry {
    GLboolean scissorTest;
    GLint scissorX, scissorY;
    GLint scissorW, scissorH;
};

struct ZVAttribStencilEntry {
    GLboolean stencilTest;
    GLint clearValue;
    GLuint writeMask;
    ZVStencilBufferState buffers[ZV_STENCIL_BUFFERS];
};

// The texture row: the active unit and a copy of every unit, whose
// savedObjects hold the names and parameters of its bound objects.
struct ZVAttribTextureEntry {
    GLuint activeUnit;
    ZVTextureUnit *unit;  // owned: ZV_MAX_TEXTURE_UNITS copies, kept for later pushes
};

struct ZVAttribTransformEntry {
    GLenum matrixMode;
    GLdouble (*clipPlane)[4];  // owned: ZV_MAX_CLIP_PLANES equations, kept for later pushes
    GLboolean *clipEnable;     // owned: ZV_MAX_CLIP_PLANES enables, kept for later pushes
    GLboolean normalize;
    GLboolean rescaleNormals;
};

struct ZVAttribViewportEntry {
    GLint viewportX, viewportY;
    GLint viewportW, viewportH;
    GLclampd depthNear, depthFar;
};

// One group's save stack: entries in use, then the entries.
template <class E>
struct ZVAttribStack {
    uint32_t depth;
    E entries[ZV_ATTRIB_STACK_DEPTH];
};

struct ZVAttribState {
    uint32_t pushDepth;
    GLbitfield savedMasks[ZV_ATTRIB_STACK_DEPTH];
    // One stack per row, in the rows' processing order.
    ZVAttribStack<ZVAttribAccumEntry> accumBufferStack;
    ZVAttribStack<ZVAttribColorBufferEntry> colorBufferStack;
    ZVAttribStack<ZVAttribCurrentEntry> currentStack;
    ZVAttribStack<ZVAttribDepthEntry> depthBufferStack;
    ZVAttribStack<ZVAttribEnableEntry> enableStack;
    ZVAttribStack<ZVAttribEvalEntry> evalStack;
    ZVAttribStack<ZVAttribFogEntry> fogStack;
    ZVAttribStack<ZVAttribHintEntry> hintStack;
    ZVAttribStack<ZVAttribLightingEntry> lightingStack;
    ZVAttribStack<ZVAttribLineEntry> lineStack;
    ZVAttribStack<ZVAttribListEntry> listStack;
    ZVAttribStack<ZVAttribPixelModeEntry> pixelModeStack;
    ZVAttribStack<ZVAttribPointEntry> pointStack;
    ZVAttribStack<ZVAttribPolygonEntry> polygonStack;
    ZVAttribStack<ZVAttribPolygonStippleEntry> polygonStippleStack;
    ZVAttribStack<ZVAttribScissorEntry> scissorStack;
    ZVAttribStack<ZVAttribStencilEntry> stencilStack;
    ZVAttribStack<ZVAttribTextureEntry> textureStack;
    ZVAttribStack<ZVAttribTransformEntry> transformStack;
    ZVAttribStack<ZVAttribViewportEntry> viewportStack;
};

struct ZVAttribBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStateAttribInit(ZVAttribState *attrib);
// Frees the arrays the stack keeps; called by the context destructor.
void zvStateAttribDestroy(ZVContext *ctx);
ZV_EXPORT void ZVAPIENTRY zvStatePushAttrib(GLbitfield mask);
ZV_EXPORT void ZVAPIENTRY zvStatePopAttrib(void);
ZV_EXPORT void zvStateAttribSwitch(ZVAttribBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                   ZVContext *toCtx);
