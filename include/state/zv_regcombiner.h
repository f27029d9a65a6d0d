// The regcombiner group: register combiners (eight general stages with an
// RGB and an alpha portion each, the final combiner, constant colours).
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

// Holds one context's register combiner setup: the inputs and outputs of eight general stages, the
// final combiner's inputs, and the constant colours, with the bit values that mark changes. The
// input and output calls name a stage and a portion, which together pick one stage record, and the
// final combiner's call names a variable. Diff and switch take the bit record and a pair of
// contexts.
struct ZVContext;

// General combiner stages the record holds.
#define ZV_MAX_GENERAL_COMBINERS 8
// Variables of the final combiner, A to G.
#define ZV_FINAL_COMBINER_VARIABLES 7

// One portion (RGB or alpha) of a general combiner stage.
struct ZVRegCombinerStage {
    // Each variable is a triple of register, mapping and component usage, spread over three rows
    // of fields. An input call carries one triple, so it must write the same letter in all three.
    GLenum a, b, c, d;
    GLenum aMapping, bMapping, cMapping, dMapping;
    GLenum aUsage, bUsage, cUsage, dUsage;
    GLenum scale;
    GLenum bias;
    // One output call carries these three registers, the scale, the bias and the three flags
    // together, so it replaces all eight values of the portion.
    GLenum abOutput, cdOutput, sumOutput;
    GLboolean abDotProduct, cdDotProduct, muxSum;
};

struct ZVRegCombinerState {
    GLboolean combinersEnabled;
    GLboolean perStageConstantsEnabled;
    GLfloat constantColor0[4];
    GLfloat constantColor1[4];
    // Separate from the two colours above, which serve all stages; perStageConstantsEnabled tells
    // which set applies.
    GLfloat stageConstantColor0[ZV_MAX_GENERAL_COMBINERS][4];
    GLfloat stageConstantColor1[ZV_MAX_GENERAL_COMBINERS][4];
    GLboolean colorSumClamp;
    // How many stages are in use, from 1 to 8. The record still keeps the settings of the stages
    // beyond it, ready for when the number is raised.
    GLint numGeneralCombiners;
    // Indexed by stage from zero, so GL_COMBINER3_NV with portion GL_RGB is rgb[3], and with
    // GL_ALPHA it is alpha[3].
    ZVRegCombinerStage rgb[ZV_MAX_GENERAL_COMBINERS];
    ZVRegCombinerStage alpha[ZV_MAX_GENERAL_COMBINERS];
    // The three arrays run in parallel, indexed by variable from A: GL_VARIABLE_C_NV is entry 2 in
    // each.
    GLenum finalInput[ZV_FINAL_COMBINER_VARIABLES];
    GLenum finalMapping[ZV_FINAL_COMBINER_VARIABLES];
    GLenum finalUsage[ZV_FINAL_COMBINER_VARIABLES];
};

struct ZVRegCombinerBits {
    ZVbitvalue dirty;
    ZVbitvalue enable;
    ZVbitvalue varsBit;
    ZVbitvalue color0Bit;
    ZVbitvalue color1Bit;
    ZVbitvalue stageColor0Bit[ZV_MAX_GENERAL_COMBINERS];
    ZVbitvalue stageColor1Bit[ZV_MAX_GENERAL_COMBINERS];
    // One bit value per stage, for both portions and all four variables. Changing only alpha's B
    // in stage 2 marks inputBit[2], which also stands for that stage's seven other inputs.
    ZVbitvalue inputBit[ZV_MAX_GENERAL_COMBINERS];
    ZVbitvalue outputBit[ZV_MAX_GENERAL_COMBINERS];
    ZVbitvalue finalInputBit;
    ZVbitvalue unused;
};

ZV_EXPORT void zvStateRegCombinerInit(ZVContext *ctx);
ZV_EXPORT void ZVAPIENTRY zvStateCombinerParameterfvNV(GLenum pname, const GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateCombinerParameterivNV(GLenum pname, const GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateCombinerParameterfNV(GLenum pname, GLfloat param);
ZV_EXPORT void ZVAPIENTRY zvStateCombinerParameteriNV(GLenum pname, GLint param);
ZV_EXPORT void ZVAPIENTRY zvStateCombinerInputNV(GLenum stage, GLenum portion, GLenum variable, GLenum input,
                                                 GLenum mapping, GLenum componentUsage);
ZV_EXPORT void ZVAPIENTRY zvStateCombinerOutputNV(GLenum stage, GLenum portion, GLenum abOutput, GLenum cdOutput,
                                                  GLenum sumOutput, GLenum scale, GLenum bias,
                                                  GLboolean abDotProduct, GLboolean cdDotProduct, GLboolean muxSum);
ZV_EXPORT void ZVAPIENTRY zvStateFinalCombinerInputNV(GLenum variable, GLenum input, GLenum mapping,
                                                      GLenum componentUsage);
ZV_EXPORT void ZVAPIENTRY zvStateCombinerStageParameterfvNV(GLenum stage, GLenum pname, const GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetCombinerStageParameterfvNV(GLenum stage, GLenum pname, GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetCombinerInputParameterivNV(GLenum stage, GLenum portion, GLenum variable,
                                                               GLenum pname, GLint *params);
// Returns enums as floats, which is exact because their values are far below 2^24.
ZV_EXPORT void ZVAPIENTRY zvStateGetCombinerInputParameterfvNV(GLenum stage, GLenum portion, GLenum variable,
                                                               GLenum pname, GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetCombinerOutputParameterfvNV(GLenum stage, GLenum portion, GLenum pname,
                                                                GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetCombinerOutputParameterivNV(GLenum stage, GLenum portion, GLenum pname,
                                                                GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetFinalCombinerInputParameterfvNV(GLenum variable, GLenum pname, GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetFinalCombinerInputParameterivNV(GLenum variable, GLenum pname, GLint *params);
ZV_EXPORT void zvStateRegCombinerDiff(ZVRegCombinerBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                      ZVContext *toCtx);
ZV_EXPORT void zvStateRegCombinerSwitch(ZVRegCombinerBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                        ZVContext *toCtx);
