// The regcombiner group: register combiners. No setter checks for Begin/End
// or runs the pending flush.
#include "state/zv_diff_members.h"

#include <array>
#include <utility>

// Tracks register combiner state for each GL context and works out the calls that bring one
// context's state over to another's. Setters check their arguments in a fixed order, store them in
// the current context's record and mark the matching bit plus the group's dirty bits in the shared
// stateBits. The walk at the end goes through tables of compare, send and copy functions, one
// table entry per bit, and issues GL calls through diff_api with the target's values. A new field
// therefore needs a default in init, a setter that marks a bit, and an item under that bit in the
// tables.
#define ZV_SOURCE_FILE "state_tracker/state_regcombiner"

namespace {

using S = ZVRegCombinerState;
using B = ZVRegCombinerBits;
using Stage = ZVRegCombinerStage;

// The four variables of a general stage portion, A to D.
constexpr GLenum Stage::*kInput[4] = {&Stage::a, &Stage::b, &Stage::c, &Stage::d};
// Parallel to kInput and kUsage: index v means the same variable in all three tables, so an input,
// its mapping and its usage are reached with one number.
constexpr GLenum Stage::*kMapping[4] = {&Stage::aMapping, &Stage::bMapping, &Stage::cMapping, &Stage::dMapping};
constexpr GLenum Stage::*kUsage[4] = {&Stage::aUsage, &Stage::bUsage, &Stage::cUsage, &Stage::dUsage};

// The parameter names: how many values each takes and the member it marks.
struct CombinerName {
    // One row serves both the setters and the marking, so a name's value count and its bit can't
    // drift apart.
    GLenum pname;
    // Either 1 or 4. Four marks a colour, which the integer form scales and the scalar forms
    // refuse.
    int count;
    // A pointer to member, applied to stateBits->regcombiner when the value has been stored.
    ZVbitvalue B::*bit;
};

// The last two names share varsBit, and varsItems below holds an item for each of them. A name
// added here also needs its own case in zvStateCombinerParameterfvNV, whose default branch takes
// whatever is left as the colour sum clamp.
constexpr CombinerName kNames[] = {
    {GL_CONSTANT_COLOR0_NV, 4, &B::color0Bit},
    {GL_CONSTANT_COLOR1_NV, 4, &B::color1Bit},
    {GL_NUM_GENERAL_COMBINERS_NV, 1, &B::varsBit},
    {GL_COLOR_SUM_CLAMP_NV, 1, &B::varsBit},
};

// Linear search of the static table. The result points into that table and needs no release; null
// means an unknown name, which callers must test before using it.
const CombinerName *findName(GLenum pname)
{
    for (const CombinerName &n : kNames)
        if (n.pname == pname)
            return &n;
    return nullptr;
}

// The stage index of a GL_COMBINERi_NV name, or -1 beyond both the limit
// and the stages the record holds.
int stageIndex(const ZVContext *g, GLenum stage)
{
    // The context's limit is cut to the array size, so an index returned from here stays inside
    // rgb, alpha and the per-stage bit arrays even if the limit is larger.
    GLint limit = g->limits.maxGeneralCombiners;
    if (limit > ZV_MAX_GENERAL_COMBINERS)
        limit = ZV_MAX_GENERAL_COMBINERS;
    // Unsigned subtraction: a name below GL_COMBINER0_NV wraps to a huge value, so the single
    // upper test rejects both sides. With a limit of 8, GL_COMBINER0_NV + 7 gives 7, while + 8 and
    // - 1 both give -1.
    GLuint s = stage - GL_COMBINER0_NV;
    // The test for limit > 0 comes before the cast, because a negative limit would turn into a
    // huge unsigned bound and let bad stages through.
    return limit > 0 && s < static_cast<GLuint>(limit) ? static_cast<int>(s) : -1;
}

bool isTextureRegister(const ZVContext *g, GLenum r)
{
    // The same wrap-around trick. With 4 units, GL_TEXTURE0_ARB to GL_TEXTURE0_ARB + 3 pass, and a
    // smaller value such as GL_ZERO wraps far above the limit.
    return r - GL_TEXTURE0_ARB < static_cast<GLuint>(g->limits.maxTextureUnits);
}

// Primary and secondary colour, spare 0 and spare 1.
bool isColorRegister(GLenum r)
{
    return r == GL_PRIMARY_COLOR_NV || r == GL_SECONDARY_COLOR_NV || r == GL_SPARE0_NV || r == GL_SPARE1_NV;
}

// Registers a general stage may read. The final combiner accepts these too and adds two computed
// inputs of its own. The constants, fog and zero are missing from isOutput, as they can be read
// but not written.
bool isInput(const ZVContext *g, GLenum r)
{
    return r == GL_ZERO || r == GL_CONSTANT_COLOR0_NV || r == GL_CONSTANT_COLOR1_NV || r == GL_FOG ||
           isColorRegister(r) || isTextureRegister(g, r);
}

// Used for the AB and CD outputs. The sum output has a narrower test of its own in
// zvStateCombinerOutputNV.
bool isOutput(const ZVContext *g, GLenum r)
{
    return r == GL_DISCARD_NV || isColorRegister(r) || isTextureRegister(g, r);
}

// The eight mapping enums are consecutive, so a range test covers them.
bool isMapping(GLenum m) { return m >= GL_UNSIGNED_IDENTITY_NV && m <= GL_SIGNED_NEGATE_NV; }

// Fills one portion so that the stage passes the primary colour through to spare 0. A is the
// primary colour, B is zero inverted, so 1 - 0 = 1, and C and D are zero: A * 1 + 0 * 0 = A.
void setPortionDefaults(Stage *p, GLenum usage)
{
    for (int v = 0; v < 4; v++) {
        p->*kInput[v] = v == 0 ? GL_PRIMARY_COLOR_NV : GL_ZERO;
        p->*kMapping[v] = v == 1 ? GL_UNSIGNED_INVERT_NV : GL_UNSIGNED_IDENTITY_NV;
        // The caller gives the usage that fits the portion: GL_RGB for rgb and GL_ALPHA for alpha.
        p->*kUsage[v] = usage;
    }
    p->scale = GL_NONE;
    p->bias = GL_NONE;
    // AB and CD are discarded separately and only their sum is kept, which also meets the setter's
    // rule that outputs which aren't discarded must differ.
    p->abOutput = GL_DISCARD_NV;
    p->cdOutput = GL_DISCARD_NV;
    p->sumOutput = GL_SPARE0_NV;
    p->abDotProduct = GL_FALSE;
    p->cdDotProduct = GL_FALSE;
    p->muxSum = GL_FALSE;
}

}  // namespace

// Writes the defaults straight into the given context, which need not be current, without going
// through the setters. stateBits must exist already, since the bits are marked at the end.
void zvStateRegCombinerInit(ZVContext *ctx)
{
    S *r = &ctx->regcombiner;
    B *rb = &stateBits->regcombiner;
    r->combinersEnabled = GL_FALSE;
    r->perStageConstantsEnabled = GL_FALSE;
    for (int i = 0; i < 4; i++) {
        r->constantColor0[i] = 0.0f;
        r->constantColor1[i] = 0.0f;
    }
    // Covers all the stages the record holds, not just those within the context's limit, because
    // the diff walk compares them all.
    for (int s = 0; s < ZV_MAX_GENERAL_COMBINERS; s++) {
        for (int i = 0; i < 4; i++) {
            r->stageConstantColor0[s][i] = 0.0f;
            r->stageConstantColor1[s][i] = 0.0f;
        }
        setPortionDefaults(&r->rgb[s], GL_RGB);
        setPortionDefaults(&r->alpha[s], GL_ALPHA);
    }
    r->colorSumClamp = GL_TRUE;
    r->numGeneralCombiners = 1;
    // Indexed by variable, A first and G last. A is fog with alpha usage, a pair that the general
    // stages refuse but the final combiner accepts.
    const GLenum inputs[ZV_FINAL_COMBINER_VARIABLES] = {GL_FOG,  GL_SPARE0_PLUS_SECONDARY_COLOR_NV, GL_FOG, GL_ZERO,
                                                        GL_ZERO, GL_ZERO, GL_SPARE0_NV};
    const GLenum usages[ZV_FINAL_COMBINER_VARIABLES] = {GL_ALPHA, GL_RGB, GL_RGB, GL_RGB, GL_RGB, GL_RGB, GL_ALPHA};
    for (int v = 0; v < ZV_FINAL_COMBINER_VARIABLES; v++) {
        r->finalInput[v] = inputs[v];
        r->finalMapping[v] = GL_UNSIGNED_IDENTITY_NV;
        r->finalUsage[v] = usages[v];
    }
    // This context's id is added to the bit of each member in the diff tables and to dirty, so the
    // fresh defaults count as changes. OR keeps the marks of other contexts that share these
    // words. A new bit must be added here as well.
    zvBitsOr(rb->enable, ctx->bitId);
    zvBitsOr(rb->color0Bit, ctx->bitId);
    zvBitsOr(rb->color1Bit, ctx->bitId);
    for (int s = 0; s < ZV_MAX_GENERAL_COMBINERS; s++) {
        zvBitsOr(rb->inputBit[s], ctx->bitId);
        zvBitsOr(rb->outputBit[s], ctx->bitId);
    }
    zvBitsOr(rb->varsBit, ctx->bitId);
    zvBitsOr(rb->finalInputBit, ctx->bitId);
    for (int s = 0; s < ZV_MAX_GENERAL_COMBINERS; s++) {
        zvBitsOr(rb->stageColor0Bit[s], ctx->bitId);
        zvBitsOr(rb->stageColor1Bit[s], ctx->bitId);
    }
    zvBitsOr(rb->dirty, ctx->bitId);
}

// ---------------------------------------------------------------------------
// Parameters.

void ZVAPIENTRY zvStateCombinerParameterfvNV(GLenum pname, const GLfloat *params)
{
    // Returns at once when there is no current context, before the record or the parameters are
    // touched.
    ZV_GET_CURRENT_OR_RETURN(g);
    S &r = g->regcombiner;
    const CombinerName *n = findName(pname);
    if (!n) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "CombinerParameter passed bogus pname: 0x%x", pname);
        return;
    }
    // findName has already refused unknown names, so the default branch can only be reached by the
    // one table name that has no case of its own.
    switch (pname) {
    case GL_CONSTANT_COLOR0_NV:
    case GL_CONSTANT_COLOR1_NV: {
        GLfloat *color = pname == GL_CONSTANT_COLOR0_NV ? r.constantColor0 : r.constantColor1;
        for (int i = 0; i < 4; i++)
            color[i] = params[i];
        break;
    }
    case GL_NUM_GENERAL_COMBINERS_NV: {
        const GLint count = zvFloatToInt<GLint>(params[0]);
        // At least one general stage must stay active. With a limit of 8, counts of 0 and 9 are
        // refused, and the early return leaves both the stored count and the bits as they were.
        if (count < 1 || count > g->limits.maxGeneralCombiners) {
            ZV_STATE_ERROR(GL_INVALID_VALUE, "CombinerParameter passed invalid NUM_GENERAL_COMBINERS param: %d", count);
            return;
        }
        r.numGeneralCombiners = count;
        break;
    }
    default:  // GL_COLOR_SUM_CLAMP_NV
        r.colorSumClamp = static_cast<GLboolean>(zvFloatToInt<GLint>(params[0]));
        break;
    }
    // Reached only after a value was stored. The table row picks the bit, so the two colours are
    // marked apart while the two single values share one.
    zvStateMark(stateBits->regcombiner.*(n->bit), stateBits->regcombiner.dirty, g);
}

// Converts to floats and hands over to the float form, which does the checking, storing and
// marking.
void ZVAPIENTRY zvStateCombinerParameterivNV(GLenum pname, const GLint *params)
{
    const CombinerName *n = findName(pname);
    // Zeroed because an unknown name fills nothing in: params isn't read then, and the float form
    // reports the error.
    GLfloat values[4] = {};
    // Colour integers are scaled so that 255 becomes about 1.0 and 0 stays 0. Single values such
    // as the combiner count are converted without scaling, so 2 stays 2.
    if (n && n->count == 4) {
        for (int i = 0; i < 4; i++)
            values[i] = static_cast<GLfloat>(params[i]) * 0.003921568859368563f;
    } else if (n) {
        values[0] = static_cast<GLfloat>(params[0]);
    }
    zvStateCombinerParameterfvNV(pname, values);
}

// The scalar forms take the names of one value only.
static void combinerParameterScalar(GLenum pname, GLfloat param, const char *fn)
{
    const CombinerName *n = findName(pname);
    // A colour name must stop here, as the float form would read four values from the address of a
    // single one. An unknown name goes on and gets its error there. The number in the message is 0
    // or 1, since the two colour names are consecutive.
    if (n && n->count > 1) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "Invalid pname (CONSTANT_COLOR%d) passed to %s: 0x%x",
                       static_cast<int>(pname - GL_CONSTANT_COLOR0_NV), fn, pname);
        return;
    }
    zvStateCombinerParameterfvNV(pname, &param);
}

// Differs from the integer form below only in the name shown in the error message.
void ZVAPIENTRY zvStateCombinerParameterfNV(GLenum pname, GLfloat param)
{
    combinerParameterScalar(pname, param, "CombinerParameterfNV");
}

// The plain cast is enough because names with colour values, which would need scaling, are refused
// in the helper.
void ZVAPIENTRY zvStateCombinerParameteriNV(GLenum pname, GLint param)
{
    combinerParameterScalar(pname, static_cast<GLfloat>(param), "CombinerParameteriNV");
}

// ---------------------------------------------------------------------------
// Inputs and outputs of the general stages, the final combiner.

void ZVAPIENTRY zvStateCombinerInputNV(GLenum stage, GLenum portion, GLenum variable, GLenum input, GLenum mapping,
                                       GLenum componentUsage)
{
    // The checks below return at the first failure, so their order decides which error the caller
    // sees when several arguments are bad. The record isn't written until all have passed.
    ZV_GET_CURRENT_OR_RETURN(g);
    const int s = stageIndex(g, stage);
    if (s < 0) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "CombinerInputNV passed bogus stage: 0x%x", stage);
        return;
    }
    if (!isInput(g, input)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "CombinerInputNV passed bogus input: 0x%x", input);
        return;
    }
    if (!isMapping(mapping)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "CombinerInputNV passed bogus mapping: 0x%x", mapping);
        return;
    }
    // RGB usage doesn't fit the alpha portion, and blue usage doesn't fit the RGB portion. Alpha
    // usage is accepted by both portions.
    if ((componentUsage == GL_RGB && portion == GL_ALPHA) || (componentUsage == GL_BLUE && portion == GL_RGB)) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION,
                       "Incompatible portion and componentUsage passed to CombinerInputNV: portion = 0x%x, "
                       "componentUsage = 0x%x",
                       portion, componentUsage);
        return;
    }
    // Comes before the check for a bogus portion, so fog with alpha usage gives
    // GL_INVALID_OPERATION even if the portion is unknown.
    if (componentUsage == GL_ALPHA && input == GL_FOG) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "CombinerInputNV can not have input of GL_FOG if componentUsage is GL_ALPHA");
        return;
    }
    if (componentUsage != GL_RGB && componentUsage != GL_ALPHA && componentUsage != GL_BLUE) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "CombinerInputNV passed bogus componentUsage: 0x%x", componentUsage);
        return;
    }
    if (portion != GL_RGB && portion != GL_ALPHA) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "CombinerInputNV passed bogus portion: 0x%x", portion);
        return;
    }
    // A to D give 0 to 3. GL_VARIABLE_E_NV gives 4 and is refused, and a name below A wraps to a
    // large value, so v is a valid index for the member tables.
    const GLuint v = variable - GL_VARIABLE_A_NV;
    if (v >= 4) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "CombinerInputNV passed bogus variable: 0x%x", variable);
        return;
    }
    // The portion was checked above, so anything other than GL_RGB is GL_ALPHA here.
    Stage &p = portion == GL_RGB ? g->regcombiner.rgb[s] : g->regcombiner.alpha[s];
    p.*kInput[v] = input;
    p.*kMapping[v] = mapping;
    p.*kUsage[v] = componentUsage;
    // One bit per stage covers both portions and all four variables; the diff items then tell them
    // apart.
    zvStateMark(stateBits->regcombiner.inputBit[s], stateBits->regcombiner.dirty, g);
}

// Checks all arguments before writing any, then stores the eight output fields as a set. Each
// failed check returns with the portion unchanged and no bit marked.
void ZVAPIENTRY zvStateCombinerOutputNV(GLenum stage, GLenum portion, GLenum abOutput, GLenum cdOutput,
                                        GLenum sumOutput, GLenum scale, GLenum bias, GLboolean abDotProduct,
                                        GLboolean cdDotProduct, GLboolean muxSum)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    const int s = stageIndex(g, stage);
    if (s < 0) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "CombinerOutputNV passed bogus stage: 0x%x", stage);
        return;
    }
    if (!isOutput(g, abOutput)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "CombinerOutputNV passed bogus abOutput: 0x%x", abOutput);
        return;
    }
    if (!isOutput(g, cdOutput)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "CombinerOutputNV passed bogus cdOutput: 0x%x", cdOutput);
        return;
    }
    // Stricter than isOutput: of the texture registers, only the first two are taken for the sum,
    // whatever the number of units.
    if (!(sumOutput == GL_DISCARD_NV || isColorRegister(sumOutput) || sumOutput == GL_TEXTURE0_ARB ||
          sumOutput == GL_TEXTURE1_ARB)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "CombinerOutputNV passed bogus sumOutput: 0x%x", sumOutput);
        return;
    }
    if (scale != GL_NONE && scale != GL_SCALE_BY_TWO_NV && scale != GL_SCALE_BY_FOUR_NV &&
        scale != GL_SCALE_BY_ONE_HALF_NV) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "CombinerOutputNV passed bogus scale: 0x%x", scale);
        return;
    }
    if (bias != GL_NONE && bias != GL_BIAS_BY_NEGATIVE_ONE_HALF_NV) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "CombinerOutputNV passed bogus bias: 0x%x", bias);
        return;
    }
    // The bias therefore goes only with a scale of GL_NONE or GL_SCALE_BY_TWO_NV.
    if (bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV && (scale == GL_SCALE_BY_ONE_HALF_NV || scale == GL_SCALE_BY_FOUR_NV)) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "CombinerOutputNV can't accept bias of -1/2 if scale is by 1/2 or 4");
        return;
    }
    // Two results may not land in the same register. Spare 0 for both AB and the sum is refused,
    // while GL_DISCARD_NV for all three passes.
    if ((abOutput == cdOutput && abOutput != GL_DISCARD_NV) || (abOutput == sumOutput && abOutput != GL_DISCARD_NV) ||
        (cdOutput == sumOutput && cdOutput != GL_DISCARD_NV)) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION,
                       "CombinerOutputNV register output names must be unique unless discarded: abOutput = 0x%x, "
                       "cdOutput = 0x%x, sumOutput = 0x%x",
                       abOutput, cdOutput, sumOutput);
        return;
    }
    // A dot product needs the RGB portion and a discarded sum. As the default sum output is spare
    // 0, a caller must pass GL_DISCARD_NV explicitly to turn one on.
    if (abDotProduct || cdDotProduct) {
        if (portion == GL_ALPHA) {
            ZV_STATE_ERROR(GL_INVALID_VALUE, "CombinerOutputNV can not do Dot Products when portion = GL_ALPHA");
            return;
        }
        if (sumOutput != GL_DISCARD_NV) {
            ZV_STATE_ERROR(GL_INVALID_OPERATION, "CombinerOutputNV can not do Dot Products when sumOutput is not discarded");
            return;
        }
    }
    // Tested last, so a bogus portion is reported only if the other arguments are valid; after it
    // the choice below is between two known values.
    if (portion != GL_RGB && portion != GL_ALPHA) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "CombinerOutputNV passed bogus portion: 0x%x", portion);
        return;
    }
    Stage &p = portion == GL_RGB ? g->regcombiner.rgb[s] : g->regcombiner.alpha[s];
    p.abOutput = abOutput;
    p.cdOutput = cdOutput;
    p.sumOutput = sumOutput;
    p.scale = scale;
    p.bias = bias;
    p.abDotProduct = abDotProduct;
    p.cdDotProduct = cdDotProduct;
    p.muxSum = muxSum;
    zvStateMark(stateBits->regcombiner.outputBit[s], stateBits->regcombiner.dirty, g);
}

// Like the general input setter but with no stage or portion, two extra inputs and more variables.
// Fog with alpha usage is allowed here, as the default for A has it.
void ZVAPIENTRY zvStateFinalCombinerInputNV(GLenum variable, GLenum input, GLenum mapping, GLenum componentUsage)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    // These two inputs are computed colours that exist only for the final combiner. They are
    // refused with alpha usage below.
    const bool sum = input == GL_E_TIMES_F_NV || input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV;
    if (!isInput(g, input) && !sum) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "FinalCombinerInputNV passed bogus input: 0x%x", input);
        return;
    }
    if (!isMapping(mapping)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "FinalCombinerInputNV passed bogus mapping: 0x%x", mapping);
        return;
    }
    if (componentUsage == GL_ALPHA && sum) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "FinalCombinerInputNV does not allow componentUsage of ALPHA when input "
                                             "is E_TIMES_F or SPARE0_PLUS_SECONDARY_COLOR");
        return;
    }
    if (componentUsage != GL_ALPHA && componentUsage != GL_BLUE && componentUsage != GL_RGB) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "FinalCombinerInputNV passed bogus componentUsage: 0x%x", componentUsage);
        return;
    }
    // The general stages stop at D; here the index may run up to ZV_FINAL_COMBINER_VARIABLES, the
    // size of the three arrays written below.
    const GLuint v = variable - GL_VARIABLE_A_NV;
    if (v >= ZV_FINAL_COMBINER_VARIABLES) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "FinalCombinerInputNV passed bogus variable: 0x%x", variable);
        return;
    }
    // G must use alpha, and the earlier check refuses the two computed inputs with alpha, so G
    // can't take either of them.
    if (variable == GL_VARIABLE_G_NV && componentUsage != GL_ALPHA) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "FinalCombinerInputNV can not have variable G when componentUsage is RGB or BLUE");
        return;
    }
    S &r = g->regcombiner;
    r.finalInput[v] = input;
    r.finalMapping[v] = mapping;
    r.finalUsage[v] = componentUsage;
    zvStateMark(stateBits->regcombiner.finalInputBit, stateBits->regcombiner.dirty, g);
}

// ---------------------------------------------------------------------------
// Per-stage constant colours.

// The stage's colour of a constant-colour pname, or null.
static GLfloat *stageColor(S &r, int s, GLenum pname)
{
    // The result points into the record itself, so the setter writes through it and the getter
    // reads through it. The caller must have checked s with stageIndex.
    if (pname == GL_CONSTANT_COLOR0_NV)
        return r.stageConstantColor0[s];
    if (pname == GL_CONSTANT_COLOR1_NV)
        return r.stageConstantColor1[s];
    return nullptr;
}

// Stores the colour whether or not per-stage constants are enabled, so values set beforehand are
// kept for when they are.
void ZVAPIENTRY zvStateCombinerStageParameterfvNV(GLenum stage, GLenum pname, const GLfloat *params)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    const int s = stageIndex(g, stage);
    if (s < 0) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "CombinerStageParameterfvNV passed bogus stage: 0x%x", stage);
        return;
    }
    GLfloat *color = stageColor(g->regcombiner, s, pname);
    if (!color) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "CombinerStageParameter passed bogus pname: 0x%x", pname);
        return;
    }
    for (int i = 0; i < 4; i++)
        color[i] = params[i];
    B &rb = stateBits->regcombiner;
    // Each colour of each stage has its own bit, so setting colour 0 of stage 2 leaves the marks
    // of colour 1 and of other stages alone.
    zvStateMark(pname == GL_CONSTANT_COLOR0_NV ? rb.stageColor0Bit[s] : rb.stageColor1Bit[s], rb.dirty, g);
}

// Answers from the tracked record. On an error params is left untouched.
void ZVAPIENTRY zvStateGetCombinerStageParameterfvNV(GLenum stage, GLenum pname, GLfloat *params)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    const int s = stageIndex(g, stage);
    if (s < 0) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "GetCombinerStageParameterfvNV passed bogus stage: 0x%x", stage);
        return;
    }
    const GLfloat *color = stageColor(g->regcombiner, s, pname);
    if (!color) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "GetCombinerStageParameter passed bogus pname: 0x%x", pname);
        return;
    }
    for (int i = 0; i < 4; i++)
        params[i] = color[i];
}

// ---------------------------------------------------------------------------
// Queries of the inputs. False when nothing is answered.

static bool combinerInputParameter(GLenum stage, GLenum portion, GLenum variable, GLenum pname, GLint *answer)
{
    // Shared by the integer and float queries. It returns true only when *answer was written, and
    // the callers rely on that before they touch params.
    ZV_GET_CURRENT_OR_RETURN(g, false);
    if (g->current.insideBeginEnd) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glGetCombinerParameterivNV called in begin/end");
        return false;
    }
    const int s = stageIndex(g, stage);
    if (s < 0) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "GetCombinerInputParameterivNV(stage=0x%x)", stage);
        return false;
    }
    const GLuint v = variable - GL_VARIABLE_A_NV;
    if (v >= 4) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetCombinerInputParameterivNV(variable=0x%x)", variable);
        return false;
    }
    // Null stands for a bad portion. The error waits until the name has been looked up, since the
    // two together decide the answer.
    const Stage *p = portion == GL_RGB ? &g->regcombiner.rgb[s]
                     : portion == GL_ALPHA ? &g->regcombiner.alpha[s]
                                           : nullptr;
    // Maps the queried name to one of the three parallel tables, or to a null member pointer for
    // an unknown name.
    GLenum Stage::*field = pname == GL_COMBINER_INPUT_NV             ? kInput[v]
                           : pname == GL_COMBINER_MAPPING_NV         ? kMapping[v]
                           : pname == GL_COMBINER_COMPONENT_USAGE_NV ? kUsage[v]
                                                                     : nullptr;
    // One error per call: a bad portion answers 0 for a known name.
    if (!p)
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetCombinerInputParameterivNV(portion=0x%x)", portion);
    else if (!field)
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetCombinerInputParameterivNV(pname=0x%x)", pname);
    // A bad portion with a known name records an error yet answers 0; a bad portion with an
    // unknown name records the portion error alone and answers nothing.
    if (!field)
        return false;
    *answer = p ? static_cast<GLint>(p->*field) : 0;
    return true;
}

void ZVAPIENTRY zvStateGetCombinerInputParameterivNV(GLenum stage, GLenum portion, GLenum variable, GLenum pname,
                                                     GLint *params)
{
    // The caller's memory is written only on success, so after a failed query it keeps its old
    // value.
    GLint answer = 0;
    if (combinerInputParameter(stage, portion, variable, pname, &answer))
        params[0] = answer;
}

void ZVAPIENTRY zvStateGetCombinerInputParameterfvNV(GLenum stage, GLenum portion, GLenum variable, GLenum pname,
                                                     GLfloat *params)
{
    // The enum is converted by value, so GL_RGB (0x1907) comes back as 6407.0.
    GLint answer = 0;
    if (combinerInputParameter(stage, portion, variable, pname, &answer))
        params[0] = static_cast<GLfloat>(answer);
}

// The output and final-input queries give no answer and record nothing.
void ZVAPIENTRY zvStateGetCombinerOutputParameterfvNV(GLenum, GLenum, GLenum, GLfloat *) {}
void ZVAPIENTRY zvStateGetCombinerOutputParameterivNV(GLenum, GLenum, GLenum, GLint *) {}
void ZVAPIENTRY zvStateGetFinalCombinerInputParameterfvNV(GLenum, GLenum, GLfloat *) {}
void ZVAPIENTRY zvStateGetFinalCombinerInputParameterivNV(GLenum, GLenum, GLint *) {}

// ---------------------------------------------------------------------------
// Diff and switch: the two enables, the variables, the two constant
// colours; per stage (all eight, whatever numGeneralCombiners says) its two
// constant colours, its inputs and its outputs; last the final combiner.
// Values come from the target context.

namespace {

// One stage's fields of a group record.
struct StageView {
    // These pointers lead into a context's record and own nothing. Copying through a view changes
    // that context, and a const view doesn't protect what it points to.
    GLfloat *color0;
    GLfloat *color1;
    Stage *portion[2];  // RGB, alpha
    // Needed by the send functions to rebuild the stage name as GL_COMBINER0_NV + s.
    int s;
};

// Indexed by the template argument P, in the same order as StageView::portion. If one order
// changes, the other must follow, or values would be sent for the wrong portion.
constexpr GLenum kPortions[2] = {GL_RGB, GL_ALPHA};

// Picks the colour at compile time, so the compare, send and copy functions below are written once
// for both.
template <int C>
GLfloat *colorOf(const StageView &v)
{
    return C == 0 ? v.color0 : v.color1;
}

template <int C>
bool stageColorDiffers(const StageView &a, const StageView &b)
{
    for (int i = 0; i < 4; i++)
        if (zvStateFloatsDiffer(colorOf<C>(a)[i], colorOf<C>(b)[i]))
            return true;
    return false;
}

// Sends the target's colour. The pass isn't used, but the parameter is part of the signature that
// ZVDiffItem expects.
template <int C>
void stageColorSend(const StageView &to, const ZVDiffPass &)
{
    diff_api.CombinerStageParameterfvNV(GL_COMBINER0_NV + static_cast<GLenum>(to.s),
                                        C == 0 ? GL_CONSTANT_COLOR0_NV : GL_CONSTANT_COLOR1_NV, colorOf<C>(to));
}

// Brings the source record into line with the target. It writes through the view's pointers into
// the context.
template <int C>
void stageColorCopy(StageView &from, const StageView &to)
{
    for (int i = 0; i < 4; i++)
        colorOf<C>(from)[i] = colorOf<C>(to)[i];
}

// Input, mapping and usage are compared together because one CombinerInputNV call carries all
// three.
template <int P, int V>
bool inputDiffers(const StageView &a, const StageView &b)
{
    const Stage &x = *a.portion[P], &y = *b.portion[P];
    return x.*kInput[V] != y.*kInput[V] || x.*kMapping[V] != y.*kMapping[V] || x.*kUsage[V] != y.*kUsage[V];
}

// Turns the indices back into GL names: P = 1 and V = 2 send GL_ALPHA and GL_VARIABLE_C_NV for
// stage to.s.
template <int P, int V>
void inputSend(const StageView &to, const ZVDiffPass &)
{
    const Stage &p = *to.portion[P];
    diff_api.CombinerInputNV(GL_COMBINER0_NV + static_cast<GLenum>(to.s), kPortions[P],
                             GL_VARIABLE_A_NV + static_cast<GLenum>(V), p.*kInput[V], p.*kMapping[V], p.*kUsage[V]);
}

template <int P, int V>
void inputCopy(StageView &from, const StageView &to)
{
    Stage &f = *from.portion[P];
    const Stage &t = *to.portion[P];
    f.*kInput[V] = t.*kInput[V];
    f.*kMapping[V] = t.*kMapping[V];
    f.*kUsage[V] = t.*kUsage[V];
}

// The eight output fields of a portion, compared and copied together.
template <int P>
bool outputDiffers(const StageView &a, const StageView &b)
{
    const Stage &x = *a.portion[P], &y = *b.portion[P];
    return x.abOutput != y.abOutput || x.cdOutput != y.cdOutput || x.sumOutput != y.sumOutput ||
           x.scale != y.scale || x.bias != y.bias || x.abDotProduct != y.abDotProduct ||
           x.cdDotProduct != y.cdDotProduct || x.muxSum != y.muxSum;
}

// One call carries all eight fields, so a difference in one of them means sending the whole
// portion.
template <int P>
void outputSend(const StageView &to, const ZVDiffPass &)
{
    const Stage &p = *to.portion[P];
    diff_api.CombinerOutputNV(GL_COMBINER0_NV + static_cast<GLenum>(to.s), kPortions[P], p.abOutput, p.cdOutput,
                              p.sumOutput, p.scale, p.bias, p.abDotProduct, p.cdDotProduct, p.muxSum);
}

// Must cover the same fields as outputDiffers. A field compared but not copied would still differ
// after the copy.
template <int P>
void outputCopy(StageView &from, const StageView &to)
{
    Stage &f = *from.portion[P];
    const Stage &t = *to.portion[P];
    f.abOutput = t.abOutput;
    f.cdOutput = t.cdOutput;
    f.sumOutput = t.sumOutput;
    f.scale = t.scale;
    f.bias = t.bias;
    f.abDotProduct = t.abDotProduct;
    f.cdDotProduct = t.cdDotProduct;
    f.muxSum = t.muxSum;
}

template <int C>
constexpr ZVDiffItem<StageView> stageColorItem()
{
    return {&stageColorDiffers<C>, &stageColorSend<C>, &stageColorCopy<C>};
}

// Expands the sequence 0 to 3 into four items for portion P, one per variable, each with its own
// compare, send and copy.
template <int P, int... V>
constexpr std::array<ZVDiffItem<StageView>, sizeof...(V)> portionInputItems(std::integer_sequence<int, V...>)
{
    return {{{&inputDiffers<P, V>, &inputSend<P, V>, &inputCopy<P, V>}...}};
}

// Builds one array from two at compile time. The first array's items keep their places and the
// second's follow from index N.
template <class T, size_t N, size_t M>
constexpr std::array<T, N + M> joined(const std::array<T, N> &a, const std::array<T, M> &b)
{
    std::array<T, N + M> out{};
    for (size_t i = 0; i < N; i++)
        out[i] = a[i];
    for (size_t i = 0; i < M; i++)
        out[N + i] = b[i];
    return out;
}

const ZVDiffItem<StageView> stageColor0Items[] = {stageColorItem<0>()};
const ZVDiffItem<StageView> stageColor1Items[] = {stageColorItem<1>()};
// Eight items under one stage bit: A to D of RGB, then A to D of alpha. Separate items allow one
// changed variable to be handled without the other seven.
const auto inputItems = joined(portionInputItems<0>(std::make_integer_sequence<int, 4>()),
                               portionInputItems<1>(std::make_integer_sequence<int, 4>()));
const ZVDiffItem<StageView> outputItems[] = {
    {&outputDiffers<0>, &outputSend<0>, &outputCopy<0>},
    {&outputDiffers<1>, &outputSend<1>, &outputCopy<1>},
};

// Ties each per-stage bit array to its items. The same table serves each stage, with the views and
// pass.index selecting which one.
const ZVDiffIndexedMember<StageView, B, ZV_MAX_GENERAL_COMBINERS> stageMembers[] = {
    {&B::stageColor0Bit, stageColor0Items},
    {&B::stageColor1Bit, stageColor1Items},
    {&B::inputBit, inputItems},
    {&B::outputBit, outputItems},
};

// The whole-record members.
template <int V>
bool finalDiffers(const S &a, const S &b)
{
    return a.finalInput[V] != b.finalInput[V] || a.finalMapping[V] != b.finalMapping[V] ||
           a.finalUsage[V] != b.finalUsage[V];
}

// V runs from A upwards as in finalInput, so V = 6 names GL_VARIABLE_G_NV.
template <int V>
void finalSend(const S &to, const ZVDiffPass &)
{
    diff_api.FinalCombinerInputNV(GL_VARIABLE_A_NV + static_cast<GLenum>(V), to.finalInput[V], to.finalMapping[V],
                                  to.finalUsage[V]);
}

template <int V>
void finalCopy(S &from, const S &to)
{
    from.finalInput[V] = to.finalInput[V];
    from.finalMapping[V] = to.finalMapping[V];
    from.finalUsage[V] = to.finalUsage[V];
}

// One item per final variable. The count follows ZV_FINAL_COMBINER_VARIABLES through the integer
// sequence below.
template <int... V>
constexpr std::array<ZVDiffItem<S>, sizeof...(V)> finalItemsOf(std::integer_sequence<int, V...>)
{
    return {{{&finalDiffers<V>, &finalSend<V>, &finalCopy<V>}...}};
}

const ZVDiffItem<S> enableItems[] = {
    zvEnableItem<&S::combinersEnabled, GL_REGISTER_COMBINERS_NV>(),
    zvEnableItem<&S::perStageConstantsEnabled, GL_PER_STAGE_CONSTANTS_NV>(),
};
// Both items belong to varsBit, since the setter marks the same bit for either name; each value is
// still compared on its own.
const ZVDiffItem<S> varsItems[] = {
    zvValueItem<&S::numGeneralCombiners>([](const S &to, const ZVDiffPass &) {
        diff_api.CombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, to.numGeneralCombiners);
    }),
    zvValueItem<&S::colorSumClamp>([](const S &to, const ZVDiffPass &) {
        diff_api.CombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, to.colorSumClamp);
    }),
};
// The vector form is required here, as the scalar forms refuse colour names.
const ZVDiffItem<S> color0Items[] = {zvValueItem<&S::constantColor0>([](const S &to, const ZVDiffPass &) {
    diff_api.CombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, to.constantColor0);
})};
const ZVDiffItem<S> color1Items[] = {zvValueItem<&S::constantColor1>([](const S &to, const ZVDiffPass &) {
    diff_api.CombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, to.constantColor1);
})};
const auto finalItems = finalItemsOf(std::make_integer_sequence<int, ZV_FINAL_COMBINER_VARIABLES>());

const ZVDiffMember<S, B> headMembers[] = {
    {&B::enable, enableItems},
    {&B::varsBit, varsItems},
    {&B::color0Bit, color0Items},
    {&B::color1Bit, color1Items},
};
// Kept apart from headMembers so that the final combiner can be walked after the stages.
const ZVDiffMember<S, B> finalMembers[] = {{&B::finalInputBit, finalItems}};

// Takes a non-const record because the view's pointers must be writable for the source side; the
// target passes through here too but is only read.
StageView stageOf(S &r, int s)
{
    return {r.stageConstantColor0[s], r.stageConstantColor1[s], {&r.rgb[s], &r.alpha[s]}, s};
}

// Shared by diff and switch; the flag goes into the pass setup and isn't looked at again here. The
// source record can be changed by the copy functions, the target isn't.
void walkCombiners(bool isSwitch, B *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    ZVDiffPass pass;
    zvDiffPassInit(&pass, isSwitch, targetBits, fromCtx, toCtx);
    S &from = fromCtx->regcombiner;
    S &to = toCtx->regcombiner;  // only read: its stage views point into it
    zvDiffMembers<S, B>(headMembers, *bits, bits->dirty, from, to, pass);
    for (int s = 0; s < ZV_MAX_GENERAL_COMBINERS; s++) {
        // The index must match the views built just below, so that the bits tested belong to the
        // stage being compared.
        pass.index = s;
        StageView f = stageOf(from, s);
        const StageView t = stageOf(to, s);
        zvDiffIndexedMembers<StageView, B, ZV_MAX_GENERAL_COMBINERS>(stageMembers, *bits, bits->dirty, f, t, pass);
    }
    // Resets the index after the loop, as the final members aren't indexed by stage.
    pass.index = 0;
    zvDiffMembers<S, B>(finalMembers, *bits, bits->dirty, from, to, pass);
    // Comes last because each member walk above is handed bits->dirty. Clearing it sooner would
    // change what the later walks see.
    zvBitsClearDirty(bits->dirty, pass.nonTargetBits);
}

}  // namespace

// Runs the walk with the switch flag off. The bits are passed in by the caller instead of being
// taken from stateBits.
void zvStateRegCombinerDiff(ZVRegCombinerBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                            ZVContext *toCtx)
{
    walkCombiners(false, bits, targetBits, fromCtx, toCtx);
}

// The same walk over the same tables with the flag on, so a member added to the tables is covered
// by both entry points.
void zvStateRegCombinerSwitch(ZVRegCombinerBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                              ZVContext *toCtx)
{
    walkCombiners(true, bits, targetBits, fromCtx, toCtx);
}
