// The point group's setters with their parameter table, and its diff and
// switch, the per-unit coordinate replacement among them.
#include "two_contexts.h"

#include "bit_checks.h"

#include <cmath>
#include <cstring>

namespace {

// Calls the point setters on the current context and then checks three things: the values in that
// context's point record, the bits marked for the other contexts, and the GL calls recorded when a
// diff or switch runs. Context a is current unless a test selects b. The second argument of
// zvStateDiffContext and zvStateSwitchContext is the target whose state goes out. The diff also
// copies what it handles into the first context's record, whereas the switch leaves that record
// alone. The coordinate replacement has one value and one bit member per texture unit, so sending
// it also involves the active unit.
class PointTest : public TwoContextsTest {
protected:
    // Sets unit's coordinate replacement in ctx as the texture-environment
    // call does.
    static void setCoordReplace(ZVContext *ctx, int unit, GLboolean value)
    {
        // The byte is stored as given, so a test can plant a value such as 7 that is neither
        // GL_TRUE nor GL_FALSE.
        ctx->point.coordReplacement[unit] = value;
        // Marks the unit's own member together with the group's dirty member, for the contexts
        // other than ctx: a call on b leaves work for a.
        zvStateMark(stateBits->point.coordReplacement[unit], stateBits->point.dirty, ctx);
    }
};

}  // namespace

TEST_F(PointTest, ParametersStoreAndMarkTheirMember)
{
    // These fractions are exact in binary, so the comparisons below can ask for equality.
    const GLfloat att[3] = {0.5f, 0.25f, 0.125f};
    zvStatePointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, att);
    zvStatePointParameterfARB(GL_POINT_SIZE_MIN_ARB, 2.0f);
    zvStatePointParameteri(GL_POINT_SIZE_MAX_ARB, 9);
    const GLint fade = 3;
    // The vector form reads one integer for a scalar parameter, which is why the address of a
    // single GLint is enough here. The attenuation further down needs three.
    zvStatePointParameteriv(GL_POINT_FADE_THRESHOLD_SIZE_ARB, &fade);
    zvStatePointSize(4.5f);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // A reference, so the later checks in this test see what later calls store.
    const ZVPointState &p = a->point;
    EXPECT_EQ((std::vector<GLfloat>{0.5f, 0.25f, 0.125f}),
              std::vector<GLfloat>(p.distanceAttenuation, p.distanceAttenuation + 3));
    EXPECT_EQ(2.0f, p.minSize);
    EXPECT_EQ(9.0f, p.maxSize);
    EXPECT_EQ(3.0f, p.fadeThresholdSize);
    EXPECT_EQ(4.5f, p.size);
    const ZVPointBits &pb = stateBits->point;
    // The dirty member is in the list because a setter has to mark the group as well as its own
    // member.
    for (const uint32_t *m : {pb.distanceAttenuation, pb.minSize, pb.maxSize, pb.fadeThresholdSize, pb.size, pb.dirty})
        EXPECT_TRUE(zvtestAllBut(m, a->id));
    // No call has touched the origin yet, so its member must still be clear for b: a setter marks
    // its own member and not its neighbours.
    EXPECT_FALSE(zvBitsAny(pb.spriteCoordOrigin, b->bitId));

    const GLint ints[3] = {2, 3, 4};
    zvStatePointParameteriv(GL_POINT_DISTANCE_ATTENUATION_ARB, ints);
    EXPECT_EQ((std::vector<GLfloat>{2, 3, 4}), std::vector<GLfloat>(p.distanceAttenuation, p.distanceAttenuation + 3));

    // The origin is truncated for the check and stored as given; a NaN
    // passes the non-negative check.
    zvStatePointParameterfARB(GL_POINT_SPRITE_COORD_ORIGIN, 36001.7f);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(36001.7f, p.spriteCoordOrigin);
    EXPECT_TRUE(zvtestAllBut(pb.spriteCoordOrigin, a->id));
    zvStatePointParameterfARB(GL_POINT_SIZE_MIN_ARB, NAN);
    // A NaN is unequal even to itself, so an equality check could not confirm that it was stored.
    EXPECT_TRUE(std::isnan(p.minSize));

    // The origin needs no extension; the other parameters do.
    a->extensions.ARB_point_parameters = GL_FALSE;
    // The integer form is used with the extension off. 36001 fits a float exactly, so the
    // conversion loses nothing.
    zvStatePointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(float(GL_LOWER_LEFT), p.spriteCoordOrigin);
}

// Rejected calls change neither the record nor a bit. The scalar forms do not
// take the attenuation, which has three values.
TEST_F(PointTest, RejectedCallsChangeNothing)
{
    struct Case {
        bool inBeginEnd;
        bool extension;
        void (*call)();
        GLenum error;
        const char *text;
    };
    // Static, because the table's lambdas must convert to plain function pointers and so cannot
    // capture anything.
    static const GLfloat minusOne[1] = {-1.0f};
    static const GLint three[3] = {1, 1, 1};
    // The rows also fix the order of the checks. With the extension off, a value of -1 gives
    // GL_INVALID_ENUM and not GL_INVALID_VALUE, and inside Begin/End the same value gives
    // GL_INVALID_OPERATION. Enums are logged as decimal floats: 33062.0 is 0x8126,
    // GL_POINT_SIZE_MIN_ARB. The origins 1e30 and NaN have no defined conversion to an integer, so
    // they must be refused without relying on one.
    const Case cases[] = {
        {false, true, [] { zvStatePointSize(0.0f); }, GL_INVALID_VALUE, "glPointSize called with size <= 0.0: 0.0"},
        {false, true, [] { zvStatePointSize(-1.0f); }, GL_INVALID_VALUE, "glPointSize called with size <= 0.0: -1.0"},
        {false, false, [] { zvStatePointParameterfvARB(GL_POINT_SIZE_MIN_ARB, minusOne); }, GL_INVALID_ENUM,
         "glPointParameterfvARB invalid enum: 33062.0"},
        {false, true, [] { zvStatePointParameterfvARB(GL_POINT_SIZE_MIN_ARB, minusOne); }, GL_INVALID_VALUE,
         "glPointParameterfvARB invalid value: -1.0"},
        {false, true, [] { zvStatePointParameterfARB(GL_POINT_SIZE_MAX_ARB, -0.5f); }, GL_INVALID_VALUE,
         "glPointParameterfvARB invalid value: -0.5"},
        {false, true, [] { zvStatePointParameteri(GL_POINT_FADE_THRESHOLD_SIZE_ARB, -2); }, GL_INVALID_VALUE,
         "glPointParameterfvARB invalid value: -2.0"},
        {false, false, [] { zvStatePointParameteriv(GL_POINT_DISTANCE_ATTENUATION_ARB, three); }, GL_INVALID_ENUM,
         "glPointParameterfvARB invalid enum: 33065.0"},
        {false, true, [] { zvStatePointParameterfARB(GL_POINT_SPRITE_COORD_ORIGIN, 5.0f); }, GL_INVALID_VALUE,
         "glPointParameterfvARB invalid GL_POINT_SPRITE_COORD_ORIGIN value: 5.0"},
        {false, true, [] { zvStatePointParameterfARB(GL_POINT_SPRITE_COORD_ORIGIN, 1e30f); }, GL_INVALID_VALUE,
         "invalid GL_POINT_SPRITE_COORD_ORIGIN value"},
        {false, true, [] { zvStatePointParameterfARB(GL_POINT_SPRITE_COORD_ORIGIN, NAN); }, GL_INVALID_VALUE,
         "invalid GL_POINT_SPRITE_COORD_ORIGIN value"},
        {false, true, [] { zvStatePointParameterfvARB(GL_POINT_SIZE, minusOne); }, GL_INVALID_ENUM,
         "glPointParameterfvARB invalid enum: 2833.0"},
        {false, true, [] { zvStatePointParameterfARB(GL_POINT_DISTANCE_ATTENUATION_ARB, 2.0f); }, GL_INVALID_ENUM,
         "glPointParameterfARB invalid enum: 33065.0"},
        {false, true, [] { zvStatePointParameteri(GL_POINT_DISTANCE_ATTENUATION_ARB, 2); }, GL_INVALID_ENUM,
         "glPointParameteri invalid enum: 33065.0"},
        {true, true, [] { zvStatePointSize(2.0f); }, GL_INVALID_OPERATION, "glPointSize called in begin/end"},
        {true, true, [] { zvStatePointParameterfARB(GL_POINT_SIZE_MIN_ARB, 1.0f); }, GL_INVALID_OPERATION,
         "glPointParameterfARB called in begin/end"},
        {true, true, [] { zvStatePointParameterfvARB(GL_POINT_SIZE_MIN_ARB, minusOne); }, GL_INVALID_OPERATION,
         "glPointParameterfvARB called in begin/end"},
        {true, true, [] { zvStatePointParameteri(GL_POINT_SIZE_MIN_ARB, 1); }, GL_INVALID_OPERATION,
         "glPointParameterfvARB called in begin/end"},
        {true, true, [] { zvStatePointParameteriv(GL_POINT_DISTANCE_ATTENUATION_ARB, three); }, GL_INVALID_OPERATION,
         "glPointParameterfvARB called in begin/end"},
    };
    const ZVPointState before = a->point;
    // The bits of all groups are copied, not just the point group's, so a stray mark elsewhere
    // would show too.
    const ZVStateBits bitsBefore = *stateBits;
    for (const Case &c : cases) {
        a->current.insideBeginEnd = c.inBeginEnd;
        a->extensions.ARB_point_parameters = c.extension;
        c.call();
        // Dropped before error() is called, so that the query itself does not run inside
        // Begin/End.
        a->current.insideBeginEnd = GL_FALSE;
        EXPECT_EQ(c.error, error()) << c.text;
        // Exactly one warning per refused call. The log is cleared after each case so that the
        // next count starts from zero.
        EXPECT_EQ(1u, log.count(ZV_LOG_WARNING, c.text)) << c.text;
        log.clear();
    }
    EXPECT_EQ(0, std::memcmp(&before, &a->point, sizeof before));
    EXPECT_EQ(0, std::memcmp(&bitsBefore, stateBits, sizeof bitsBefore));
}

TEST_F(PointTest, DiffSendsTheMembersInOrder)
{
    // The setters write to the current context, so b has to be current for its record to become
    // the target state.
    zvStateSetCurrent(b);
    b->point.pointSmooth = GL_TRUE;
    b->point.pointSprite = GL_TRUE;
    zvStateMark(stateBits->point.enableSmooth, stateBits->point.dirty, b);
    zvStateMark(stateBits->point.enableSprite, stateBits->point.dirty, b);
    const GLfloat att[3] = {1, 2, 3};
    // The setters run in roughly the reverse of the order expected below, which shows that the
    // diff's own order decides and not the order of the calls.
    zvStatePointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, att);
    zvStatePointParameterfARB(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    zvStatePointParameterfARB(GL_POINT_FADE_THRESHOLD_SIZE_ARB, 5);
    zvStatePointParameterfARB(GL_POINT_SIZE_MAX_ARB, 20);
    zvStatePointParameterfARB(GL_POINT_SIZE_MIN_ARB, 2);
    zvStatePointSize(7);

    zvStateDiffContext(a, b);
    // Smoothing (0xb10) goes first and the sprite enable (0x8861) last, which is possible because
    // the two have separate bit members.
    EXPECT_EQ((std::vector<std::string>{"Enable(0xb10)", "PointSize(7)", "PointParameterfARB(0x8126,2)",
                                        "PointParameterfARB(0x8127,20)", "PointParameterfARB(0x8128,5)",
                                        "PointParameterfARB(0x8ca0,36001)", "PointParameterfvARB(0x8129,1,2,3)",
                                        "Enable(0x8861)"}),
              calls());
    EXPECT_EQ(0, std::memcmp(&a->point, &b->point, sizeof a->point));
    rec.clear();
    zvStateDiffContext(a, b);
    // The first diff made a's record equal to b's and used up a's marks, so nothing is left to
    // send.
    EXPECT_TRUE(calls().empty());
}

// The diff sends every marked unit, selecting each unit once, and selects
// the target's active unit after them; the source follows it.
TEST_F(PointTest, DiffSendsEachMarkedUnitAndRestoresTheActiveUnit)
{
    // Differs from a's active unit, which is 0, so the final selection can be told apart from the
    // source's.
    b->texture.activeUnit = 1;
    setCoordReplace(b, 2, GL_TRUE);
    setCoordReplace(b, 5, 7);  // a stray true value goes out as GL_TRUE
    setCoordReplace(b, 6, GL_FALSE);  // equal values go out all the same
    zvStateDiffContext(a, b);
    // Unit n is selected as 0x84c0 + n, so unit 5 appears as 0x84c5. The last call selects unit 1,
    // b's active one.
    EXPECT_EQ((std::vector<std::string>{"ActiveTextureARB(0x84c2)", "TexEnviv(0x8861,0x8862,1)",
                                        "ActiveTextureARB(0x84c5)", "TexEnviv(0x8861,0x8862,1)",
                                        "ActiveTextureARB(0x84c6)", "TexEnviv(0x8861,0x8862,0)",
                                        "ActiveTextureARB(0x84c1)"}),
              calls());
    EXPECT_EQ(1u, a->texture.activeUnit);
    EXPECT_EQ(GL_TRUE, a->point.coordReplacement[2]);
    // The record takes over the raw 7 although 1 was sent.
    EXPECT_EQ(7, a->point.coordReplacement[5]);
    for (const ZVbitvalue &unit : stateBits->point.coordReplacement)
        EXPECT_FALSE(zvBitsAny(unit, a->bitId));

    // A unit that is the target's active one needs no selection afterwards,
    // and no marked unit means no selection at all.
    rec.clear();
    // Unit 1 is by now active in both contexts, yet it is still selected before its TexEnviv.
    setCoordReplace(b, 1, GL_TRUE);
    zvStateDiffContext(a, b);
    EXPECT_EQ((std::vector<std::string>{"ActiveTextureARB(0x84c1)", "TexEnviv(0x8861,0x8862,1)"}), calls());
    rec.clear();
    zvStatePointSize(3);  // in a: marks b
    zvStateDiffContext(b, a);
    EXPECT_EQ(std::vector<std::string>{"PointSize(3)"}, calls());
}

// The switch sends a marked unit whose value differs from the source's, and
// restores the target's active unit; a second identical switch sends nothing.
TEST_F(PointTest, SwitchSendsDifferingUnitsOnly)
{
    b->texture.activeUnit = 3;
    setCoordReplace(a, 4, GL_TRUE);  // marks b
    // Marks b as well, but the value equals b's, so the switch has nothing to send for unit 0.
    setCoordReplace(a, 0, GL_FALSE);
    zvStateSwitchContext(a, b);
    EXPECT_EQ((std::vector<std::string>{"ActiveTextureARB(0x84c4)", "TexEnviv(0x8861,0x8862,0)",
                                        "ActiveTextureARB(0x84c3)"}),
              calls());
    // The value sent was b's; a's record must survive the switch, since a will be switched back
    // to.
    EXPECT_EQ(GL_TRUE, a->point.coordReplacement[4]);
    EXPECT_EQ(0u, a->texture.activeUnit);
    // The real GL now holds b's value for unit 4, so the other contexts are flagged to look at it
    // again.
    EXPECT_TRUE(zvtestAllBut(stateBits->point.coordReplacement[4], b->id));
    EXPECT_FALSE(zvBitsAny(stateBits->point.coordReplacement[0], b->bitId));
    rec.clear();
    // a's record still differs from b's here; it is b's cleared bit that keeps the switch silent.
    zvStateSwitchContext(a, b);
    EXPECT_TRUE(calls().empty());
    // The way back works because the first switch flagged unit 4 for a. It sends a's value 1 and
    // ends on a's active unit 0.
    zvStateSwitchContext(b, a);
    EXPECT_EQ((std::vector<std::string>{"ActiveTextureARB(0x84c4)", "TexEnviv(0x8861,0x8862,1)",
                                        "ActiveTextureARB(0x84c0)"}),
              calls());
}

// Units from the target's limit on never go out, and their bits clear.
TEST_F(PointTest, UnitsBeyondTheLimitAreNotSent)
{
    // With a limit of 4, unit 3 is the last one that may go out and unit 6 lies beyond it.
    b->limits.maxTextureUnits = 4;
    setCoordReplace(b, 6, GL_TRUE);
    setCoordReplace(b, 3, GL_TRUE);
    zvStateDiffContext(a, b);
    EXPECT_EQ((std::vector<std::string>{"ActiveTextureARB(0x84c3)", "TexEnviv(0x8861,0x8862,1)",
                                        "ActiveTextureARB(0x84c0)"}),
              calls());
    EXPECT_FALSE(zvBitsAny(stateBits->point.coordReplacement[6], a->bitId));
}
