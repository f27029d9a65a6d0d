// The transform group: matrix modes and stacks, the matrix operations, clip
// planes, and the calls its diff and switch send.
#include "bit_checks.h"
#include "copy_list.h"
#include "log_capture.h"
#include "recording_table.h"
#include "scoped_env.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using zvtest::Recorder;

namespace {

using Calls = std::vector<std::string>;

class TransformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvStateInit();
        table = Recorder::table();
        zvStateDiffAPI(&table);
        a = zvStateCreateContext(nullptr, 0, nullptr);
        b = zvStateCreateContext(nullptr, 0, nullptr);
        for (ZVContext *c : {a, b})
            zvStateDiffContext(c, c);
        zvStateSetCurrent(a);
        rec.clear();
        log.clear();
    }
    void TearDown() override
    {
        zvStateDestroy();
        zvtestFreeCopies(&table);
    }

    void expectError(GLenum err, const std::string &text)
    {
        EXPECT_EQ(err, zvStateGetError()) << text;
        EXPECT_TRUE(log.warned(text)) << "no error text: " << text;
        log.clear();
    }

    // The names of the calls sent, without their arguments.
    Calls names() const
    {
        Calls out;
        for (const zvtest::RecordedCall &c : rec.calls())
            out.push_back(c.name);
        return out;
    }

    static std::vector<GLfloat> elements(const ZVmatrix *m)
    {
        std::vector<GLfloat> e(16);
        std::memcpy(e.data(), m, sizeof(ZVmatrix));
        return e;
    }
    // The elements as the recording table logs the values of a call.
    static std::vector<double> logged(const ZVmatrix *m)
    {
        std::vector<GLfloat> e = elements(m);
        return std::vector<double>(e.begin(), e.end());
    }
    static ZVmatrix translation(GLfloat x, GLfloat y, GLfloat z)
    {
        ZVmatrix m;
        zvMatrixInit(&m);
        zvMatrixTranslate(&m, x, y, z);
        return m;
    }

    // Gives the current context a stack of `depth` + 1 distinct matrices,
    // identity at the bottom.
    static void buildStack(GLuint depth, GLfloat seed)
    {
        zvStateLoadIdentity();
        for (GLuint i = 1; i <= depth; i++) {
            zvStatePushMatrix();
            zvStateTranslatef(0, seed + GLfloat(i), 0);
        }
    }

    // Selects texture unit u of the current context as the texture group
    // does when the active unit changes.
    static void activeUnit(GLuint u)
    {
        ZVContext *c = GetCurrentContext();
        c->texture.activeUnit = u;
        zvStateTransformSelectCurrentStack(c);
    }

    ScopedEnv debugEnv{"ZV_DEBUG", "1"};
    ZVLogCapture log;
    Recorder rec;
    ZVDispatchTable table{};
    ZVContext *a = nullptr;
    ZVContext *b = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Initial state, modes and stacks.

TEST_F(TransformTest, FreshContextAndItsFirstCall)
{
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    const ZVTransformState *t = &c->transform;
    EXPECT_EQ(GLenum(GL_MODELVIEW), t->matrixMode);
    EXPECT_EQ(&t->modelViewStack, t->currentStack);
    ZVmatrix identity;
    zvMatrixInit(&identity);
    const ZVMatrixStack *stacks[] = {&t->modelViewStack, &t->projectionStack, &t->colorStack, &t->textureStack[0],
                                     &t->textureStack[7], &t->programStack[0], &t->programStack[7]};
    for (const ZVMatrixStack *s : stacks) {
        EXPECT_EQ(0u, s->depth);
        EXPECT_EQ(s->stack, s->top);
        EXPECT_TRUE(zvMatrixIsEqual(&identity, s->top));
    }
    EXPECT_EQ(32u, t->modelViewStack.maxDepth);
    EXPECT_EQ(32u, t->projectionStack.maxDepth);
    EXPECT_EQ(2u, t->colorStack.maxDepth);
    EXPECT_EQ(10u, t->textureStack[3].maxDepth);
    EXPECT_EQ(4u, t->programStack[3].maxDepth);
    ZVTransformBits *tb = &stateBits->transform;
    for (uint32_t *m : {tb->dirty, tb->matrixMode, tb->modelviewMatrix, tb->projectionMatrix, tb->colorMatrix,
                        tb->textureMatrix, tb->programMatrix, tb->clipPlane, tb->enable})
        EXPECT_TRUE(zvBitsTest(m, c->id));

    zvStateSetCurrent(c);
    zvStateTranslatef(1, 0, 0);
    EXPECT_TRUE(zvtestAllBut(tb->modelviewMatrix, c->id));
    EXPECT_TRUE(zvtestAllBut(tb->dirty, c->id));
    EXPECT_TRUE(zvBitsTest(tb->projectionMatrix, c->id));
}

TEST_F(TransformTest, MatrixModesAndTheirExtensions)
{
    ZVTransformState *t = &a->transform;
    zvStateMatrixMode(GL_MATRIX3_ARB);
    ZVMatrixStack *arb = t->currentStack;
    zvStateMatrixMode(GL_MATRIX3_NV);
    EXPECT_EQ(&t->programStack[3], arb);
    EXPECT_EQ(arb, t->currentStack);
    EXPECT_EQ(GLenum(GL_MATRIX3_NV), t->matrixMode);
    EXPECT_EQ(stateBits->transform.programMatrix, stateBits->transform.currentMatrix);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    struct Refused {
        GLenum mode;
        GLboolean ZVExtensionState::*without;
    } refused[] = {
        {GL_MATRIX3_ARB, &ZVExtensionState::ARB_vertex_program},
        {GL_MATRIX0_NV, &ZVExtensionState::NV_vertex_program},
        {GL_COLOR, nullptr},  // no imaging subset by default
        {GL_MODELVIEW + 3, nullptr},
        {GL_MATRIX7_ARB + 1, nullptr},
        {GL_MATRIX0_NV - 1, nullptr},
        {0, nullptr},
    };
    zvStateMatrixMode(GL_PROJECTION);
    for (const Refused &r : refused) {
        ZVExtensionState saved = a->extensions;
        if (r.without)
            a->extensions.*(r.without) = GL_FALSE;
        ZVTransformBits bits = stateBits->transform;
        zvStateMatrixMode(r.mode);
        expectError(GL_INVALID_ENUM, "Invalid matrix mode: " + std::to_string(r.mode));
        EXPECT_EQ(GLenum(GL_PROJECTION), t->matrixMode);
        EXPECT_EQ(&t->projectionStack, t->currentStack);
        EXPECT_EQ(0, std::memcmp(&bits, &stateBits->transform, sizeof bits)) << r.mode;
        a->extensions = saved;
    }

    a->extensions.ARB_imaging = GL_TRUE;
    zvStateMatrixMode(GL_COLOR);
    EXPECT_EQ(&t->colorStack, t->currentStack);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

// GL_TEXTURE follows the active texture unit; a unit beyond the texture
// stacks selects nothing.
TEST_F(TransformTest, TextureModeFollowsTheActiveUnit)
{
    ZVTransformState *t = &a->transform;
    a->texture.activeUnit = 2;
    zvStateMatrixMode(GL_TEXTURE);
    EXPECT_EQ(&t->textureStack[2], t->currentStack);
    activeUnit(5);
    EXPECT_EQ(&t->textureStack[5], t->currentStack);
    zvStateTranslatef(1, 2, 3);
    EXPECT_EQ(1.0f, elements(t->textureStack[5].top)[12]);
    EXPECT_TRUE(zvtestAllBut(stateBits->transform.textureMatrix, a->id));

    for (GLuint bad : {8u, 100u}) {
        a->texture.activeUnit = bad;
        EXPECT_FALSE(zvStateTransformSelectCurrentStack(a));
        EXPECT_EQ(&t->textureStack[5], t->currentStack);
        zvStateMatrixMode(GL_TEXTURE);
        expectError(GL_INVALID_OPERATION, "has no texture matrix stack");
    }
    // A context with fewer units has fewer stacks.
    a->texture.activeUnit = 0;
    a->limits.maxTextureUnits = 4;
    zvStateMatrixMode(GL_MODELVIEW);
    a->texture.activeUnit = 5;
    zvStateMatrixMode(GL_TEXTURE);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
    EXPECT_EQ(&t->modelViewStack, t->currentStack);
    a->limits.maxTextureUnits = 8;
}

// A unit limit changed after creation (a hardware query may do it): units
// without a stack select nothing, and destruction frees every stack made.
TEST_F(TransformTest, UnitLimitChangedAfterCreation)
{
    zvStateTransformDestroy(a);
    a->limits.maxTextureUnits = 4;
    zvStateTransformInit(a);
    a->limits.maxTextureUnits = 8;
    a->texture.activeUnit = 6;
    zvStateMatrixMode(GL_TEXTURE);
    expectError(GL_INVALID_OPERATION, "texture unit 6 has no texture matrix stack");
    zvStatePushMatrix();
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(1u, a->transform.modelViewStack.depth);
    // Stacks both contexts lack are left out of the diff.
    zvStateSwitchContext(a, b);
    zvStateSwitchContext(b, a);
    // Fewer units than stacks: destruction still frees them all.
    b->limits.maxTextureUnits = 1;
}

TEST_F(TransformTest, StackDepthsPerMode)
{
    a->extensions.ARB_imaging = GL_TRUE;
    const struct {
        GLenum mode;
        GLuint capacity;
    } stacks[] = {{GL_MODELVIEW, 32}, {GL_PROJECTION, 32}, {GL_COLOR, 2},
                  {GL_TEXTURE, 10},   {GL_MATRIX2_ARB, 4}, {GL_MATRIX5_NV, 4}};
    ZVTransformState *t = &a->transform;
    for (const auto &s : stacks) {
        zvStateMatrixMode(s.mode);
        ZVMatrixStack *stack = t->currentStack;
        zvStateTranslatef(3, 0, 0);
        for (GLuint i = 1; i < s.capacity; i++)
            zvStatePushMatrix();
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError()) << s.mode;
        EXPECT_EQ(s.capacity - 1, stack->depth);
        EXPECT_EQ(3.0f, elements(stack->top)[12]);  // pushes copy the top

        ZVTransformBits bits = stateBits->transform;
        zvStatePushMatrix();
        expectError(GL_STACK_OVERFLOW, "PushMatrix pass the end of allocated stack");
        EXPECT_EQ(s.capacity - 1, stack->depth);
        EXPECT_EQ(0, std::memcmp(&bits, &stateBits->transform, sizeof bits));

        for (GLuint i = 1; i < s.capacity; i++)
            zvStatePopMatrix();
        EXPECT_EQ(0u, stack->depth);
        EXPECT_EQ(stack->stack, stack->top);
        t->cachedTransformValid = GL_TRUE;
        zvStatePopMatrix();
        expectError(GL_STACK_UNDERFLOW, "PopMatrix of empty stack.");
        EXPECT_TRUE(t->cachedTransformValid);
        EXPECT_EQ(0u, stack->depth);
    }
    // Each mode kept its own stack.
    EXPECT_EQ(3.0f, elements(t->modelViewStack.top)[12]);
    EXPECT_EQ(3.0f, elements(t->programStack[5].top)[12]);
}

// Every setter between Begin and End: its message, nothing changed, the
// pending flush kept for later.
TEST_F(TransformTest, BeginEndRefusesEverySetter)
{
    static const GLfloat f16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1};
    static const GLdouble d16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1};
    static const GLdouble plane[4] = {1, 0, 0, 0};
    static const ZVmatrix m = translation(1, 1, 1);
    const struct {
        const char *text;
        std::function<void()> call;
    } setters[] = {
        {"MatrixMode called in begin/end", [] { zvStateMatrixMode(GL_PROJECTION); }},
        {"LoadIdentity called in begin/end", [] { zvStateLoadIdentity(); }},
        {"PushMatrix called in begin/end", [] { zvStatePushMatrix(); }},
        {"PopMatrix called in begin/end", [] { zvStatePopMatrix(); }},
        {"LoadMatrix called in begin/end", [] { zvStateLoadMatrix(&m); }},
        {"LoadMatrixf called in begin/end", [] { zvStateLoadMatrixf(f16); }},
        {"LoadMatrixd called in begin/end", [] { zvStateLoadMatrixd(d16); }},
        {"LoadMatrixf called in begin/end", [] { zvStateLoadTransposeMatrixfARB(f16); }},
        {"LoadMatrixd called in begin/end", [] { zvStateLoadTransposeMatrixdARB(d16); }},
        {"MultMatrixf called in begin/end", [] { zvStateMultMatrixf(f16); }},
        {"MultMatrixd called in begin/end", [] { zvStateMultMatrixd(d16); }},
        {"MultMatrixf called in begin/end", [] { zvStateMultTransposeMatrixfARB(f16); }},
        {"MultMatrixd called in begin/end", [] { zvStateMultTransposeMatrixdARB(d16); }},
        {"Translatef called in begin/end", [] { zvStateTranslatef(1, 2, 3); }},
        {"Translated called in begin/end", [] { zvStateTranslated(1, 2, 3); }},
        {"Rotatef called in begin/end", [] { zvStateRotatef(30, 0, 0, 1); }},
        {"Rotated called in begin/end", [] { zvStateRotated(30, 0, 0, 1); }},
        {"Scalef called in begin/end", [] { zvStateScalef(2, 2, 2); }},
        {"Scaled called in begin/end", [] { zvStateScaled(2, 2, 2); }},
        {"Frustum called in begin/end", [] { zvStateFrustum(-1, 1, -1, 1, 1, 10); }},
        {"Ortho called in begin/end", [] { zvStateOrtho(-1, 1, -1, 1, 1, 10); }},
        {"ClipPlane called in begin/end", [] { zvStateClipPlane(GL_CLIP_PLANE0, plane); }},
        {"glGetClipPlane called in begin/end", [] {
             GLdouble out[4];
             zvStateGetClipPlane(GL_CLIP_PLANE0, out);
         }},
    };
    zvStatePushMatrix();  // so that a pop would succeed
    ZVTransformState before = a->transform;
    ZVmatrix top = *a->transform.modelViewStack.top;
    ZVTransformBits bits = stateBits->transform;
    auto flush = [](void *) { ADD_FAILURE() << "flush ran inside Begin/End"; };
    zvStateFlushFunc(flush);
    for (const auto &s : setters) {
        a->current.insideBeginEnd = GL_TRUE;
        s.call();
        a->current.insideBeginEnd = GL_FALSE;  // GetError is refused inside, too
        expectError(GL_INVALID_OPERATION, s.text);
        EXPECT_EQ(0, std::memcmp(&before, &a->transform, sizeof before)) << s.text;
        EXPECT_TRUE(zvMatrixIsEqual(&top, a->transform.modelViewStack.top)) << s.text;
        EXPECT_EQ(0, std::memcmp(&bits, &stateBits->transform, sizeof bits)) << s.text;
    }
    a->current.insideBeginEnd = GL_FALSE;
    a->flushFunc = nullptr;
}

TEST_F(TransformTest, SettersRunAPendingFlushFirst)
{
    static int flushes;
    flushes = 0;
    zvStateFlushFunc([](void *) { flushes++; });
    zvStatePopMatrix();  // rejected after the flush
    EXPECT_EQ(1, flushes);
    EXPECT_EQ(GLenum(GL_STACK_UNDERFLOW), zvStateGetError());
    zvStateFlushFunc([](void *) { flushes++; });
    zvStateTranslatef(1, 0, 0);
    zvStateTranslatef(1, 0, 0);
    EXPECT_EQ(2, flushes);
}

// ---------------------------------------------------------------------------
// Matrix operations against matrices worked out by hand.

TEST_F(TransformTest, MatrixOperations)
{
    const ZVTransformState *t = &a->transform;
    using E = std::vector<GLfloat>;
    auto expectTop = [&](const E &want, const char *what) {
        E got = elements(t->currentStack->top);
        for (int i = 0; i < 16; i++)
            EXPECT_NEAR(want[i], got[i], 1e-6) << what << " element " << i;
    };

    zvStateTranslatef(1, 2, 3);
    zvStateScalef(2, 3, 4);
    expectTop({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}, "translate then scale");

    zvStateLoadIdentity();
    zvStateRotatef(90, 0, 0, 2);  // the axis is normalised
    expectTop({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "rotate 90 about z");

    // A x B, not B x A: rows (1 2; 0 1) times rows (1 0; 3 1) is (7 2; 3 1).
    const GLfloat rowsA[16] = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const GLfloat rowsB[16] = {1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    zvStateLoadTransposeMatrixfARB(rowsA);
    expectTop({1, 0, 0, 0, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "load transpose");
    zvStateMultTransposeMatrixfARB(rowsB);
    expectTop({7, 3, 0, 0, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "mult transpose");
    const GLdouble rowsBd[16] = {1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    zvStateLoadTransposeMatrixdARB(rowsBd);
    const GLdouble colsA[16] = {1, 0, 0, 0, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    zvStateMultMatrixd(colsA);
    expectTop({1, 3, 0, 0, 2, 7, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "B x A");

    zvStateLoadIdentity();
    zvStateOrtho(0, 2, 0, 4, -1, 1);
    expectTop({1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}, "ortho");
    zvStateLoadIdentity();
    zvStateFrustum(-1, 1, -1, 1, 1, 3);
    expectTop({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}, "frustum");

    // Doubles are rounded to single precision first.
    const GLdouble tenths[16] = {0.1, 0, 0, 0, 0, 0.2, 0, 0, 0, 0, 0.3, 0, 0.4, 0.5, 0.6, 1};
    zvStateLoadMatrixd(tenths);
    EXPECT_EQ(GLfloat(0.1), elements(t->currentStack->top)[0]);
    zvStateLoadIdentity();
    zvStateTranslated(0.1, 1e-50, 3);
    E got = elements(t->currentStack->top);
    EXPECT_EQ(GLfloat(0.1), got[12]);
    EXPECT_EQ(0.0f, got[13]);
    zvStateScaled(2, 2, 2);
    zvStateRotated(180, 1, 0, 0);
    expectTop({2, 0, 0, 0, 0, -2, 0, 0, 0, 0, -2, 0, GLfloat(0.1), 0, 3, 1}, "translated, scaled, rotated");

    // Null pointers do nothing and record nothing.
    ZVmatrix before = *t->currentStack->top;
    ZVTransformBits bits = stateBits->transform;
    zvStateLoadMatrix(nullptr);
    zvStateLoadMatrixf(nullptr);
    zvStateLoadMatrixd(nullptr);
    zvStateMultMatrixf(nullptr);
    zvStateMultMatrixd(nullptr);
    zvStateLoadTransposeMatrixfARB(nullptr);
    zvStateLoadTransposeMatrixdARB(nullptr);
    zvStateMultTransposeMatrixfARB(nullptr);
    zvStateMultTransposeMatrixdARB(nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_TRUE(zvMatrixIsEqual(&before, t->currentStack->top));
    EXPECT_EQ(0, std::memcmp(&bits, &stateBits->transform, sizeof bits));
}

// A viewing volume without extent, or a frustum whose near or far plane is
// not in front of the eye, is refused and leaves the matrix and the bits.
TEST_F(TransformTest, DegenerateVolumesAreRefused)
{
    zvStateLoadIdentity();
    zvStateTranslatef(1, 2, 3);
    ZVTransformState *t = &a->transform;
    const ZVmatrix before = *t->currentStack->top;
    const ZVTransformBits bits = stateBits->transform;
    const struct {
        bool frustum;
        GLdouble l, r, b, top, n, f;
    } cases[] = {
        {true, 1, 1, -1, 1, 1, 3},   {true, -1, 1, 2, 2, 1, 3},  {true, -1, 1, -1, 1, 2, 2},
        {true, -1, 1, -1, 1, 0, 3},  {true, -1, 1, -1, 1, -1, 3}, {true, -1, 1, -1, 1, 1, -3},
        {false, 1, 1, -1, 1, -1, 1}, {false, -1, 1, 3, 3, -1, 1}, {false, -1, 1, -1, 1, 4, 4},
    };
    for (const auto &c : cases) {
        if (c.frustum)
            zvStateFrustum(c.l, c.r, c.b, c.top, c.n, c.f);
        else
            zvStateOrtho(c.l, c.r, c.b, c.top, c.n, c.f);
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), zvStateGetError()) << c.frustum << " " << c.l << " " << c.n;
    }
    EXPECT_TRUE(zvMatrixIsEqual(&before, t->currentStack->top));
    EXPECT_EQ(0, std::memcmp(&bits, &stateBits->transform, sizeof bits));
    // An ortho volume may lie behind the eye.
    zvStateOrtho(-1, 1, -1, 1, -5, -1);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

// A matrix call marks the stack of the context's own mode and drops the
// cached transform (a push keeps it), whatever mode another context left
// in the shared bit record.
TEST_F(TransformTest, MarksTheMatrixOfItsOwnMode)
{
    ZVTransformState *t = &a->transform;
    ZVTransformBits *tb = &stateBits->transform;
    zvStateMatrixMode(GL_PROJECTION);
    zvStateCreateContext(nullptr, 0, nullptr);  // a new context's init points currentMatrix at modelview
    zvBitsDirty(tb->modelviewMatrix, a->bitId);
    zvBitsDirty(tb->projectionMatrix, a->bitId);

    zvStateTransformUpdateTransform(t);
    zvStatePushMatrix();
    EXPECT_TRUE(t->cachedTransformValid);
    zvStateOrtho(-2, 2, -2, 2, -2, 2);
    EXPECT_FALSE(t->cachedTransformValid);
    EXPECT_TRUE(zvtestAllBut(tb->projectionMatrix, a->id));
    EXPECT_FALSE(zvBitsAny(tb->modelviewMatrix, b->bitId));

    // The cached transform is projection x modelview.
    zvStateMatrixMode(GL_MODELVIEW);
    zvStateTranslatef(1, 0, 0);
    GLfloat p[4] = {1, 1, 1, 1};
    zvStateTransformXformPoint(t, p);
    EXPECT_TRUE(t->cachedTransformValid);
    EXPECT_FLOAT_EQ(1.0f, p[0]);
    EXPECT_FLOAT_EQ(0.5f, p[1]);
    EXPECT_FLOAT_EQ(-0.5f, p[2]);
    EXPECT_FLOAT_EQ(1.0f, p[3]);
}

// ---------------------------------------------------------------------------
// Clip planes.

TEST_F(TransformTest, ClipPlanesAreStoredInEyeSpace)
{
    zvStateTranslatef(0, 0, 5);
    zvStateMatrixMode(GL_PROJECTION);  // the modelview matrix applies whatever the mode
    zvStateScalef(9, 9, 9);
    const GLdouble z0[4] = {0, 0, 1, 0};
    zvStateClipPlane(GL_CLIP_PLANE0 + 7, z0);
    EXPECT_TRUE(zvtestAllBut(stateBits->transform.clipPlane, a->id));
    GLdouble out[4] = {};
    zvStateGetClipPlane(GL_CLIP_PLANE0 + 7, out);
    EXPECT_EQ((std::vector<GLdouble>{0, 0, 1, -5}), std::vector<GLdouble>(out, out + 4));
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    ZVTransformBits bits = stateBits->transform;
    for (GLenum bad : {GLenum(GL_CLIP_PLANE0 + 8), GLenum(GL_CLIP_PLANE0 - 1), GLenum(0)}) {
        zvStateClipPlane(bad, z0);
        expectError(GL_INVALID_ENUM, "ClipPlane called with bad enumerant: " + std::to_string(bad));
        zvStateGetClipPlane(bad, out);
        expectError(GL_INVALID_ENUM, "GetClipPlane called with bad enumerant: " + std::to_string(bad));
    }
    // The limit and the record's eight entries both bound the index.
    a->limits.maxClipPlanes = 4;
    zvStateClipPlane(GL_CLIP_PLANE0 + 4, z0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError());
    a->limits.maxClipPlanes = 64;
    zvStateClipPlane(GL_CLIP_PLANE0 + 8, z0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError());
    zvStateGetClipPlane(GL_CLIP_PLANE0 + 8, out);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError());
    EXPECT_EQ(0, std::memcmp(&bits, &stateBits->transform, sizeof bits));
    EXPECT_EQ(-5.0, a->transform.clipPlane[7][3]);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(0.0, a->transform.clipPlane[i][3]);
}

// ---------------------------------------------------------------------------
// Diff and switch.

TEST_F(TransformTest, DiffFromDepthThreeToOnePopsTwiceAndLoadsOnce)
{
    buildStack(3, 1);
    zvStateSetCurrent(b);
    buildStack(1, 10);
    zvStateDiffContext(a, b);
    EXPECT_EQ((Calls{"PopMatrix", "PopMatrix", "LoadMatrixf"}), names());
    EXPECT_EQ(logged(&b->transform.modelViewStack.stack[1]), rec.calls()[2].values);
    EXPECT_EQ(1u, a->transform.modelViewStack.depth);
    EXPECT_EQ(a->transform.modelViewStack.stack + 1, a->transform.modelViewStack.top);
    EXPECT_TRUE(zvMatrixIsEqual(&b->transform.modelViewStack.stack[1], a->transform.modelViewStack.top));
    EXPECT_FALSE(zvBitsAny(stateBits->transform.modelviewMatrix, a->bitId));
    EXPECT_FALSE(zvBitsAny(stateBits->transform.dirty, a->bitId));

    rec.clear();
    zvStateDiffContext(a, b);
    EXPECT_TRUE(names().empty());
}

TEST_F(TransformTest, DiffFromDepthOneToThreeLoadsAndPushes)
{
    buildStack(1, 1);
    zvStateSetCurrent(b);
    buildStack(3, 10);
    zvStateDiffContext(a, b);
    EXPECT_EQ((Calls{"LoadMatrixf", "PushMatrix", "LoadMatrixf", "PushMatrix", "LoadMatrixf"}), names());
    for (GLuint i = 0; i <= 3; i++)
        EXPECT_TRUE(zvMatrixIsEqual(&b->transform.modelViewStack.stack[i], &a->transform.modelViewStack.stack[i]));
    EXPECT_EQ(3u, a->transform.modelViewStack.depth);
}

// A lower level that differs is sent too: the target may pop down to it.
TEST_F(TransformTest, DifferentLowerLevelsAreSent)
{
    zvStateTranslatef(1, 0, 0);
    zvStatePushMatrix();
    zvStateSetCurrent(b);
    zvStateTranslatef(2, 0, 0);
    zvStatePushMatrix();
    zvStateTranslatef(0, 1, 0);
    zvStateDiffContext(a, b);
    EXPECT_EQ((Calls{"PopMatrix", "LoadMatrixf", "PushMatrix", "LoadMatrixf"}), names());
    for (GLuint i = 0; i <= 1; i++)
        EXPECT_TRUE(zvMatrixIsEqual(&b->transform.modelViewStack.stack[i], &a->transform.modelViewStack.stack[i]));

    // A switch to a fresh context pops down to its one identity.
    rec.clear();
    zvBitsFill(stateBits->transform.modelviewMatrix);
    zvBitsFill(stateBits->transform.dirty);
    ZVContext *mirror = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSwitchContext(b, mirror);
    // A fresh context also marks its polygon stipple, which goes out whenever
    // marked, and its texture group, whose switch ends on the context's unit
    // and matrix mode; of the rest only the stack differs.
    Calls sent = names();
    for (const char *always : {"PolygonStipple", "ActiveTextureARB", "MatrixMode"})
        std::erase(sent, std::string(always));
    EXPECT_EQ((Calls{"PopMatrix", "LoadIdentity"}), sent);
}

// Levels the real GL already holds are not loaded: the lower depth when
// equal, and a pushed copy that was not changed.
TEST_F(TransformTest, LevelsAlreadyHeldAreNotLoaded)
{
    zvStateSetCurrent(b);
    zvStatePushMatrix();
    zvStatePushMatrix();
    zvStateTranslatef(1, 1, 1);
    zvStateDiffContext(a, b);
    EXPECT_EQ((Calls{"PushMatrix", "PushMatrix", "LoadMatrixf"}), names());

    // Identity is sent as LoadIdentity, also with negative zeros.
    rec.clear();
    const GLfloat negativeZeros[16] = {1, -0.0f, -0.0f, -0.0f, -0.0f, 1, -0.0f, -0.0f,
                                       -0.0f, -0.0f, 1, -0.0f, -0.0f, -0.0f, -0.0f, 1};
    zvStateLoadMatrixf(negativeZeros);
    zvStateDiffContext(a, b);
    EXPECT_EQ((Calls{"LoadIdentity"}), names());
    // A NaN is never held: it is sent each time the member is visited.
    rec.clear();
    GLfloat withNaN[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    withNaN[12] = NAN;
    zvStateLoadMatrixf(withNaN);
    zvStateDiffContext(a, b);
    zvBitsFill(stateBits->transform.modelviewMatrix);
    zvBitsFill(stateBits->transform.dirty);
    zvStateDiffContext(a, b);
    EXPECT_EQ((Calls{"LoadMatrixf", "LoadMatrixf"}), names());
}

// The modes are selected as needed and the target's mode restored.
TEST_F(TransformTest, DiffSelectsModesOnlyWhenTheyChange)
{
    zvStateSetCurrent(b);
    zvStateMatrixMode(GL_PROJECTION);
    zvStateOrtho(-1, 1, -1, 1, -1, 1);
    zvStateMatrixMode(GL_MODELVIEW);
    zvStateTranslatef(1, 0, 0);
    zvStateDiffContext(a, b);
    EXPECT_EQ((Calls{"LoadMatrixf", "MatrixMode(0x1701)", "LoadMatrixf", "MatrixMode(0x1700)"}),
              (Calls{rec.calls()[0].name, rec.texts()[1], rec.calls()[2].name, rec.texts()[3]}));
    EXPECT_EQ(GLenum(GL_MODELVIEW), a->transform.matrixMode);

    rec.clear();
    zvStateMatrixMode(GL_PROJECTION);
    zvStateDiffContext(a, b);
    EXPECT_EQ((Calls{"MatrixMode(0x1701)"}), rec.texts());
    EXPECT_EQ(GLenum(GL_PROJECTION), a->transform.matrixMode);
    EXPECT_EQ(&a->transform.projectionStack, a->transform.currentStack);
}

TEST_F(TransformTest, TextureStacksPerUnit)
{
    zvStateSetCurrent(b);
    zvStateMatrixMode(GL_TEXTURE);
    activeUnit(0);
    zvStateScalef(2, 2, 2);
    activeUnit(2);
    zvStatePushMatrix();
    zvStateScalef(3, 3, 3);
    activeUnit(3);  // the target's unit; its stack is as a's
    a->texture.activeUnit = 1;

    zvStateDiffContext(a, b);
    EXPECT_EQ((Calls{"MatrixMode(0x1702)", "ActiveTextureARB(0x84c0)", "LoadMatrixf", "ActiveTextureARB(0x84c2)",
                     "PushMatrix", "LoadMatrixf", "ActiveTextureARB(0x84c3)"}),
              (Calls{rec.texts()[0], rec.texts()[1], rec.calls()[2].name, rec.texts()[3], rec.calls()[4].name,
                     rec.calls()[5].name, rec.texts()[6]}));
    EXPECT_EQ(7u, rec.calls().size());
    // The from-context's active unit is the one the real GL holds now.
    EXPECT_EQ(3u, a->texture.activeUnit);
    EXPECT_EQ(GLenum(GL_TEXTURE), a->transform.matrixMode);
    EXPECT_EQ(&a->transform.textureStack[3], a->transform.currentStack);
    EXPECT_EQ(1u, a->transform.textureStack[2].depth);

    // Without a texture stack to send, the unit is left to the texture group.
    rec.clear();
    zvStateMatrixMode(GL_MODELVIEW);
    activeUnit(5);
    zvStateDiffContext(a, b);
    EXPECT_EQ((Calls{"MatrixMode(0x1700)"}), rec.texts());
    EXPECT_EQ(3u, a->texture.activeUnit);
}

// The colour stack goes out only when the target has the imaging subset.
TEST_F(TransformTest, ColorStackNeedsImaging)
{
    b->extensions.ARB_imaging = GL_TRUE;
    zvStateSetCurrent(b);
    zvStateMatrixMode(GL_COLOR);
    zvStatePushMatrix();
    zvStateMatrixMode(GL_MODELVIEW);
    b->extensions.ARB_imaging = GL_FALSE;
    zvStateDiffContext(a, b);
    EXPECT_TRUE(names().empty());
    EXPECT_FALSE(zvBitsAny(stateBits->transform.colorMatrix, a->bitId));
    EXPECT_EQ(0u, a->transform.colorStack.depth);

    b->extensions.ARB_imaging = GL_TRUE;
    zvBitsFill(stateBits->transform.colorMatrix);
    zvBitsFill(stateBits->transform.dirty);
    zvStateSwitchContext(a, b);
    EXPECT_EQ((Calls{"MatrixMode(0x1800)", "PushMatrix()", "MatrixMode(0x1700)"}), rec.texts());
}

// The program matrices go out under the matrix modes of the target's
// vertex-program extension, each stack only where it differs; without the
// extensions no program matrix exists to send.
TEST_F(TransformTest, ProgramStacksUnderTheTargetsModes)
{
    zvStateSetCurrent(b);
    zvStateMatrixMode(GL_MATRIX2_ARB);
    zvStatePushMatrix();
    zvStateTranslatef(1, 2, 3);
    zvStateMatrixMode(GL_MODELVIEW);
    const std::vector<double> moved = logged(b->transform.programStack[2].top);

    // To a, whose stack is the identity alone: one pop.
    zvStateSwitchContext(b, a);
    EXPECT_EQ((Calls{"MatrixMode(0x88c2)", "PopMatrix()", "MatrixMode(0x1700)"}), rec.texts());

    // Back to b: a push and b's matrix.
    rec.clear();
    zvStateSwitchContext(a, b);
    ASSERT_EQ((Calls{"MatrixMode", "PushMatrix", "LoadMatrixf", "MatrixMode"}), names());
    EXPECT_EQ("MatrixMode(0x88c2)", rec.texts()[0]);
    EXPECT_EQ(moved, rec.calls()[2].values);
    EXPECT_EQ("MatrixMode(0x1700)", rec.texts()[3]);

    // The same stacks under the other extension's enums; with neither no
    // program matrix exists to send.
    b->extensions.ARB_vertex_program = GL_FALSE;
    zvBitsFill(stateBits->transform.programMatrix);
    zvBitsFill(stateBits->transform.dirty);
    rec.clear();
    zvStateSwitchContext(a, b);
    ASSERT_FALSE(rec.calls().empty());
    EXPECT_EQ("MatrixMode(0x8632)", rec.texts()[0]);
    b->extensions.NV_vertex_program = GL_FALSE;
    zvBitsFill(stateBits->transform.programMatrix);
    zvBitsFill(stateBits->transform.dirty);
    rec.clear();
    zvStateSwitchContext(a, b);
    EXPECT_TRUE(names().empty());

    // The diff takes what it sent: a second diff sends nothing.
    b->extensions.ARB_vertex_program = GL_TRUE;
    zvStateDiffContext(a, b);
    EXPECT_EQ(1u, a->transform.programStack[2].depth);
    rec.clear();
    zvStateDiffContext(a, b);
    EXPECT_TRUE(names().empty());
}

// Planes go out under an identity modelview; a full modelview stack gets no
// push.
TEST_F(TransformTest, ClipPlaneBracket)
{
    zvStateTranslatef(0, 0, 1);  // the real GL's modelview, which the planes must not meet
    zvStateMatrixMode(GL_PROJECTION);
    zvStateSetCurrent(b);
    zvStateMatrixMode(GL_PROJECTION);
    const GLdouble eq[4] = {1, 2, 3, 4};
    zvStateClipPlane(GL_CLIP_PLANE0 + 2, eq);
    b->transform.modelViewStack.stack[0] = a->transform.modelViewStack.stack[0];

    zvStateDiffContext(a, b);
    EXPECT_EQ((Calls{"MatrixMode(0x1700)", "PushMatrix()", "LoadIdentity()", "ClipPlane(0x3002,1,2,3,4)",
                     "PopMatrix()", "MatrixMode(0x1701)"}),
              rec.texts());
    EXPECT_EQ(4.0, a->transform.clipPlane[2][3]);
    EXPECT_FALSE(zvBitsAny(stateBits->transform.clipPlane, a->bitId));

    // Full stacks: the identity is loaded in place and the top loaded again.
    rec.clear();
    for (ZVContext *c : {a, b}) {
        zvStateSetCurrent(c);
        zvStateMatrixMode(GL_MODELVIEW);
        for (int i = 0; i < 31; i++)
            zvStatePushMatrix();
    }
    zvStateDiffContext(a, b);
    rec.clear();
    const GLdouble eq2[4] = {0, 1, 0, 0};
    zvStateClipPlane(GL_CLIP_PLANE0, eq2);
    zvStateDiffContext(a, b);
    ASSERT_EQ((Calls{"LoadIdentity", "ClipPlane", "LoadMatrixf"}), names());
    EXPECT_EQ(logged(a->transform.modelViewStack.top), rec.calls()[2].values);
    EXPECT_EQ(31u, a->transform.modelViewStack.depth);
}

TEST_F(TransformTest, SwitchLeavesFromAndRefills)
{
    buildStack(2, 1);
    zvStateMatrixMode(GL_PROJECTION);
    a->transform.clipEnable[3] = GL_TRUE;
    a->transform.normalize = GL_TRUE;
    zvStateMark(stateBits->transform.enable, stateBits->transform.dirty, a);
    const GLdouble eq[4] = {0, 0, 1, 0};
    zvStateClipPlane(GL_CLIP_PLANE0 + 1, eq);
    ZVTransformState before = a->transform;

    zvStateMakeCurrent(b);
    EXPECT_EQ((Calls{"Disable(0x3003)", "Disable(0xba1)", "MatrixMode(0x1700)", "PushMatrix()", "LoadIdentity()",
                     "ClipPlane(0x3001,0,0,0,0)", "PopMatrix()", "PopMatrix()", "PopMatrix()"}),
              rec.texts());
    EXPECT_EQ(0, std::memcmp(&before, &a->transform, sizeof before));
    for (uint32_t *m : {stateBits->transform.modelviewMatrix, stateBits->transform.clipPlane,
                        stateBits->transform.enable, stateBits->transform.dirty})
        EXPECT_TRUE(zvtestAllBut(m, b->id));

    // Back to a: its values again, its mode last.
    rec.clear();
    zvStateMakeCurrent(a);
    EXPECT_EQ((Calls{"Enable", "Enable", "PushMatrix", "LoadIdentity", "ClipPlane", "PopMatrix", "PushMatrix",
                     "LoadMatrixf", "PushMatrix", "LoadMatrixf", "MatrixMode"}),
              names());
    EXPECT_EQ(&a->transform.projectionStack, a->transform.currentStack);

    // The same switch twice: nothing the second time.
    rec.clear();
    zvStateSwitchContext(b, a);
    EXPECT_TRUE(names().empty());
}

// Making a context current points the current stack at its mode without a
// GL error, a flush or a mark, also inside Begin/End.
TEST_F(TransformTest, MakeCurrentSelectsTheStackQuietly)
{
    zvStateMatrixMode(GL_PROJECTION);
    zvStateSetCurrent(b);
    b->texture.activeUnit = 4;
    zvStateMatrixMode(GL_TEXTURE);
    a->current.insideBeginEnd = GL_TRUE;
    a->flushFunc = [](void *) { ADD_FAILURE() << "make-current ran a flush"; };
    ZVTransformBits bits = stateBits->transform;
    a->transform.currentStack = &a->transform.colorStack;  // as a stale pointer would

    zvStateSetCurrent(a);
    EXPECT_EQ(&a->transform.projectionStack, a->transform.currentStack);
    EXPECT_EQ(stateBits->transform.projectionMatrix, stateBits->transform.currentMatrix);
    EXPECT_EQ(GLenum(GL_NO_ERROR), a->error);
    EXPECT_EQ(0, std::memcmp(&bits.dirty, &stateBits->transform.dirty, sizeof bits.dirty));
    EXPECT_EQ(0, std::memcmp(&bits.matrixMode, &stateBits->transform.matrixMode, sizeof bits.matrixMode));
    a->current.insideBeginEnd = GL_FALSE;
    a->flushFunc = nullptr;

    zvStateMakeCurrent(b);
    EXPECT_EQ(&b->transform.textureStack[4], b->transform.currentStack);
    EXPECT_EQ(stateBits->transform.textureMatrix, stateBits->transform.currentMatrix);

    // Destroying the current context leaves the default one current with
    // its own stack selected, no error recorded in it.
    defaultContext->transform.matrixMode = GL_PROJECTION;
    zvStateDestroyContext(b);
    ASSERT_EQ(defaultContext, GetCurrentContext());
    EXPECT_EQ(&defaultContext->transform.projectionStack, defaultContext->transform.currentStack);
    EXPECT_EQ(stateBits->transform.projectionMatrix, stateBits->transform.currentMatrix);
    EXPECT_EQ(GLenum(GL_NO_ERROR), defaultContext->error);
}

TEST_F(TransformTest, NoDirtyBitsNoCalls)
{
    zvStateDiffContext(a, b);
    zvStateSwitchContext(a, b);
    zvStateSwitchContext(b, a);
    EXPECT_TRUE(names().empty());
}
