// The current group: current vertex attributes, edge flag, colour index,
// raster position and the Begin/End flag that every setter tests.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"
#include "zv_current_pointers.h"

struct ZVContext;

#define ZV_MAX_VERTEX_ATTRIBS 16

// Slots of vertexAttrib; every slot is also generic vertex attribute i.
enum {
    ZV_ATTRIB_POS = 0,
    ZV_ATTRIB_NORMAL = 2,
    ZV_ATTRIB_COLOR0 = 3,
    ZV_ATTRIB_COLOR1 = 4,
    ZV_ATTRIB_FOG = 5,
    ZV_ATTRIB_TEX0 = 8,
};

// Texture units whose coordinates the group holds (slots 8 to 15).
#define ZV_CURRENT_TEXTURE_UNITS 8

struct ZVCurrentState {
    GLfloat vertexAttrib[ZV_MAX_VERTEX_ATTRIBS][4];
    GLfloat vertexAttribPrior[ZV_MAX_VERTEX_ATTRIBS][4];
    ZVCurrentPointerTable *currentPointers;
    GLboolean rasterPosValid;
    GLfloat rasterAttrib[ZV_MAX_VERTEX_ATTRIBS][4];
    GLfloat rasterAttribPrior[ZV_MAX_VERTEX_ATTRIBS][4];
    GLdouble unusedDouble;
    GLboolean edgeFlag;
    GLboolean edgeFlagPrior;
    GLfloat colorIndex;
    GLfloat colorIndexPrior;
    uint32_t attribsWrittenMask;
    GLboolean insideBeginEnd;
    GLenum mode;
    GLint beginCount;
    GLint unusedInt;
};

struct ZVCurrentBits {
    ZVbitvalue dirty;
    ZVbitvalue vertexAttrib[ZV_MAX_VERTEX_ATTRIBS];
    ZVbitvalue edgeFlag;
    ZVbitvalue colorIndex;
    ZVbitvalue rasterPos;
};

ZV_EXPORT void zvStateCurrentInit(ZVContext *ctx);

ZV_EXPORT void ZVAPIENTRY zvStateBegin(GLenum mode);
ZV_EXPORT void ZVAPIENTRY zvStateEnd(void);
ZV_EXPORT void ZVAPIENTRY zvStateColor3f(GLfloat red, GLfloat green, GLfloat blue);
ZV_EXPORT void ZVAPIENTRY zvStateColor3fv(const GLfloat *color);
ZV_EXPORT void ZVAPIENTRY zvStateColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
ZV_EXPORT void ZVAPIENTRY zvStateColor4fv(const GLfloat *color);

// The per-vertex stage's pointer table and the recovery through it.
ZV_EXPORT void zvStateSetCurrentPointers(ZVContext *ctx, ZVCurrentPointerTable *table);
ZV_EXPORT void zvStateResetCurrentPointers(ZVCurrentPointerTable *table);
ZV_EXPORT void zvStateCurrentRecover(void);
ZV_EXPORT void zvStateCurrentRecoverNew(ZVContext *ctx, ZVCurrentPointerTable *table);

ZV_EXPORT void zvStateCurrentDiff(ZVCurrentBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                  ZVContext *toCtx);
ZV_EXPORT void zvStateCurrentSwitch(ZVCurrentBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                    ZVContext *toCtx);
