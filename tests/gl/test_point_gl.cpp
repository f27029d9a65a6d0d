// The point group switched and diffed into Mesa, checked with Mesa's own
// answers (per texture unit for the coordinate replacement), and the number
// of calls a switch sends.
#include "mesa_group_test.h"

#include <cstring>

namespace {

struct PointValues {
    GLfloat size, minSize, maxSize, fade;
    GLfloat attenuation[3];
    GLenum origin;
    bool smooth, sprite;
    unsigned replaceUnits;  // bit u: unit u replaces coordinates
};

const PointValues kA = {3, 1, 20, 2, {1, 0.5f, 0.25f}, GL_LOWER_LEFT, true, false, 0x05};
const PointValues kB = {6, 2, 40, 4, {0.5f, 0, 0.125f}, GL_UPPER_LEFT, false, true, 0xA2};

using GetTexEnviv = void (*)(GLenum, GLenum, GLint *);

class PointGL : public MesaGroupTest {
protected:
    static ZVContext *contextWith(const PointValues &v)
    {
        ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
        zvStateSetCurrent(c);
        zvStatePointSize(v.size);
        zvStatePointParameterfARB(GL_POINT_SIZE_MIN_ARB, v.minSize);
        zvStatePointParameterfARB(GL_POINT_SIZE_MAX_ARB, v.maxSize);
        zvStatePointParameterfARB(GL_POINT_FADE_THRESHOLD_SIZE_ARB, v.fade);
        zvStatePointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, v.attenuation);
        zvStatePointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, static_cast<GLint>(v.origin));
        c->point.pointSmooth = v.smooth;
        c->point.pointSprite = v.sprite;
        for (int u = 0; u < ZV_MAX_TEXTURE_UNITS; u++)
            c->point.coordReplacement[u] = (v.replaceUnits >> u) & 1;
        // The values reached the tracker only: every member stays marked
        // for c too.
        markAll();
        return c;
    }
    static void markAll()
    {
        ZVPointBits *pb = &stateBits->point;
        for (uint32_t *m : {pb->enableSmooth, pb->size, pb->minSize, pb->maxSize, pb->fadeThresholdSize,
                            pb->distanceAttenuation, pb->enableSprite, pb->spriteCoordOrigin, pb->dirty})
            zvBitsFill(m);
        for (ZVbitvalue &unit : pb->coordReplacement)
            zvBitsFill(unit);
    }

    void expectMesaHolds(const ZVContext *c)
    {
        const ZVPointState &p = c->point;
        EXPECT_EQ(p.size, real(GL_POINT_SIZE));
        EXPECT_EQ(p.minSize, real(GL_POINT_SIZE_MIN));
        EXPECT_EQ(p.maxSize, real(GL_POINT_SIZE_MAX));
        EXPECT_EQ(p.fadeThresholdSize, real(GL_POINT_FADE_THRESHOLD_SIZE));
        GLfloat att[3] = {};
        getFloatv(GL_POINT_DISTANCE_ATTENUATION, att);
        EXPECT_EQ(std::vector<GLfloat>(p.distanceAttenuation, p.distanceAttenuation + 3),
                  std::vector<GLfloat>(att, att + 3));
        EXPECT_EQ(static_cast<GLint>(p.spriteCoordOrigin), integer(GL_POINT_SPRITE_COORD_ORIGIN));
        EXPECT_EQ(p.pointSmooth != 0, enabled(GL_POINT_SMOOTH));
        EXPECT_EQ(p.pointSprite != 0, enabled(GL_POINT_SPRITE));
        // The switch left the context's active unit selected.
        const GLint active = integer(GL_ACTIVE_TEXTURE);
        EXPECT_EQ(GLint(GL_TEXTURE0 + c->texture.activeUnit), active);
        auto getTexEnviv = reinterpret_cast<GetTexEnviv>(MesaGL::proc("glGetTexEnviv"));
        for (int u = 0; u < ZV_MAX_TEXTURE_UNITS; u++) {
            mesa.ActiveTextureARB(GL_TEXTURE0 + u);
            GLint replace = -1;
            getTexEnviv(GL_POINT_SPRITE, GL_COORD_REPLACE, &replace);
            EXPECT_EQ(GLint(p.coordReplacement[u]), replace) << "unit " << u;
        }
        mesa.ActiveTextureARB(static_cast<GLenum>(active));
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    unsigned long pointCalls() const
    {
        return callsOf({ZV_SLOT_PointSize, ZV_SLOT_PointParameterfARB, ZV_SLOT_PointParameterfvARB, ZV_SLOT_Enable,
                        ZV_SLOT_Disable, ZV_SLOT_TexEnviv, ZV_SLOT_ActiveTextureARB});
    }
};

}  // namespace

TEST_F(PointGL, SwitchBringsMesaToEachContext)
{
    ASSERT_EQ(8, integer(GL_MAX_TEXTURE_COORDS));
    ZVContext *a = contextWith(kA);
    ZVContext *b = contextWith(kB);
    b->texture.activeUnit = 2;  // the texture group's record: where the switch leaves Mesa
    zvStateSetCurrent(nullptr);
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    counting.reset();
    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    // Eight values and the two enables; units 0, 1, 2, 5 and 7 differ, each
    // selected before its value, then the active unit 2 again (and once
    // before them all: the texture group's switch into a fresh context ends
    // on that context's unit).
    EXPECT_EQ(8u, callsOf({ZV_SLOT_PointSize, ZV_SLOT_PointParameterfARB, ZV_SLOT_PointParameterfvARB,
                           ZV_SLOT_Enable, ZV_SLOT_Disable}));
    EXPECT_EQ(5u, counting.count(ZV_SLOT_TexEnviv));
    EXPECT_EQ(7u, counting.count(ZV_SLOT_ActiveTextureARB));
    counting.reset();
    zvStateMakeCurrent(a);
    expectMesaHolds(a);

    // The same switch again sends nothing; a context that differs from a in
    // one member, or one unit, gets exactly that member's call.
    counting.reset();
    zvStateSwitchContext(b, a);
    EXPECT_EQ(0u, counting.total());
    PointValues one = kA;
    one.maxSize = 21;
    ZVContext *c = contextWith(one);
    zvStateSetCurrent(a);
    counting.reset();
    zvStateMakeCurrent(c);
    EXPECT_EQ(1u, pointCalls() - counting.count(ZV_SLOT_ActiveTextureARB));
    EXPECT_EQ(1u, counting.count(ZV_SLOT_PointParameterfARB));
    expectMesaHolds(c);

    // One unit: its selection and its value (unit 0 is the active one, so
    // nothing is selected afterwards).
    one.replaceUnits &= ~1u;
    ZVContext *d = contextWith(one);
    zvStateSetCurrent(c);
    counting.reset();
    zvStateMakeCurrent(d);
    EXPECT_EQ(2u, pointCalls());
    EXPECT_EQ(1u, counting.count(ZV_SLOT_TexEnviv));
    expectMesaHolds(d);
}

// The diff sends every marked unit and each member that differs; the mirror
// then equals the target and the next diff sends nothing.
TEST_F(PointGL, DiffMakesTheMirrorEqualTheTarget)
{
    ZVContext *mirror = contextWith(kA);
    zvStateMakeCurrent(mirror);
    ZVContext *b = contextWith(kB);
    b->texture.activeUnit = 1;
    zvStateDiffContext(mirror, b);
    expectMesaHolds(b);
    EXPECT_EQ(0, std::memcmp(&mirror->point, &b->point, sizeof b->point));
    EXPECT_EQ(1u, mirror->texture.activeUnit);
    counting.reset();
    zvStateDiffContext(mirror, b);
    EXPECT_EQ(0u, counting.total());
}
