// Reading the implementation's state back: the selection by dirty bits, the
// queries sent for what is flagged, the window-buffer rule, the stencil face
// and texture unit selectors, matrices and evaluator maps, and the error
// drain with its warning limits. The implementation is the recording table
// with hooks answering the queries.
#include "copy_list.h"
#include "log_capture.h"
#include "recording_table.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using zvtest::RecordedCall;
using zvtest::Recorder;

namespace {

// Each test flags state through tracked calls or by setting bits by hand, lists the
// implementation's answers in values, enabled and errors, runs zvStateQueryHWState, and then
// compares the recorded calls and the fields of context a. The answers are chosen to differ from
// the tracked values wherever a test has to show that a read was stored.
class HWQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvStateInit();
        // The warning limits count across queries, so without this reset a test that exhausts them
        // would silence the warnings a later test expects.
        zvHWQueryResetWarningCounts();
        table = Recorder::table();
        zvStateDiffAPI(&table);
        a = zvStateCreateContext(nullptr, 0, nullptr);
        zvStateSetCurrent(a);
        // Comes after the context is created and made current, so that bits flagged by those steps
        // do not add queries to a test's expected list.
        clearAllBits();
        answerQueries();
        // Drops the calls recorded during setup. The hooks installed just before must survive a
        // clear, since the tests rely on their answers afterwards and some clear again between
        // queries.
        rec.clear();
    }
    void TearDown() override
    {
        zvStateDestroy();
        zvtestFreeCopies(&table);
    }

    // Every context in step with every other for the groups that are read.
    static void clearAllBits()
    {
        ZVStateBits *s = stateBits;
        std::memset(&s->buffer, 0, sizeof s->buffer);
        std::memset(&s->stencil, 0, sizeof s->stencil);
        std::memset(&s->viewport, 0, sizeof s->viewport);
        std::memset(&s->evaluator, 0, sizeof s->evaluator);
        std::memset(&s->fog, 0, sizeof s->fog);
        std::memset(&s->hint, 0, sizeof s->hint);
        std::memset(&s->line, 0, sizeof s->line);
        std::memset(&s->multisample, 0, sizeof s->multisample);
        std::memset(&s->point, 0, sizeof s->point);
        std::memset(&s->polygon, 0, sizeof s->polygon);
        std::memset(&s->texture, 0, sizeof s->texture);
        // The light bits live in an array behind a pointer inside the lighting group. Clearing the
        // group would null that pointer, so it is saved, put back, and the array it points to is
        // cleared separately.
        ZVLightBits *lights = s->lighting.light;
        std::memset(&s->lighting, 0, sizeof s->lighting);
        s->lighting.light = lights;
        std::memset(lights, 0, sizeof(ZVLightBits) * ZV_MAX_LIGHTS);
        // This pointer is kept across the memset for the same reason as the lights, but the words
        // it points to are left as they are.
        uint32_t *currentMatrix = s->transform.currentMatrix;
        std::memset(&s->transform, 0, sizeof s->transform);
        s->transform.currentMatrix = currentMatrix;
    }

    // The hooks write the answer of `values` for a pname into the query's
    // buffer (GetIntegerv, GetFloatv, GetBooleanv, GetTexEnv*, GetTexGen*,
    // GetMapiv and GetMapfv by their last enum), answer IsEnabled from `enabled`,
    // and GetError from `errors`, front first.
    void answerQueries()
    {
        // One hook serves all the getters because they share a tail: the pname is the next-to-last
        // argument and the result buffer the last. GetIntegerv(pname, p) gives index 0 and
        // GetTexEnviv(target, pname, p) gives index 1.
        auto write = [this](const RecordedCall &c) {
            const GLenum pname = static_cast<GLenum>(c.args[c.args.size() - 2].u);
            // A pname without an entry leaves the caller's buffer untouched. Whatever the query
            // put there beforehand is then what it reads back, which the tests for unanswered
            // queries depend on.
            auto it = values.find(pname);
            if (it == values.end())
                return;
            void *p = reinterpret_cast<void *>(c.args.back().asPointer());
            // Writes as many elements as the entry lists, with no check against the buffer. An
            // entry must not be longer than what the query made room for, while a shorter one
            // changes just the leading elements.
            for (size_t i = 0; i < it->second.size(); i++) {
                const double v = it->second[i];
                // The slot decides the element type, because the buffer arrives as an untyped
                // address. The integer getters, GetMapiv among them, take the last branch; enums
                // kept as doubles convert back exactly.
                if (c.slot == ZV_SLOT_GetFloatv || c.slot == ZV_SLOT_GetMapfv || c.slot == ZV_SLOT_GetTexEnvfv ||
                    c.slot == ZV_SLOT_GetTexGenfv)
                    static_cast<GLfloat *>(p)[i] = static_cast<GLfloat>(v);
                else if (c.slot == ZV_SLOT_GetBooleanv)
                    static_cast<GLboolean *>(p)[i] = static_cast<GLboolean>(v);
                else
                    static_cast<GLint *>(p)[i] = static_cast<GLint>(v);
            }
        };
        for (int slot : {ZV_SLOT_GetIntegerv, ZV_SLOT_GetFloatv, ZV_SLOT_GetBooleanv, ZV_SLOT_GetTexEnviv,
                         ZV_SLOT_GetTexEnvfv, ZV_SLOT_GetTexGeniv, ZV_SLOT_GetTexGenfv, ZV_SLOT_GetMapiv,
                         ZV_SLOT_GetMapfv})
            rec.setHook(slot, write);
        // The return value is set while the call is being recorded, so it has to take effect for
        // that same call. A capability missing from the map is inserted as false and so reads as
        // disabled.
        rec.setHook(ZV_SLOT_IsEnabled, [this](const RecordedCall &c) {
            rec.setReturn(ZV_SLOT_IsEnabled, static_cast<GLboolean>(enabled[static_cast<GLenum>(c.args[0].u)]));
        });
        // Each call takes one error off the front, and an empty list gives GL_NO_ERROR. That is
        // what ends a loop that drains errors until none is left.
        rec.setHook(ZV_SLOT_GetError, [this](const RecordedCall &) {
            GLenum e = GL_NO_ERROR;
            if (!errors.empty()) {
                e = errors.front();
                errors.erase(errors.begin());
            }
            rec.setReturn(ZV_SLOT_GetError, e);
        });
    }

    // The names of the calls sent, without the opening and closing GetError.
    std::vector<std::string> queries() const
    {
        // GetError is left out wherever it occurs in the log. The first argument of each remaining
        // call is printed, so this suits calls that have at least one.
        std::vector<std::string> out;
        for (const RecordedCall &c : rec.calls())
            if (c.slot != ZV_SLOT_GetError)
                out.push_back(c.name + "(" + hexArg(c, 0) + ")");
        return out;
    }
    // As queries(), with the second enum of the two-enum queries.
    std::vector<std::string> pairQueries() const
    {
        std::vector<std::string> out;
        for (const RecordedCall &c : rec.calls()) {
            if (c.slot == ZV_SLOT_GetError)
                continue;
            // For the texture environment and texgen getters the first enum names just the target
            // or coordinate. The second is needed to tell, for instance, the object plane of GL_S
            // from its eye plane.
            const bool pair = c.slot == ZV_SLOT_GetTexEnviv || c.slot == ZV_SLOT_GetTexEnvfv ||
                              c.slot == ZV_SLOT_GetTexGeniv || c.slot == ZV_SLOT_GetTexGenfv;
            out.push_back(c.name + "(" + hexArg(c, 0) + (pair ? ", " + hexArg(c, 1) : "") + ")");
        }
        return out;
    }
    // Has to produce the same text as pairQueries() for a two-enum call, down to the separator and
    // lower-case hex, since the tests compare whole strings.
    static std::string q2(const char *name, GLenum e, GLenum pname)
    {
        char buf[80];
        std::snprintf(buf, sizeof buf, "%s(0x%x, 0x%x)", name, e, pname);
        return buf;
    }
    static std::string hexArg(const RecordedCall &c, size_t i)
    {
        char buf[24];
        std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(c.args[i].asInt()));
        return buf;
    }
    // The counterpart of the queries() format: q("ActiveStencilFaceEXT", GL_FRONT) gives
    // "ActiveStencilFaceEXT(0x404)".
    static std::string q(const char *name, GLenum e)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s(0x%x)", name, e);
        return buf;
    }

    Recorder rec;
    ZVDispatchTable table{};
    ZVContext *a = nullptr;
    // Keyed by pname alone, so one entry answers for every texture unit, coordinate, stencil face
    // or map target that is asked about. Assigning a new map also withdraws the earlier answers.
    std::map<GLenum, std::vector<double>> values;
    std::map<GLenum, bool> enabled;
    // Errors still to be reported, oldest first; the GetError hook consumes them.
    std::vector<GLenum> errors;
};

}  // namespace

TEST_F(HWQueryTest, NothingFlaggedSendsOnlyTheErrorQueries)
{
    // Even with no bit set the query asks for errors twice, once before the reads and once after
    // them.
    zvStateQueryHWState(0, 0);
    auto texts = rec.texts();
    EXPECT_EQ((std::vector<std::string>{"GetError()", "GetError()"}), texts);
}

TEST_F(HWQueryTest, EachFlaggedMemberIsReadAndStored)
{
    zvStateLineWidth(2.0f);
    zvStateFogf(GL_FOG_DENSITY, 0.5f);
    zvStateHint(GL_FOG_HINT, GL_NICEST);
    zvStateDepthRange(0.25, 0.75);
    // The answers differ from what was just tracked and are exact in binary, so the equality
    // checks below need no tolerance.
    values = {{GL_LINE_WIDTH, {3}}, {GL_FOG_DENSITY, {0.125}}, {GL_FOG_HINT, {GL_FASTEST}},
              {GL_DEPTH_RANGE, {0.5, 1}}};
    zvStateQueryHWState(0, 0);
    // The reads follow the query's own order of groups (viewport, fog, hint, line), not the order
    // in which the state was changed above.
    EXPECT_EQ((std::vector<std::string>{q("GetFloatv", GL_DEPTH_RANGE), q("GetFloatv", GL_FOG_DENSITY),
                                        q("GetIntegerv", GL_FOG_HINT), q("GetFloatv", GL_LINE_WIDTH)}),
              queries());
    EXPECT_EQ(3.0f, a->line.width);
    EXPECT_EQ(0.125f, a->fog.density);
    EXPECT_EQ(GLenum(GL_FASTEST), a->hint.fog);
    EXPECT_EQ(0.5, a->viewport.depthNear);
    EXPECT_EQ(1.0, a->viewport.depthFar);
    // No bit changes.
    EXPECT_TRUE(zvBitsAny(stateBits->line.width, a->negBitId));
    // The stipple was never changed, so its bit stays clear, and no stipple query appears in the
    // list above.
    EXPECT_FALSE(zvBitsAny(stateBits->line.stipple, a->negBitId));
}

TEST_F(HWQueryTest, UnansweredQueriesLeaveTheFields)
{
    zvStateLineStipple(3, 0xF0F0);
    zvStateColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    // With values empty the hooks write nothing, so the tracked stipple and colour mask have to
    // come through the read unchanged.
    zvStateQueryHWState(0, 0);
    EXPECT_EQ(3, a->line.repeat);
    EXPECT_EQ(0xF0F0, a->line.pattern);
    EXPECT_EQ(GL_FALSE, a->buffer.colorWriteMask[1]);
    EXPECT_EQ(GL_TRUE, a->buffer.colorWriteMask[2]);
    // A pattern read back keeps its low 16 bits.
    values[GL_LINE_STIPPLE_PATTERN] = {0x1ABCD};
    // No new LineStipple call is needed: the first query left the bits set, so the pattern is read
    // again. The answer 0x1ABCD loses its top digit and becomes 0xABCD.
    zvStateQueryHWState(0, 0);
    EXPECT_EQ(0xABCD, a->line.pattern);
}

TEST_F(HWQueryTest, WindowBuffersOfTheEmulatingFramebuffers)
{
    // With a framebuffer object of the program's bound (not one standing in
    // for a window buffer) the buffer read is that object's: the
    // window-system buffer stays as it was.
    struct Case {
        // The buffer the implementation reports for GL_DRAW_BUFFER.
        GLenum read;
        // Names of the framebuffer objects standing in for the front and back window buffers,
        // passed to the query; 0 means there is none.
        GLuint front, back;
        // The reported draw framebuffer binding, which is compared with front and back.
        GLint binding;
        GLenum want;
        bool warns;
    } cases[] = {
        {GL_COLOR_ATTACHMENT0_EXT, 0, 7, 7, GL_BACK, false},
        {GL_COLOR_ATTACHMENT0_EXT, 6, 7, 6, GL_FRONT, false},
        {GL_COLOR_ATTACHMENT0_EXT, 0, 0, 7, GL_FRONT, false},
        {GL_COLOR_ATTACHMENT0_EXT, 6, 7, 9, GL_FRONT, false},
        {GL_COLOR_ATTACHMENT0_EXT, 6, 7, 0, GL_COLOR_ATTACHMENT0_EXT, true},
        {GL_BACK_LEFT, 6, 7, 0, GL_BACK_LEFT, false},
    };
    for (const Case &c : cases) {
        // Flags the draw buffer and puts the tracked value back to GL_FRONT, so the result of the
        // previous row cannot carry over.
        zvStateDrawBuffer(GL_FRONT);
        values = {{GL_DRAW_BUFFER, {double(c.read)}}, {GL_DRAW_FRAMEBUFFER_BINDING_EXT, {double(c.binding)}}};
        // A new capture for each row, so a warning from an earlier row does not count here.
        ZVLogCapture log;
        rec.clear();
        zvStateQueryHWState(c.front, c.back);
        EXPECT_EQ(c.want, a->buffer.drawBuffer) << c.front << " " << c.back << " " << c.binding;
        EXPECT_EQ(c.warns, log.warned("HW state synch: GL_DRAW_FRAMEBUFFER_BINDING is NULL"));
        // The buffer and the binding are both asked for in each row, including the one whose
        // answer is no attachment.
        EXPECT_EQ(2u, rec.count(ZV_SLOT_GetIntegerv));
    }
}

TEST_F(HWQueryTest, BufferOfABoundFramebufferObjectGoesToThatObject)
{
    // Set before the framebuffer object is bound, so it lands in the window-system state. The last
    // check shows that the read did not overwrite it.
    zvStateDrawBuffer(GL_FRONT);
    zvStateBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 3);
    ZVFramebufferObject *fb = a->framebufferobject.drawFB;
    ASSERT_NE(nullptr, fb);
    values = {{GL_DRAW_BUFFER, {double(GL_COLOR_ATTACHMENT1_EXT)}}, {GL_DRAW_FRAMEBUFFER_BINDING_EXT, {3}}};
    zvStateQueryHWState(0, 0);
    EXPECT_EQ(GLenum(GL_COLOR_ATTACHMENT1_EXT), fb->drawBuffer);
    EXPECT_EQ(GLenum(GL_FRONT), a->buffer.drawBuffer);
}

TEST_F(HWQueryTest, BackStencilFaceIsSwitchedToTheFrontAndBack)
{
    // Written straight into the context, so nothing is sent or flagged. The query has to notice
    // that the back face is active before it reads front-face values.
    a->stencil.activeStencilFace = GL_BACK;
    zvStateStencilFuncSeparate(GL_FRONT, GL_LESS, 3, 0xF);
    values = {{GL_STENCIL_FUNC, {GL_GREATER}}, {GL_STENCIL_REF, {5}}, {GL_STENCIL_VALUE_MASK, {0x7}}};
    zvStateQueryHWState(0, 0);
    std::vector<std::string> got = queries();
    ASSERT_FALSE(got.empty());
    // The first call selects the front face and the last one returns to the back face; the stencil
    // reads lie between them.
    EXPECT_EQ(q("ActiveStencilFaceEXT", GL_FRONT), got.front());
    EXPECT_EQ(q("ActiveStencilFaceEXT", GL_BACK), got.back());
    EXPECT_EQ(GLenum(GL_GREATER), a->stencil.buffers[ZV_STENCIL_FRONT].func);
    EXPECT_EQ(5, a->stencil.buffers[ZV_STENCIL_FRONT].ref);
    EXPECT_EQ(0x7u, a->stencil.buffers[ZV_STENCIL_FRONT].mask);

    // Both faces through one call: the back face follows the front unless
    // it was read itself.
    rec.clear();
    a->stencil.activeStencilFace = GL_FRONT;
    zvStateStencilFunc(GL_LESS, 0, 0x1);
    values = {{GL_STENCIL_FUNC, {GL_NOTEQUAL}}, {GL_STENCIL_REF, {2}}, {GL_STENCIL_VALUE_MASK, {0x1}}};
    // Wipes the flags left by the earlier stencil calls, so that the StencilFunc call below alone
    // decides what is read.
    clearAllBits();
    zvStateStencilFunc(GL_EQUAL, 1, 0x3);
    zvStateQueryHWState(0, 0);
    // The front face is already active, so no selector is sent at all. The back face then takes
    // GL_NOTEQUAL and 2 from the front's answers.
    EXPECT_EQ(0u, rec.count(ZV_SLOT_ActiveStencilFaceEXT));
    EXPECT_EQ(GLenum(GL_NOTEQUAL), a->stencil.buffers[ZV_STENCIL_BACK].func);
    EXPECT_EQ(2, a->stencil.buffers[ZV_STENCIL_BACK].ref);
}

TEST_F(HWQueryTest, CoordReplacementOfUnitThreeRestoresTheActiveUnit)
{
    a->texture.activeUnit = 0;
    // Sets the flags by hand, on the member and on its group. The bits of negBitId are the ones
    // that count as flagged for this context; marking with its own bitId does not, as the
    // evaluator test shows.
    zvBitsDirty(stateBits->point.coordReplacement[3], a->negBitId);
    zvBitsDirty(stateBits->point.dirty, a->negBitId);
    values = {{GL_COORD_REPLACE_ARB, {1}}};
    zvStateQueryHWState(0, 0);
    // Unit 3 has to be selected for the read, and unit 0 again afterwards, or later texture calls
    // would go to the wrong unit.
    EXPECT_EQ((std::vector<std::string>{q("ActiveTextureARB", GL_TEXTURE3_ARB), q("GetTexEnviv", GL_POINT_SPRITE_ARB),
                                        q("ActiveTextureARB", GL_TEXTURE0_ARB)}),
              queries());
    EXPECT_EQ(GL_TRUE, a->point.coordReplacement[3]);
    EXPECT_EQ(GL_FALSE, a->point.coordReplacement[2]);
}

// Every texture member of units 0 and 1 flagged, unit 0 active: the reads
// of unit 0, the selector, the reads of unit 1, the selector back. The cube
// map is read with its extension, the rectangle is not without its own.
TEST_F(HWQueryTest, TextureUnitsZeroAndOneReadInOrder)
{
    a->texture.activeUnit = 0;
    a->extensions.ARB_texture_cube_map = GL_TRUE;
    a->extensions.NV_texture_rectangle = GL_FALSE;
    ZVTextureBits &tb = stateBits->texture;
    zvBitsDirty(tb.dirty, a->negBitId);
    // Flags six members on each of the two units, so that the expected list covers each kind of
    // texture read and its place in the order.
    for (int u = 0; u < 2; u++)
        for (ZVbitvalue *member : {&tb.enableBit[u], &tb.bindingBit[u], &tb.objectPlaneBit[u], &tb.eyePlaneBit[u],
                                   &tb.genModeBit[u], &tb.envBit[u]})
            zvBitsDirty(*member, a->negBitId);
    enabled = {{GL_TEXTURE_CUBE_MAP_ARB, true}, {GL_TEXTURE_GEN_R, true}};
    values = {{GL_TEXTURE_GEN_MODE, {GL_SPHERE_MAP}},
              {GL_OBJECT_PLANE, {1, 2, 3, 4}},
              {GL_COMBINE_RGB_ARB, {GL_DOT3_RGB_ARB}},
              {GL_TEXTURE_ENV_COLOR, {0.5, 0.25, 0, 1}},
              {GL_RGB_SCALE_ARB, {4}}};
    zvStateQueryHWState(0, 0);

    // The calls expected for one unit, in the order sent. The same list serves both units, since
    // the calls themselves do not name the unit.
    std::vector<std::string> unit;
    for (GLenum cap : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_GEN_S,
                       GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
        unit.push_back(q("IsEnabled", cap));
    for (GLenum pname : {GL_TEXTURE_BINDING_1D, GL_TEXTURE_BINDING_2D, GL_TEXTURE_BINDING_3D,
                         GL_TEXTURE_BINDING_CUBE_MAP_ARB})
        unit.push_back(q("GetIntegerv", pname));
    // The plane is the outer loop: all four object planes are read before the first eye plane.
    for (GLenum pname : {GL_OBJECT_PLANE, GL_EYE_PLANE})
        for (GLenum coord : {GL_S, GL_T, GL_R, GL_Q})
            unit.push_back(q2("GetTexGenfv", coord, pname));
    for (GLenum coord : {GL_S, GL_T, GL_R, GL_Q})
        unit.push_back(q2("GetTexGeniv", coord, GL_TEXTURE_GEN_MODE));
    // The environment mode and the combiner settings are read as integers, while the colour and
    // the two scales use the float getter.
    unit.push_back(q2("GetTexEnviv", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE));
    unit.push_back(q2("GetTexEnvfv", GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR));
    for (GLenum pname : {GL_COMBINE_RGB_ARB, GL_COMBINE_ALPHA_ARB, GL_SOURCE0_RGB_ARB, GL_SOURCE1_RGB_ARB,
                         GL_SOURCE2_RGB_ARB, GL_SOURCE0_ALPHA_ARB, GL_SOURCE1_ALPHA_ARB, GL_SOURCE2_ALPHA_ARB,
                         GL_OPERAND0_RGB_ARB, GL_OPERAND1_RGB_ARB, GL_OPERAND2_RGB_ARB, GL_OPERAND0_ALPHA_ARB,
                         GL_OPERAND1_ALPHA_ARB, GL_OPERAND2_ALPHA_ARB})
        unit.push_back(q2("GetTexEnviv", GL_TEXTURE_ENV, pname));
    for (GLenum pname : {GL_RGB_SCALE_ARB, GL_ALPHA_SCALE})
        unit.push_back(q2("GetTexEnvfv", GL_TEXTURE_ENV, pname));
    std::vector<std::string> expected = unit;
    expected.push_back(q("ActiveTextureARB", GL_TEXTURE1_ARB));
    expected.insert(expected.end(), unit.begin(), unit.end());
    expected.push_back(q("ActiveTextureARB", GL_TEXTURE0_ARB));
    EXPECT_EQ(expected, pairQueries());

    for (int u = 0; u < 2; u++) {
        SCOPED_TRACE(u);
        const ZVTextureUnit &t = a->texture.unit[u];
        EXPECT_EQ(GL_TRUE, t.enableCubeMap);
        // Generation state is indexed in S, T, R, Q order, so index 2 is GL_R, the one coordinate
        // answered as enabled.
        EXPECT_EQ(GL_TRUE, t.texGenEnable[2]);
        EXPECT_EQ(GL_FALSE, t.enable2D);
        EXPECT_EQ(GLenum(GL_SPHERE_MAP), t.genMode[3]);
        // The third component of the T plane. Each coordinate receives the same answer {1, 2, 3,
        // 4}, so element 2 is 3.
        EXPECT_EQ(3.0f, t.objectPlane[1][2]);
        EXPECT_EQ(GLenum(GL_DOT3_RGB_ARB), t.combineModeRGB);
        EXPECT_EQ(0.25f, t.envColor[1]);
        EXPECT_EQ(4.0f, t.rgbScale);
        EXPECT_EQ(GLenum(GL_MODULATE), t.envMode);  // unanswered: stays
    }
    EXPECT_EQ(0u, a->texture.activeUnit);
}

// A binding of unit 3 read while unit 0 is active: the implementation's
// name is bound on unit 3, unit 0 keeps its binding, and unit 0 is selected
// again at the end.
TEST_F(HWQueryTest, TextureBindingOfUnitThreeIsRecordedOnUnitThree)
{
    a->texture.activeUnit = 0;
    zvBitsDirty(stateBits->texture.dirty, a->negBitId);
    a->extensions.ARB_texture_cube_map = GL_FALSE;
    a->extensions.NV_texture_rectangle = GL_FALSE;
    zvBitsDirty(stateBits->texture.bindingBit[3], a->negBitId);
    // Only the 2D binding is answered. The 1D read leaves its buffer alone, so unit 3 must still
    // have the default 1D texture afterwards.
    values = {{GL_TEXTURE_BINDING_2D, {7}}};
    zvStateQueryHWState(0, 0);
    EXPECT_EQ((std::vector<std::string>{q("ActiveTextureARB", GL_TEXTURE3_ARB), q("GetIntegerv", GL_TEXTURE_BINDING_1D),
                                        q("GetIntegerv", GL_TEXTURE_BINDING_2D),
                                        q("GetIntegerv", GL_TEXTURE_BINDING_3D),
                                        q("ActiveTextureARB", GL_TEXTURE0_ARB)}),
              queries());
    // No earlier call in this test mentions texture 7, so the object checked here, with its name
    // and target, comes from the read itself.
    ASSERT_NE(nullptr, a->texture.unit[3].bound2D);
    EXPECT_EQ(7u, a->texture.unit[3].bound2D->id);
    EXPECT_EQ(GLenum(GL_TEXTURE_2D), a->texture.unit[3].bound2D->target);
    EXPECT_EQ(&a->texture.default2D, a->texture.unit[0].bound2D);
    EXPECT_EQ(&a->texture.default1D, a->texture.unit[3].bound1D);
    EXPECT_EQ(0u, a->texture.activeUnit);
    EXPECT_EQ(GLenum(GL_NO_ERROR), a->error);
}

// Only unit 1 flagged while unit 1 is active: no selector at all.
TEST_F(HWQueryTest, TextureReadOnTheActiveUnitSendsNoSelector)
{
    // Set directly in the context, so the query sees unit 1 as already selected and has nothing to
    // switch or restore.
    a->texture.activeUnit = 1;
    zvBitsDirty(stateBits->texture.dirty, a->negBitId);
    zvBitsDirty(stateBits->texture.genModeBit[1], a->negBitId);
    zvStateQueryHWState(0, 0);
    EXPECT_EQ((std::vector<std::string>{q2("GetTexGeniv", GL_S, GL_TEXTURE_GEN_MODE),
                                        q2("GetTexGeniv", GL_T, GL_TEXTURE_GEN_MODE),
                                        q2("GetTexGeniv", GL_R, GL_TEXTURE_GEN_MODE),
                                        q2("GetTexGeniv", GL_Q, GL_TEXTURE_GEN_MODE)}),
              pairQueries());
}

TEST_F(HWQueryTest, MatrixReplacedOnlyWhenItDiffers)
{
    zvStateMatrixMode(GL_MODELVIEW);
    zvStateLoadIdentity();
    ZVmatrix before = *a->transform.modelViewStack.top;
    // Set by hand so that the two outcomes can be told apart: an equal matrix must leave it true,
    // a different one must clear it.
    a->transform.cachedTransformValid = GL_TRUE;
    zvStateQueryHWState(0, 0);  // unanswered: reads back the tracked top
    EXPECT_EQ(0, std::memcmp(&before, a->transform.modelViewStack.top, sizeof before));
    EXPECT_EQ(GL_TRUE, a->transform.cachedTransformValid);

    values[GL_MODELVIEW_MATRIX] = {2, 0, 0, 0};  // only four values fit a row; the rest stay identity
    zvStateQueryHWState(0, 0);
    GLfloat m[16];
    // The answer replaced the first four of the sixteen values, so element 0 is now 2, while
    // element 5 still has the 1 of the tracked identity.
    zvMatrixGetFloats(m, a->transform.modelViewStack.top);
    EXPECT_EQ(2.0f, m[0]);
    EXPECT_EQ(1.0f, m[5]);
    EXPECT_EQ(GL_FALSE, a->transform.cachedTransformValid);
}

TEST_F(HWQueryTest, EvaluatorOrdersZeroAndOutOfRange)
{
    // Two control points of four components each, matching the order 2 and stride 4 passed to
    // Map1f.
    const GLfloat points[8] = {0, 0, 0, 1, 1, 1, 1, 1};
    zvStateMap1f(GL_MAP1_COLOR_4, 0, 1, 4, 2, points);
    a->evaluator.enable1D[0] = GL_TRUE;
    zvBitsDirty(stateBits->evaluator.enable1D[0], a->bitId);  // only a: not flagged, stays enabled
    ASSERT_NE(nullptr, a->evaluator.eval1D[0].coeff);

    // One above the largest order accepted. The query must warn and keep the old order and control
    // points, as coeff[7] shows with the last value of the original array.
    values = {{GL_ORDER, {double(ZV_MAX_EVAL_ORDER + 1)}}};
    ZVLogCapture log;
    zvStateQueryHWState(0, 0);
    EXPECT_TRUE(log.warned("at eval1D[0]"));
    EXPECT_EQ(2, a->evaluator.eval1D[0].order);
    ASSERT_NE(nullptr, a->evaluator.eval1D[0].coeff);
    EXPECT_EQ(1.0f, a->evaluator.eval1D[0].coeff[7]);
    EXPECT_EQ(0u, rec.count(ZV_SLOT_GetMapfv) - 1);  // the domain only, no control points

    // Order 0 drops the control points, but the domain is still taken over: du is 1 / (4 - 2) =
    // 0.5.
    values = {{GL_ORDER, {0}}, {GL_DOMAIN, {2, 4}}};
    zvStateQueryHWState(0, 0);
    EXPECT_EQ(0, a->evaluator.eval1D[0].order);
    EXPECT_EQ(nullptr, a->evaluator.eval1D[0].coeff);
    EXPECT_EQ(0.5f, a->evaluator.eval1D[0].du);

    // Order 3 with four components needs 12 floats, so the entry has exactly 12 and the last one
    // lands at index 11. The storage has to be made anew, because the previous step left none.
    values = {{GL_ORDER, {3}}, {GL_COEFF, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}};
    zvStateQueryHWState(0, 0);
    EXPECT_EQ(3, a->evaluator.eval1D[0].order);
    ASSERT_NE(nullptr, a->evaluator.eval1D[0].coeff);
    EXPECT_EQ(12.0f, a->evaluator.eval1D[0].coeff[11]);

    // Orders above the context's GL_MAX_EVAL_ORDER that Map1f accepts are
    // read whole.
    ASSERT_LT(a->limits.maxEvalOrder, 16);
    // Sixteen control points of four components make 64 values. Each equals its index, so finding
    // 63 at index 63 shows that the read was not cut short.
    std::vector<double> coeff(16 * 4);
    for (size_t i = 0; i < coeff.size(); i++)
        coeff[i] = double(i);
    values = {{GL_ORDER, {16}}, {GL_DOMAIN, {1, 3}}, {GL_COEFF, coeff}};
    zvStateQueryHWState(0, 0);
    EXPECT_EQ(16, a->evaluator.eval1D[0].order);
    EXPECT_EQ(3.0f, a->evaluator.eval1D[0].u2);
    ASSERT_NE(nullptr, a->evaluator.eval1D[0].coeff);
    EXPECT_EQ(63.0f, a->evaluator.eval1D[0].coeff[63]);
}

TEST_F(HWQueryTest, ErrorsLatchedFirstAndDrainWarningsLimited)
{
    // Pending before the reads: latched, first wins.
    errors = {GL_INVALID_ENUM, GL_INVALID_VALUE};
    zvStateQueryHWState(0, 0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), a->error);

    ZVLogCapture log;
    errors = {};
    // Replaces the hook that answers GetFloatv, so the errors turn up in the middle of the reads,
    // after the opening GetError has found none.
    rec.setHook(ZV_SLOT_GetFloatv, [this](const RecordedCall &) {
        errors = {GL_INVALID_OPERATION, GL_INVALID_OPERATION, GL_INVALID_OPERATION,
                  GL_INVALID_OPERATION, GL_INVALID_OPERATION, GL_INVALID_OPERATION};
    });
    // Flags a member that is read with GetFloatv; without such a read the hook above would not run
    // and no error would be queued.
    zvStateLineWidth(2.0f);
    zvStateQueryHWState(0, 0);
    // Six queued errors give five cleaning warnings and one synch warning.
    EXPECT_EQ(5u, log.count(ZV_LOG_WARNING, "cleaning gl error (0x502), ignoring.."));
    EXPECT_EQ(1u, log.count(ZV_LOG_WARNING, "error on hw sync 0x502, ignoring.. (1 out of 5)"));
    // Six more queries, each meeting the same errors. The cleaning warnings are already used up
    // and stay at five; the synch warnings go from one to five and stop there.
    for (int i = 0; i < 6; i++)
        zvStateQueryHWState(0, 0);
    EXPECT_EQ(5u, log.count(ZV_LOG_WARNING, "cleaning gl error"));
    EXPECT_EQ(5u, log.count(ZV_LOG_WARNING, "error on hw sync"));

    errors = {GL_OUT_OF_MEMORY, GL_INVALID_VALUE};
    rec.setHook(ZV_SLOT_GetFloatv, nullptr);
    // Returns the first error and empties the rest, so GL_INVALID_VALUE is gone by the next call.
    EXPECT_EQ(GLenum(GL_OUT_OF_MEMORY), zvStateDrainHWErrors());
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateDrainHWErrors());
}

TEST_F(HWQueryTest, WithoutADiffTableNothingIsSent)
{
    // Empties the table that SetUp installed, so the query finds no entries to call.
    zvMemZero(&diff_api, sizeof diff_api);
    ZVLogCapture log;
    // Flags something to read, so the empty log below is owed to the missing table and not to a
    // lack of work.
    zvStateLineWidth(2.0f);
    zvStateQueryHWState(0, 0);
    EXPECT_TRUE(log.warned("zvStateQueryHWState: no diff dispatch table"));
    EXPECT_EQ(0u, rec.totalCount());
}

TEST_F(HWQueryTest, DiffOnMakeCurrentOffWarnsAndReads)
{
    GLboolean old = zvStateEnableDiffOnMakeCurrent(GL_FALSE);
    ZVLogCapture log;
    zvStateQueryHWState(0, 0);
    // Put back before the checks, because the setting is not part of the context and would
    // otherwise reach the tests that follow.
    zvStateEnableDiffOnMakeCurrent(old);
    EXPECT_TRUE(log.warned("g_bOrvxEnableDiffOnMakeCurrent"));
    // Both error queries went out, so the query ran to its end in spite of the warning.
    EXPECT_EQ(2u, rec.count(ZV_SLOT_GetError));
}
