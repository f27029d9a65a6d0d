// The lighting group: lights, light model, materials and colour material.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

#include <cstddef>

struct ZVContext;

#define ZV_MAX_LIGHTS 8

// Slots of the two-sided material arrays.
enum {
    ZV_MATERIAL_FRONT = 0,
    ZV_MATERIAL_BACK = 1,
};

struct ZVLight {
    GLboolean enable;
    GLfloat ambient[4];
    GLfloat diffuse[4];
    GLfloat specular[4];
    GLfloat position[4];        // eye coordinates: what GL returns and the diff sends
    GLfloat objectPosition[4];  // as the application gave it
    GLfloat constantAttenuation;
    GLfloat linearAttenuation;
    GLfloat quadraticAttenuation;
    GLfloat spotDirection[4];   // eye coordinates; the fourth value is working data
    GLfloat spotExponent;
    GLfloat spotCutoff;
};

struct ZVLightingState {
    GLboolean lighting;
    GLboolean colorMaterial;
    GLenum shadeModel;
    GLenum colorMaterialMode;
    GLenum colorMaterialFace;
    GLfloat ambient[2][4];   // front, back
    GLfloat diffuse[2][4];
    GLfloat specular[2][4];
    GLfloat emission[2][4];
    GLfloat shininess[2];
    GLint indexes[2][3];     // ambient, diffuse, specular colour index
    GLfloat lightModelAmbient[4];
    GLboolean lightModelLocalViewer;
    GLboolean lightModelTwoSide;
    GLenum lightModelColorControlEXT;
    GLboolean colorSumEXT;
    ZVLight *light;          // ZV_MAX_LIGHTS records, index 0 = GL_LIGHT0; null if it could not be allocated
};

static_assert(offsetof(ZVLightingState, lighting) == 0);
static_assert(offsetof(ZVLightingState, shadeModel) < offsetof(ZVLightingState, colorMaterialMode));
static_assert(offsetof(ZVLightingState, indexes) < offsetof(ZVLightingState, lightModelAmbient));
static_assert(offsetof(ZVLightingState, colorSumEXT) < offsetof(ZVLightingState, light));

struct ZVLightBits {
    ZVbitvalue dirty;
    ZVbitvalue enable;
    ZVbitvalue ambient;
    ZVbitvalue diffuse;
    ZVbitvalue specular;
    ZVbitvalue position;
    ZVbitvalue attenuation;
    ZVbitvalue spot;
};

struct ZVLightingBits {
    ZVbitvalue dirty;
    ZVbitvalue shadeModel;
    ZVbitvalue colorMaterial;
    ZVbitvalue lightModel;
    ZVbitvalue material;
    ZVbitvalue enable;
    ZVLightBits *light;  // ZV_MAX_LIGHTS records
};

ZV_EXPORT void zvStateLightingInit(ZVContext *ctx);
ZV_EXPORT void zvStateLightingDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateLightingDiff(ZVLightingBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateLightingSwitch(ZVLightingBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateLightingInitBits(ZVLightingBits *bits);
ZV_EXPORT void zvStateLightingDestroyBits(ZVLightingBits *bits);

ZV_EXPORT void ZVAPIENTRY zvStateShadeModel(GLenum mode);
ZV_EXPORT void ZVAPIENTRY zvStateColorMaterial(GLenum face, GLenum mode);
ZV_EXPORT void ZVAPIENTRY zvStateLightModelfv(GLenum pname, const GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateLightModeliv(GLenum pname, const GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateLightModelf(GLenum pname, GLfloat param);
ZV_EXPORT void ZVAPIENTRY zvStateLightModeli(GLenum pname, GLint param);
ZV_EXPORT void ZVAPIENTRY zvStateLightfv(GLenum light, GLenum pname, const GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateLightiv(GLenum light, GLenum pname, const GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateLightf(GLenum light, GLenum pname, GLfloat param);
ZV_EXPORT void ZVAPIENTRY zvStateLighti(GLenum light, GLenum pname, GLint param);
ZV_EXPORT void ZVAPIENTRY zvStateMaterialfv(GLenum face, GLenum pname, const GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateMaterialiv(GLenum face, GLenum pname, const GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateMaterialf(GLenum face, GLenum pname, GLfloat param);
ZV_EXPORT void ZVAPIENTRY zvStateMateriali(GLenum face, GLenum pname, GLint param);
ZV_EXPORT void ZVAPIENTRY zvStateGetLightfv(GLenum light, GLenum pname, GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetLightiv(GLenum light, GLenum pname, GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetMaterialfv(GLenum face, GLenum pname, GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetMaterialiv(GLenum face, GLenum pname, GLint *params);
ZV_EXPORT void zvStateColorMaterialRecover(void);

// Colour material: while it is on, the material properties it names take
// the context's current colour, as GL sets them whenever the colour, the
// enable or the colour-material face and mode change. A setter of the
// context marks a change for every other context; before a diff or switch
// (`beforeDiff`) a change is marked for every context, the target's included.
void zvStateColorMaterialFollow(ZVContext *ctx, bool beforeDiff);
