// The current group's diff and switch against Mesa: values recovered through
// a pointer table are sent into the real GL and read back with Mesa's own
// queries.
#include "mesa_gl.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using Vec4 = std::array<GLfloat, 4>;

// What a context holds for each queried piece of current state.
struct CurrentValues {
    Vec4 color, secondary, normal, fog, raster;
    std::array<Vec4, 8> tex;
    Vec4 attrib1, attrib6;
    GLfloat index;
    GLboolean edgeFlag;
};

// The values the test sends, stored in the layout of the per-vertex stage.
struct StoredCalls {
    GLubyte color[4] = {255, 0, 51, 102};
    GLfloat secondary[3] = {0.25f, 0.5f, 0.75f};
    GLshort normal[3] = {0, -32767, 0};
    GLdouble fog[1] = {2.5};
    GLfloat tex[8][4];
    GLdouble attrib1[4] = {1.5, -2, 3, 4};
    GLbyte attrib6[2] = {127, -127};
    GLfloat index[1] = {5};
    GLubyte edgeFlag[1] = {0};
};

uintptr_t addr(const void *p) { return reinterpret_cast<uintptr_t>(p); }

void fillTable(ZVCurrentPointerTable *t, StoredCalls *s)
{
    *t = {};
    t->slot[ZV_CP_SLOT_COLOR_4UB] = addr(s->color);
    t->slot[ZV_CP_SLOT_SECONDARY_3F] = addr(s->secondary);
    t->slot[ZV_CP_SLOT_NORMAL_3S] = addr(s->normal);
    t->slot[ZV_CP_SLOT_FOG_1D] = addr(s->fog);
    t->slot[ZV_CP_SLOT_INDEX_1F] = addr(s->index);
    t->slot[ZV_CP_SLOT_EDGEFLAG] = addr(s->edgeFlag);
    const int tex4f = zvCurrentPointerFormat(ZV_CP_TEXCOORD, ZV_COMP_FLOAT, 4, false);
    for (int u = 0; u < 8; u++) {
        for (int k = 0; k < 4; k++)
            s->tex[u][k] = 0.125f * float(u + 1) + float(k);
        t->slot[zvCurrentPointerSlot(ZV_CP_TEXCOORD, tex4f, u)] = addr(s->tex[u]);
    }
    t->slot[zvCurrentPointerSlot(ZV_CP_ATTRIB, zvCurrentPointerFormat(ZV_CP_ATTRIB, ZV_COMP_DOUBLE, 4, false), 1)] =
        addr(s->attrib1);
    t->slot[zvCurrentPointerSlot(ZV_CP_ATTRIB, zvCurrentPointerFormat(ZV_CP_ATTRIB, ZV_COMP_BYTE, 2, true), 6)] =
        addr(s->attrib6);
    t->slot[ZV_CP_SLOT_WRITTEN_MASK] = (1u << 1) | (1u << 6);
}

Vec4 vec(const GLfloat *v) { return {v[0], v[1], v[2], v[3]}; }

CurrentValues valuesOf(const ZVContext *ctx)
{
    const ZVCurrentState &c = ctx->current;
    CurrentValues v{};
    v.color = vec(c.vertexAttrib[ZV_ATTRIB_COLOR0]);
    v.secondary = vec(c.vertexAttrib[ZV_ATTRIB_COLOR1]);
    v.normal = vec(c.vertexAttrib[ZV_ATTRIB_NORMAL]);
    v.fog = vec(c.vertexAttrib[ZV_ATTRIB_FOG]);
    v.raster = vec(c.rasterAttrib[0]);
    for (int u = 0; u < 8; u++)
        v.tex[u] = vec(c.vertexAttrib[ZV_ATTRIB_TEX0 + u]);
    v.attrib1 = vec(c.vertexAttrib[1]);
    v.attrib6 = vec(c.vertexAttrib[6]);
    v.index = c.colorIndex;
    v.edgeFlag = c.edgeFlag;
    return v;
}

class CurrentGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << gl.error();
        ASSERT_TRUE(gl.makeCurrent());
        zvStateInit();
        static ZVDispatchTable mesa{};
        gl.fillDispatch(&mesa);
        zvStateDiffAPI(&mesa);
        for (ZVContext **c : {&mirror, &target})
            *c = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
        ASSERT_TRUE(mirror && target);
        ASSERT_EQ(8, mirror->limits.maxTextureUnits);
    }
    void TearDown() override { zvStateDestroy(); }

    // Recovery on ctx through the table.
    void recover(ZVContext *ctx)
    {
        zvStateSetCurrent(ctx);
        zvStateSetCurrentPointers(ctx, &table);
        zvStateCurrentRecover();
    }

    // Gives ctx the stored values both as current and as prior values: a
    // recovery that finds them, then one through an emptied table.
    void recoverTwice(ZVContext *ctx)
    {
        fillTable(&table, &stored);
        recover(ctx);
        zvStateResetCurrentPointers(&table);
        recover(ctx);
    }

    Vec4 getFloat4(GLenum pname)
    {
        Vec4 v{};
        diff_api.GetFloatv(pname, v.data());
        return v;
    }

    CurrentValues queryMesa()
    {
        CurrentValues v{};
        v.color = getFloat4(GL_CURRENT_COLOR);
        v.secondary = getFloat4(GL_CURRENT_SECONDARY_COLOR);
        v.normal = getFloat4(GL_CURRENT_NORMAL);
        v.fog = getFloat4(GL_CURRENT_FOG_COORD);
        v.raster = getFloat4(GL_CURRENT_RASTER_POSITION);
        for (int u = 0; u < 8; u++) {
            diff_api.ActiveTextureARB(GL_TEXTURE0 + u);
            v.tex[u] = getFloat4(GL_CURRENT_TEXTURE_COORDS);
        }
        diff_api.ActiveTextureARB(GL_TEXTURE0);
        diff_api.GetVertexAttribfvARB(1, GL_CURRENT_VERTEX_ATTRIB_ARB, v.attrib1.data());
        diff_api.GetVertexAttribfvARB(6, GL_CURRENT_VERTEX_ATTRIB_ARB, v.attrib6.data());
        diff_api.GetFloatv(GL_CURRENT_INDEX, &v.index);
        diff_api.GetBooleanv(GL_EDGE_FLAG, &v.edgeFlag);
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
        return v;
    }

    // Mesa's answers against the values a context holds. Mesa reports only
    // what its calls carry: three colour components for the secondary colour,
    // three for the normal, the fog coordinate's first, the raster position's
    // x, y and z.
    static void expectSame(const CurrentValues &want, const CurrentValues &got, const char *what)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(want.color, got.color);
        for (int k = 0; k < 3; k++) {
            EXPECT_FLOAT_EQ(want.secondary[k], got.secondary[k]) << "secondary " << k;
            EXPECT_FLOAT_EQ(want.normal[k], got.normal[k]) << "normal " << k;
            EXPECT_FLOAT_EQ(want.raster[k], got.raster[k]) << "raster " << k;
        }
        EXPECT_FLOAT_EQ(want.fog[0], got.fog[0]);
        for (int u = 0; u < 8; u++)
            EXPECT_EQ(want.tex[u], got.tex[u]) << "unit " << u;
        EXPECT_EQ(want.attrib1, got.attrib1);
        EXPECT_EQ(want.attrib6, got.attrib6);
        EXPECT_EQ(want.index, got.index);
        EXPECT_EQ(want.edgeFlag, got.edgeFlag);
    }

    void enableVertexProgram(ZVContext *ctx)
    {
        ctx->program.vertexProgramEnabled = GL_TRUE;
        ASSERT_TRUE(ctx->extensions.ARB_vertex_program);
    }

    MesaGL gl;
    ZVContext *mirror = nullptr;
    ZVContext *target = nullptr;
    ZVCurrentPointerTable table{};
    StoredCalls stored;
};

TEST_F(CurrentGL, FreshContextsMirrorMesasDefaults)
{
    expectSame(valuesOf(mirror), queryMesa(), "defaults");
}

TEST_F(CurrentGL, DiffSendsRecoveredValues)
{
    recoverTwice(target);
    enableVertexProgram(target);
    static const GLfloat raster[4] = {10, 20, 0.5f, 1};
    std::memcpy(target->current.rasterAttrib[0], raster, sizeof raster);
    zvStateCurrentDiff(&stateBits->current, mirror->bitId, mirror, target);

    const CurrentValues want = valuesOf(target);
    EXPECT_EQ((Vec4{1, 0, 0.2f, 0.4f}), want.color);
    EXPECT_EQ((Vec4{1, -1, 0, 1}), want.attrib6);
    EXPECT_FALSE(want.edgeFlag);
    expectSame(want, queryMesa(), "after diff");
    // The mirror now holds what Mesa holds.
    expectSame(valuesOf(mirror), queryMesa(), "mirror after diff");
}

TEST_F(CurrentGL, SwitchSendsCurrentValuesAndBack)
{
    fillTable(&table, &stored);
    recover(target);
    enableVertexProgram(target);
    static const GLfloat raster[4] = {3, 4, 0.25f, 1};
    std::memcpy(target->current.rasterAttrib[0], raster, sizeof raster);

    // The recovery marked the change for every context but the target; mark
    // the group for all, as a context's first switch-in finds it.
    std::memset(&stateBits->current, 0xff, sizeof(ZVCurrentBits));

    const CurrentValues mirrorBefore = valuesOf(mirror);
    zvStateCurrentSwitch(&stateBits->current, target->bitId, mirror, target);
    expectSame(valuesOf(target), queryMesa(), "after switch");
    expectSame(mirrorBefore, valuesOf(mirror), "the switch leaves the mirror alone");

    // Everything the switch sent is marked again for the mirror, so the way
    // back restores Mesa's defaults. Generic attributes follow the mirror,
    // which runs no vertex program: they stay as sent.
    zvStateCurrentSwitch(&stateBits->current, mirror->bitId, target, mirror);
    CurrentValues back = valuesOf(mirror);
    back.attrib1 = valuesOf(target).attrib1;
    back.attrib6 = valuesOf(target).attrib6;
    expectSame(back, queryMesa(), "after switching back");
}

TEST_F(CurrentGL, InvalidRasterPositionIsNotSent)
{
    static const GLfloat raster[4] = {7, 9, 0.75f, 1};
    std::memcpy(target->current.rasterAttrib[0], raster, sizeof raster);
    target->current.rasterPosValid = GL_FALSE;
    zvStateCurrentSwitch(&stateBits->current, target->bitId, mirror, target);
    zvStateCurrentDiff(&stateBits->current, mirror->bitId, mirror, target);
    EXPECT_EQ((Vec4{0, 0, 0, 1}), getFloat4(GL_CURRENT_RASTER_POSITION));
}

}  // namespace
