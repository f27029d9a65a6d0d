// The evaluator group: Map1, Map2 and MapGrid validation, storage and
// queries, and the diff and switch on the recording table.
#include "copy_list.h"
#include "recorded_pair_test.h"
#include "recording_table.h"
#include "zv_state.h"

#include "bit_checks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

using zvtest::Recorder;

namespace {

// Components per control point, indexed by a target's distance from GL_MAP1_COLOR_4 or
// GL_MAP2_COLOR_4. Both target ranges run in the same order, so one table serves the 1D and the 2D
// maps: index 7 is VERTEX_3 with 3 values, index 8 is VERTEX_4 with 4.
constexpr GLint kComps[] = {4, 1, 3, 1, 2, 3, 4, 3, 4};

// Feeds one shared array of control points to the entry points and reads the results back through
// the query or the recorded calls. The base class supplies the contexts, the recorder and the
// bits.
class EvaluatorTest : public RecordedPairTest {
protected:
    void SetUp() override
    {
        RecordedPairTest::SetUp();
        // Neighbouring values differ and are multiples of 0.5 up to 7192.5, which a float holds
        // exactly. A wrong offset therefore shows, and results can be compared with plain
        // equality.
        for (size_t i = 0; i < points.size(); i++)
            points[i] = 0.5f * static_cast<GLfloat>(i) - 7.0f;
    }

    // The control values GetMapfv answers.
    static std::vector<GLfloat> coeffOf(GLenum target, size_t n)
    {
        // One element more than expected, filled with a value that the points array never reaches.
        // If the query writes n + 1 values or more, this guard changes and the check below reports
        // it.
        std::vector<GLfloat> v(n + 1, 12345.0f);
        // The query answers for the current context, so the caller has to select the right one
        // first.
        zvStateGetMapfv(target, GL_COEFF, v.data());
        EXPECT_EQ(12345.0f, v[n]) << "wrote past " << n << " values";
        v.resize(n);
        return v;
    }

    // Names of the calls, with the arguments of the Map calls.
    std::vector<std::string> callTexts() const
    {
        std::vector<std::string> out;
        for (const zvtest::RecordedCall &c : rec.calls()) {
            std::string t = c.text();
            // The pointer is the last argument and differs from run to run. Cutting at the last
            // comma turns "Map1f(0xd98,0,2,4,2,<pointer>)" into "Map1f(0xd98,0,2,4,2)", which can
            // be compared with a fixed string.
            if (c.name == "Map1f" || c.name == "Map2f")
                t = t.substr(0, t.rfind(',')) + ")";  // without the pointer
            out.push_back(t);
        }
        return out;
    }

    // Holds 14400 floats. The largest map used here, 30 by 30 points of 4 components, reads 3600
    // of them, which leaves room for start offsets and wider strides.
    std::vector<GLfloat> points = std::vector<GLfloat>(4 * 30 * 30 * 4);
};

// One call that must fail and the error it must latch. The text does more than label a failure:
// names beginning with "Get" are skipped in the Begin/End pass, so a new query case needs that
// prefix.
struct RejectCase {
    const char *what;
    GLenum error;
    std::function<void(const GLfloat *)> call;
};

}  // namespace

TEST_F(EvaluatorTest, RejectedCallsChangeNothing)
{
    // Each entry spoils one argument of an otherwise valid call, except "Map1 order before
    // target", which spoils target, stride and order together. It pins the precedence: the bad
    // order gives GL_INVALID_VALUE although target 0 would give GL_INVALID_ENUM. Order 31 is one
    // above the largest order accepted.
    const RejectCase cases[] = {
        {"Map1 u1 == u2", GL_INVALID_VALUE, [](const GLfloat *p) { zvStateMap1f(GL_MAP1_VERTEX_3, 1, 1, 3, 2, p); }},
        {"Map1 order 0", GL_INVALID_VALUE, [](const GLfloat *p) { zvStateMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 0, p); }},
        {"Map1 order 31", GL_INVALID_VALUE, [](const GLfloat *p) { zvStateMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 31, p); }},
        {"Map1 null points", GL_INVALID_VALUE, [](const GLfloat *) { zvStateMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 2, nullptr); }},
        {"Map1 2D target", GL_INVALID_ENUM, [](const GLfloat *p) { zvStateMap1f(GL_MAP2_VERTEX_3, 0, 1, 3, 2, p); }},
        {"Map1 below the targets", GL_INVALID_ENUM, [](const GLfloat *p) { zvStateMap1f(GL_MAP1_COLOR_4 - 1, 0, 1, 4, 2, p); }},
        {"Map1 stride", GL_INVALID_VALUE, [](const GLfloat *p) { zvStateMap1f(GL_MAP1_VERTEX_3, 0, 1, 2, 4, p); }},
        {"Map1 order before target", GL_INVALID_VALUE, [](const GLfloat *p) { zvStateMap1f(0, 0, 1, 0, 31, p); }},
        {"Map1d u1 == u2 after conversion", GL_INVALID_VALUE,
         [](const GLfloat *) {
             const GLdouble d[3] = {};
             // The two ends differ as doubles but both become 1.0f. The range is empty once
             // converted, so the check has to run on the float values.
             zvStateMap1d(GL_MAP1_VERTEX_3, 1.0, 1.0 + 1e-12, 3, 1, d);
         }},
        {"Map2 u1 == u2", GL_INVALID_VALUE, [](const GLfloat *p) { zvStateMap2f(GL_MAP2_VERTEX_3, 0, 0, 3, 2, 0, 1, 6, 2, p); }},
        {"Map2 v1 == v2", GL_INVALID_VALUE, [](const GLfloat *p) { zvStateMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 2, 2, 2, 6, 2, p); }},
        {"Map2 uorder", GL_INVALID_VALUE, [](const GLfloat *p) { zvStateMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 31, 0, 1, 6, 2, p); }},
        {"Map2 vorder", GL_INVALID_VALUE, [](const GLfloat *p) { zvStateMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 2, 0, 1, 6, 0, p); }},
        {"Map2 null", GL_INVALID_VALUE, [](const GLfloat *) { zvStateMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 2, 0, 1, 6, 2, nullptr); }},
        {"Map2 1D target", GL_INVALID_ENUM, [](const GLfloat *p) { zvStateMap2f(GL_MAP1_VERTEX_3, 0, 1, 3, 2, 0, 1, 6, 2, p); }},
        {"Map2 ustride", GL_INVALID_VALUE, [](const GLfloat *p) { zvStateMap2f(GL_MAP2_VERTEX_4, 0, 1, 3, 2, 0, 1, 8, 2, p); }},
        {"Map2 vstride", GL_INVALID_VALUE, [](const GLfloat *p) { zvStateMap2f(GL_MAP2_VERTEX_4, 0, 1, 8, 2, 0, 1, 3, 2, p); }},
        {"MapGrid1 un", GL_INVALID_VALUE, [](const GLfloat *) { zvStateMapGrid1f(0, 0, 1); }},
        {"MapGrid2 un", GL_INVALID_VALUE, [](const GLfloat *) { zvStateMapGrid2d(-1, 0, 1, 4, 0, 1); }},
        {"MapGrid2 vn", GL_INVALID_VALUE, [](const GLfloat *) { zvStateMapGrid2f(4, 0, 1, 0, 0, 1); }},
        {"GetMap query", GL_INVALID_ENUM, [](const GLfloat *) { GLfloat v[4]; zvStateGetMapfv(GL_MAP1_VERTEX_3, GL_COEFF + 3, v); }},
        {"GetMap target", GL_INVALID_ENUM, [](const GLfloat *) { GLint v[4]; zvStateGetMapiv(GL_MAP2_VERTEX_4 + 1, GL_ORDER, v); }},
        {"GetMapdv target", GL_INVALID_ENUM, [](const GLfloat *) { GLdouble v[4]; zvStateGetMapdv(0, GL_DOMAIN, v); }},
    };
    zvStateSetCurrent(a);
    // Snapshots of the values and of the dirty bits. A refused call must leave both alone, because
    // a stray bit would make a later diff look at state that never changed.
    const ZVEvaluatorState before = a->evaluator;
    const ZVEvaluatorBits bits = stateBits->evaluator;
    for (const RejectCase &c : cases) {
        c.call(points.data());
        // Reading the error also clears the latch, so the next case starts without one and cannot
        // pass on an old error.
        EXPECT_EQ(c.error, zvStateGetError()) << c.what;
        EXPECT_EQ(0, std::memcmp(&before, &a->evaluator, sizeof before)) << c.what;
        EXPECT_EQ(0, std::memcmp(&bits, &stateBits->evaluator, sizeof bits)) << c.what;
    }
    // The same calls again between Begin and End. Now each must report GL_INVALID_OPERATION,
    // whatever its own argument error was.
    for (const RejectCase &c : cases) {
        if (std::string(c.what).starts_with("Get"))
            continue;
        a->current.insideBeginEnd = GL_TRUE;
        c.call(points.data());
        // The flag has to drop before the error is read: inside Begin/End, zvStateGetError returns
        // 0 and keeps the latch.
        a->current.insideBeginEnd = GL_FALSE;
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError()) << c.what;
    }

    // Only Map1 asks for texture unit 0.
    a->texture.activeUnit = 1;
    zvStateMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 2, points.data());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
    EXPECT_EQ(0, std::memcmp(&before, &a->evaluator, sizeof before));
    zvStateMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 2, 0, 1, 6, 2, points.data());
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    // Index 7 is GL_MAP2_VERTEX_3. The stored order proves that the Map2 call took effect and was
    // not merely silent.
    EXPECT_EQ(2, a->evaluator.eval2D[7].vorder);
}

TEST_F(EvaluatorTest, NewContextAnswersTheDefaults)
{
    zvStateSetCurrent(a);
    // A 1D target and its 2D counterpart start with the same single point, so each query has to
    // return exactly kComps[k] values.
    for (int k = 0; k < 9; k++) {
        std::vector<GLfloat> one = coeffOf(GL_MAP1_COLOR_4 + k, size_t(kComps[k]));
        std::vector<GLfloat> two = coeffOf(GL_MAP2_COLOR_4 + k, size_t(kComps[k]));
        EXPECT_EQ(one, two);
    }
    EXPECT_EQ((std::vector<GLfloat>{0, 0, 1}), coeffOf(GL_MAP2_NORMAL, 3));
    EXPECT_EQ((std::vector<GLfloat>{1, 1, 1, 1}), coeffOf(GL_MAP1_COLOR_4, 4));
    EXPECT_EQ((std::vector<GLfloat>{0, 0, 0, 1}), coeffOf(GL_MAP2_TEXTURE_COORD_4, 4));
    EXPECT_EQ((std::vector<GLfloat>{1}), coeffOf(GL_MAP1_INDEX, 1));
    // Filled with -1, which is no default, so that a query that writes nothing is noticed.
    GLint domain[2] = {-1, -1}, orders[2] = {-1, -1};
    zvStateGetMapiv(GL_MAP1_INDEX, GL_DOMAIN, domain);
    zvStateGetMapiv(GL_MAP2_VERTEX_4, GL_ORDER, orders);
    EXPECT_EQ(0, domain[0]);
    EXPECT_EQ(1, domain[1]);
    EXPECT_EQ(1, orders[0]);
    EXPECT_EQ(1, orders[1]);
    // The default is a plain 0 and not the value a Map1 call would store for the domain 0 to 1; du
    // is filled in when a map is specified.
    EXPECT_EQ(0.0f, a->evaluator.eval1D[0].du);
    EXPECT_EQ(1, a->evaluator.grid2D.vn);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

TEST_F(EvaluatorTest, MapsStoreTheirPointsPerTarget)
{
    zvStateSetCurrent(a);
    // Points read `stride` floats apart, components 0 to comps-1 of each.
    for (int k = 0; k < 9; k++) {
        const GLint comps = kComps[k];
        // Stride 5 exceeds the largest component count, so values between the points must be
        // skipped. With order 3 the points start at indices 0, 5 and 10.
        zvStateMap1f(GL_MAP1_COLOR_4 + k, 2, 4, 5, 3, points.data());
        std::vector<GLfloat> want;
        for (int i = 0; i < 3; i++)
            for (int c = 0; c < comps; c++)
                want.push_back(points[size_t(i * 5 + c)]);
        EXPECT_EQ(want, coeffOf(GL_MAP1_COLOR_4 + k, want.size())) << k;

        // Map2: point (i, j) from i * ustride + j * vstride, kept v fastest.
        zvStateMap2f(GL_MAP2_COLOR_4 + k, 0, 1, 11, 2, -1, 1, 5, 3, points.data());
        want.clear();
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 3; j++)
                for (int c = 0; c < comps; c++)
                    want.push_back(points[size_t(i * 11 + j * 5 + c)]);
        EXPECT_EQ(want, coeffOf(GL_MAP2_COLOR_4 + k, want.size())) << k;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    GLfloat order = 0, domain[4] = {};
    zvStateGetMapfv(GL_MAP1_COLOR_4, GL_ORDER, &order);
    EXPECT_EQ(3.0f, order);
    zvStateGetMapfv(GL_MAP2_VERTEX_4, GL_DOMAIN, domain);
    EXPECT_EQ((std::vector<GLfloat>{0, 1, -1, 1}), std::vector<GLfloat>(domain, domain + 4));
    // The expected du and dv equal one over the length of the domain: 1 / (4 - 2) here, and 1 / (1
    // - (-1)) for v below.
    EXPECT_EQ(0.5f, a->evaluator.eval1D[0].du);
    EXPECT_EQ(0.5f, a->evaluator.eval2D[0].dv);
    EXPECT_TRUE(zvtestAllBut(stateBits->evaluator.eval1D[8], a->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->evaluator.eval2D[3], a->id));

    // The largest orders, and a smaller order after a larger one.
    zvStateMap2f(GL_MAP2_VERTEX_4, 0, 1, 120, 30, 0, 1, 4, 30, points.data());
    EXPECT_EQ(std::vector<GLfloat>(points.begin(), points.begin() + 3600), coeffOf(GL_MAP2_VERTEX_4, 3600));
    // Shrinks the same map to 1 by 2 points, taken from another offset. The query must return the
    // 8 new values; the guard in coeffOf catches an answer still sized for the old map.
    zvStateMap2f(GL_MAP2_VERTEX_4, 0, 1, 4, 1, 0, 1, 4, 2, points.data() + 8);
    EXPECT_EQ(std::vector<GLfloat>(points.begin() + 8, points.begin() + 16), coeffOf(GL_MAP2_VERTEX_4, 8));
}

TEST_F(EvaluatorTest, DoubleFormsAndIntegerQueriesConvert)
{
    zvStateSetCurrent(a);
    const GLdouble pts[] = {1.25, -2.75, 3e20, 0.1, 5, 6};
    // The u2 of 1e20 and the coefficient 3e20 fit a float but not an int, which prepares the
    // clamping checks below.
    zvStateMap1d(GL_MAP1_VERTEX_3, 0.5, 1e20, 3, 2, pts);
    EXPECT_EQ((std::vector<GLfloat>{1.25f, -2.75f, 3e20f, 0.1f, 5, 6}), coeffOf(GL_MAP1_VERTEX_3, 6));
    GLint iv[6] = {};
    zvStateGetMapiv(GL_MAP1_VERTEX_3, GL_COEFF, iv);
    // Integer queries truncate toward zero, so -2.75 gives -2 and 0.1 gives 0. Values beyond the
    // int range clamp, so 3e20 gives INT_MAX.
    EXPECT_EQ((std::vector<GLint>{1, -2, INT_MAX, 0, 5, 6}), std::vector<GLint>(iv, iv + 6));
    zvStateGetMapiv(GL_MAP1_VERTEX_3, GL_DOMAIN, iv);
    EXPECT_EQ(0, iv[0]);
    EXPECT_EQ(INT_MAX, iv[1]);
    GLdouble dv[2] = {};
    zvStateGetMapdv(GL_MAP1_VERTEX_3, GL_DOMAIN, dv);
    EXPECT_EQ(0.5, dv[0]);
    // The domain is stored as float, so the double query returns the float nearest to 1e20, not
    // the double that was passed in.
    EXPECT_EQ(double(1e20f), dv[1]);

    const GLdouble pts2[] = {1, 2, 3, 4};
    // Order 2 in u and 1 in v with 2 components makes 4 values. The vstride has no influence here,
    // since j never leaves 0.
    zvStateMap2d(GL_MAP2_TEXTURE_COORD_2, 0, 2, 2, 2, 1, 3, 2, 1, pts2);
    EXPECT_EQ((std::vector<GLfloat>{1, 2, 3, 4}), coeffOf(GL_MAP2_TEXTURE_COORD_2, 4));
    zvStateMapGrid1d(7, -0.5, 2.5);
    zvStateMapGrid2f(4, 5, 1, 3, 0, 1);  // reversed ranges pass
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(7, a->evaluator.grid1D.un);
    EXPECT_EQ(2.5f, a->evaluator.grid1D.u2);
    EXPECT_EQ(5.0f, a->evaluator.grid2D.u1);
    EXPECT_EQ(3, a->evaluator.grid2D.vn);
    EXPECT_TRUE(zvtestAllBut(stateBits->evaluator.grid2D, a->id));
}

TEST_F(EvaluatorTest, DiffWaitsForTheMapEnable)
{
    zvStateSetCurrent(b);
    zvStateMap1f(GL_MAP1_VERTEX_4, 0, 2, 4, 2, points.data());
    // Here a is the source and b the target. The maps differ, but b has this map disabled, so
    // nothing is sent, a keeps its order of 1 and the bit stays pending for a later diff.
    zvStateDiffContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
    EXPECT_TRUE(zvBitsAny(stateBits->evaluator.eval1D[8], a->bitId));
    EXPECT_EQ(1, a->evaluator.eval1D[8].order);

    b->evaluator.enable1D[8] = GL_TRUE;
    // Writing the field directly bypasses the entry point, so the change has to be marked by hand
    // for the diff to find it.
    zvStateMark(stateBits->evaluator.enable1D[8], stateBits->evaluator.dirty, b);
    zvStateDiffContext(a, b);
    // The pending map follows as soon as the target enables it, and the enable goes out ahead of
    // the map.
    EXPECT_EQ((std::vector<std::string>{"Enable(0xd98)", "Map1f(0xd98,0,2,4,2)"}), callTexts());
    EXPECT_FALSE(zvBitsAny(stateBits->evaluator.eval1D[8], a->bitId));
    EXPECT_FALSE(zvBitsAny(stateBits->evaluator.dirty, a->bitId));
    // The source now holds its own copy of the whole map.
    const ZVEvaluator1D &got = a->evaluator.eval1D[8];
    EXPECT_EQ(2, got.order);
    EXPECT_EQ(0.5f, got.du);
    EXPECT_NE(got.coeff, b->evaluator.eval1D[8].coeff);
    // Order 2 times 4 components gives the 8 floats compared. The pointer check before it rules
    // out that both contexts share one array.
    EXPECT_EQ(0, std::memcmp(got.coeff, b->evaluator.eval1D[8].coeff, 8 * sizeof(GLfloat)));
    rec.clear();
    zvStateDiffContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
}

TEST_F(EvaluatorTest, DiffOfATwoDimensionalMapAndTheGrids)
{
    zvStateSetCurrent(a);
    zvStateMap2f(GL_MAP2_VERTEX_3, 0, 1, 12, 3, 0, 1, 3, 4, points.data());
    zvStateSetCurrent(b);
    // Differs from the map of a in v2 alone, 2 instead of 1. That single difference must be enough
    // to resend the whole map.
    zvStateMap2f(GL_MAP2_VERTEX_3, 0, 1, 12, 3, 0, 2, 3, 4, points.data());
    zvStateMapGrid2f(5, 0, 1, 6, 0, 2);
    zvStateMapGrid1f(9, 1, 0);
    b->evaluator.enable2D[7] = GL_TRUE;
    b->evaluator.autoNormal = GL_TRUE;
    // The group's general enable bit covers autoNormal, while each map enable has its own bit.
    // Both writes above were direct, so both need a mark.
    zvStateMark(stateBits->evaluator.enable, stateBits->evaluator.dirty, b);
    zvStateMark(stateBits->evaluator.enable2D[7], stateBits->evaluator.dirty, b);
    zvStateDiffContext(a, b);
    // Enables come first, then the map, then the grids. The grids go out through the double entry
    // points even though they were set through the float ones.
    EXPECT_EQ((std::vector<std::string>{"Enable(0xd80)", "Enable(0xdb7)", "Map2f(0xdb7,0,1,12,3,0,2,3,4)",
                                        "MapGrid1d(9,1,0)", "MapGrid2d(5,0,1,6,0,2)"}),
              callTexts());
    EXPECT_EQ(2.0f, a->evaluator.eval2D[7].v2);
    EXPECT_EQ(0.5f, a->evaluator.eval2D[7].dv);
    EXPECT_EQ(0, std::memcmp(&a->evaluator.grid2D, &b->evaluator.grid2D, sizeof(ZVEvaluatorGrid2D)));
    rec.clear();
    zvStateDiffContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
}

// The source's control points are replaced at the target's size, larger or
// smaller.
TEST_F(EvaluatorTest, DiffCopiesPointsAtTheTargetsSize)
{
    // The first round grows the source's map from its default, the second shrinks it and the third
    // grows it again. Starting at points + order gives each round different data, so points left
    // from the previous one cannot pass.
    for (int order : {30, 2, 17}) {
        zvStateSetCurrent(b);
        zvStateMap1f(GL_MAP1_COLOR_4, 0, 1, 4, order, points.data() + order);
        // Set without a mark, because this test looks at the points alone; they cross over only
        // when the target has the map enabled.
        b->evaluator.enable1D[0] = GL_TRUE;
        zvStateDiffContext(a, b);
        zvStateSetCurrent(a);
        EXPECT_EQ(std::vector<GLfloat>(points.begin() + order, points.begin() + order + 4 * order),
                  coeffOf(GL_MAP1_COLOR_4, size_t(4 * order)));
    }
}

TEST_F(EvaluatorTest, SwitchSendsMapsAndEnablesAndLeavesFrom)
{
    zvStateSetCurrent(a);
    zvStateMap1f(GL_MAP1_NORMAL, 0, 1, 3, 2, points.data());
    a->evaluator.enable2D[1] = GL_TRUE;  // as the enable entry point sets it
    zvStateMark(stateBits->evaluator.enable2D[1], stateBits->evaluator.dirty, a);
    zvStateSwitchContext(a, b);
    // The values of b are sent, here its default map of order 1 and the disabled GL_MAP2_INDEX.
    // Unlike the diff, the switch sends a map whose enable is off, and it sends the maps before
    // the enables.
    EXPECT_EQ((std::vector<std::string>{"Map1f(0xd92,0,1,3,1)", "Disable(0xdb1)"}), callTexts());
    // A switch leaves the source's values as they were, whereas a diff overwrites them with the
    // target's.
    EXPECT_EQ(2, a->evaluator.eval1D[2].order);
    EXPECT_TRUE(a->evaluator.enable2D[1]);
    EXPECT_TRUE(zvtestAllBut(stateBits->evaluator.eval1D[2], b->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->evaluator.enable2D[1], b->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->evaluator.dirty, b->id));

    rec.clear();
    zvStateSwitchContext(b, a);
    EXPECT_EQ((std::vector<std::string>{"Map1f(0xd92,0,1,3,2)", "Enable(0xdb1)"}), callTexts());
    rec.clear();
    // The values of a and b still differ, but the first switch back cleared the bits of a. The
    // bits decide what is sent, so this repeat is silent.
    zvStateSwitchContext(b, a);
    EXPECT_TRUE(rec.texts().empty());
}
