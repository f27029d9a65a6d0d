// GLSL objects against Mesa: a program built on Mesa and mirrored in a
// context, its caches filled from Mesa's active uniforms and attributes,
// then every Mesa object thrown away and re-created by the switch back to
// the context. The re-created program answers as the original did and
// draws, pixel for pixel, what the same program set directly on Mesa draws.
#include "mesa_group_test.h"
#include "scene.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kVertexText[] =
    "attribute vec4 pos;\n"
    "attribute vec4 col;\n"
    "uniform mat4 xform;\n"
    "varying vec4 c;\n"
    "void main() { gl_Position = xform * pos; c = col; }\n";

const char kFragmentText[] =
    "uniform vec4 tint;\n"
    "uniform float gain;\n"
    "uniform int swap;\n"
    "varying vec4 c;\n"
    "void main() {\n"
    "    vec4 v = c * tint * gain;\n"
    "    if (swap == 1) v = v.bgra;\n"
    "    gl_FragColor = v;\n"
    "}\n";

constexpr GLuint kPos = 0;
constexpr GLuint kCol = 5;

const GLfloat kXform[16] = {0.8f, 0.1f, 0, 0, -0.1f, 0.7f, 0, 0, 0, 0, 1, 0, 0.05f, -0.1f, 0, 1};
const GLfloat kTint[4] = {0.9f, 0.6f, 0.8f, 1.0f};
const GLfloat kGain = 1.25f;
const GLint kSwap = 1;

// Values of a uniform by name, as the program is given them.
const void *valueOf(const std::string &name, GLenum *type, size_t *bytes)
{
    if (name == "xform") {
        *type = GL_FLOAT_MAT4;
        *bytes = sizeof kXform;
        return kXform;
    }
    if (name == "tint") {
        *type = GL_FLOAT_VEC4;
        *bytes = sizeof kTint;
        return kTint;
    }
    if (name == "gain") {
        *type = GL_FLOAT;
        *bytes = sizeof kGain;
        return &kGain;
    }
    *type = GL_INT;
    *bytes = sizeof kSwap;
    return &kSwap;
}

struct Built {
    GLuint vertex = 0, fragment = 0, program = 0;
};

// Two shaders of the texts given, compiled on `gl` and attached to a new
// program.
Built compileOnMesa(const ZVDispatchTable &gl, const GLchar *vertexText, const GLchar *fragmentText)
{
    Built b;
    b.vertex = gl.CreateShader(GL_VERTEX_SHADER);
    b.fragment = gl.CreateShader(GL_FRAGMENT_SHADER);
    gl.ShaderSource(b.vertex, 1, &vertexText, nullptr);
    gl.ShaderSource(b.fragment, 1, &fragmentText, nullptr);
    gl.CompileShader(b.vertex);
    gl.CompileShader(b.fragment);
    b.program = gl.CreateProgram();
    gl.AttachShader(b.program, b.vertex);
    gl.AttachShader(b.program, b.fragment);
    return b;
}

// Compiles, binds, links and fills the uniforms on `gl`; leaves the program
// in use.
Built buildOnMesa(const ZVDispatchTable &gl)
{
    Built b = compileOnMesa(gl, kVertexText, kFragmentText);
    gl.BindAttribLocation(b.program, kPos, "pos");
    gl.BindAttribLocation(b.program, kCol, "col");
    gl.LinkProgram(b.program);
    gl.UseProgram(b.program);
    gl.UniformMatrix4fv(gl.GetUniformLocation(b.program, "xform"), 1, GL_FALSE, kXform);
    gl.Uniform4fv(gl.GetUniformLocation(b.program, "tint"), 1, kTint);
    gl.Uniform1fv(gl.GetUniformLocation(b.program, "gain"), 1, &kGain);
    gl.Uniform1iv(gl.GetUniformLocation(b.program, "swap"), 1, &kSwap);
    return b;
}

// Two triangles with a colour per corner, through the program in use.
void drawQuad(const ZVDispatchTable &gl)
{
    gl.ClearColor(0.1f, 0.2f, 0.3f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    static const GLfloat corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    static const GLfloat colours[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 0.5f}};
    gl.Begin(GL_TRIANGLE_FAN);
    for (int i = 0; i < 4; i++) {
        gl.VertexAttrib4fARB(kCol, colours[i][0], colours[i][1], colours[i][2], colours[i][3]);
        gl.VertexAttrib4fARB(kPos, corners[i][0], corners[i][1], 0, 1);
    }
    gl.End();
    gl.Finish();
}

// The packed cache bytes of Mesa's active uniforms or attributes.
std::vector<unsigned char> packActive(const ZVDispatchTable &gl, GLuint program, bool uniforms)
{
    GLint count = 0;
    gl.GetProgramiv(program, uniforms ? GL_ACTIVE_UNIFORMS : GL_ACTIVE_ATTRIBUTES, &count);
    std::vector<unsigned char> bytes;
    auto word = [&bytes](uint32_t v) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    };
    word(static_cast<uint32_t>(count));
    for (GLint i = 0; i < count; i++) {
        char name[64] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        if (uniforms)
            gl.GetActiveUniform(program, GLuint(i), sizeof name, &length, &size, &type, name);
        else
            gl.GetActiveAttrib(program, GLuint(i), sizeof name, &length, &size, &type, name);
        GLint location = uniforms ? gl.GetUniformLocation(program, name) : gl.GetAttribLocation(program, name);
        word(static_cast<uint32_t>(location));
        word(static_cast<uint32_t>(length));
        bytes.insert(bytes.end(), name, name + length);
    }
    return bytes;
}

// A fragment text that draws something else, given after the link: the
// linked program keeps the code it was linked with.
const char kOtherFragmentText[] = "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n";

void retext(const ZVDispatchTable &gl, GLuint fragment)
{
    const GLchar *t = kOtherFragmentText;
    gl.ShaderSource(fragment, 1, &t, nullptr);
    gl.CompileShader(fragment);
}

class GLSLGL : public MesaGroupTest {
protected:
    bool linked(GLuint program)
    {
        GLint status = 0;
        mesa.GetProgramiv(program, GL_LINK_STATUS, &status);
        return status == GL_TRUE;
    }

    void recreateAndCompare(bool retextAfterLink);
};

}  // namespace

void GLSLGL::recreateAndCompare(bool retextAfterLink)
{
    // The reference: the program set on a fresh Mesa context directly.
    std::vector<uint8_t> reference;
    {
        MesaGL direct;
        ASSERT_TRUE(direct.ok()) << direct.error();
        Built d = buildOnMesa(mesa);
        ASSERT_TRUE(linked(d.program));
        if (retextAfterLink)
            retext(mesa, d.fragment);
        drawQuad(mesa);
        ASSERT_EQ(GLenum(GL_NO_ERROR), direct.glError());
        reference = direct.readPixels();
    }
    ASSERT_TRUE(gl.makeCurrent());

    // Context b mirrors what the embedding code does on Mesa, with Mesa's
    // names as its ids.
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(b);
    Built m = buildOnMesa(mesa);
    ASSERT_TRUE(linked(m.program));
    EXPECT_EQ(m.vertex, zvStateCreateShader(m.vertex, GL_VERTEX_SHADER));
    EXPECT_EQ(m.fragment, zvStateCreateShader(m.fragment, GL_FRAGMENT_SHADER));
    zvStateCompileShader(m.vertex);
    zvStateCompileShader(m.fragment);
    EXPECT_EQ(m.program, zvStateCreateProgram(m.program));
    zvStateAttachShader(m.program, m.vertex);
    zvStateAttachShader(m.program, m.fragment);
    zvStateBindAttribLocation(m.program, kPos, "pos");
    zvStateBindAttribLocation(m.program, kCol, "col");
    zvStateLinkProgram(m.program);  // reads both texts back from Mesa
    zvStateUseProgram(m.program);
    if (retextAfterLink) {
        retext(mesa, m.fragment);
        zvStateCompileShader(m.fragment);
    }

    auto uniforms = packActive(mesa, m.program, true);
    auto attribs = packActive(mesa, m.program, false);
    zvStateGLSLProgramCacheUniforms(m.program, GLsizei(uniforms.size()), uniforms.data());
    zvStateGLSLProgramCacheAttribs(m.program, GLsizei(attribs.size()), attribs.data());
    ASSERT_TRUE(zvStateIsProgramUniformsCached(m.program));
    ASSERT_TRUE(zvStateIsProgramAttribsCached(m.program));
    for (const char *name : {"xform", "tint", "gain", "swap"})
        EXPECT_EQ(mesa.GetUniformLocation(m.program, name), zvStateGetUniformLocation(m.program, name)) << name;
    EXPECT_EQ(GLint(kPos), zvStateGetAttribLocation(m.program, "pos"));
    EXPECT_EQ(GLint(kCol), zvStateGetAttribLocation(m.program, "col"));
    // The embedding code gives each cached uniform its type and value.
    ZVGLSLProgram *p = zvStateGetProgramObj(m.program);
    ASSERT_EQ(4u, p->uniformCount);
    for (GLuint i = 0; i < p->uniformCount; i++) {
        size_t bytes = 0;
        const void *value = valueOf(p->uniformCache[i].name, &p->uniformCache[i].type, &bytes);
        p->uniformCache[i].data = zvAlloc(bytes);
        std::memcpy(p->uniformCache[i].data, value, bytes);
    }

    // Away to a, where Mesa loses every object; b asks to be re-created.
    zvStateMakeCurrent(a);
    EXPECT_EQ(0, integer(GL_CURRENT_PROGRAM));
    mesa.DeleteProgram(m.program);
    mesa.DeleteShader(m.vertex);
    mesa.DeleteShader(m.fragment);
    EXPECT_FALSE(mesa.IsProgram(m.program));
    b->glsl.resyncPending = GL_TRUE;
    counting.reset();
    zvStateMakeCurrent(b);
    EXPECT_FALSE(b->glsl.resyncPending);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());

    const GLuint hw = p->hwid;
    ASSERT_NE(0u, hw);
    EXPECT_EQ(GLint(hw), integer(GL_CURRENT_PROGRAM));
    EXPECT_TRUE(linked(hw));
    EXPECT_EQ(GLint(kPos), mesa.GetAttribLocation(hw, "pos"));
    EXPECT_EQ(GLint(kCol), mesa.GetAttribLocation(hw, "col"));
    GLfloat tint[4] = {}, xform[16] = {}, gain = 0;
    GLint swap = 0;
    mesa.GetUniformfv(hw, mesa.GetUniformLocation(hw, "tint"), tint);
    mesa.GetUniformfv(hw, mesa.GetUniformLocation(hw, "xform"), xform);
    mesa.GetUniformfv(hw, mesa.GetUniformLocation(hw, "gain"), &gain);
    mesa.GetUniformiv(hw, mesa.GetUniformLocation(hw, "swap"), &swap);
    EXPECT_EQ(0, std::memcmp(tint, kTint, sizeof tint));
    EXPECT_EQ(0, std::memcmp(xform, kXform, sizeof xform));
    EXPECT_EQ(kGain, gain);
    EXPECT_EQ(kSwap, swap);
    GLint attached = 0;
    mesa.GetProgramiv(hw, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(2, attached);  // the working attachments, on the new names
    EXPECT_EQ(m.program, zvStateGLSLProgramHWIDtoID(hw));
    EXPECT_EQ(m.vertex, zvStateGLSLShaderHWIDtoID(zvStateGetShaderObj(m.vertex)->hwid));
    // The values went into Mesa and are let go; the names and locations
    // stay and answer as the re-created program does.
    ASSERT_EQ(4u, p->uniformCount);
    ASSERT_TRUE(zvStateIsProgramUniformsCached(m.program));
    for (const char *name : {"xform", "tint", "gain", "swap"})
        EXPECT_EQ(mesa.GetUniformLocation(hw, name), zvStateGetUniformLocation(m.program, name)) << name;
    for (GLuint i = 0; i < p->uniformCount; i++)
        EXPECT_EQ(nullptr, p->uniformCache[i].data);

    drawQuad(mesa);
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    const std::vector<uint8_t> switched = gl.readPixels();
    const zvtest::ImageDiff d = zvtest::compareImages(reference, switched, gl.width(), 0);
    EXPECT_EQ(0, d.differing) << "first at " << d.firstX << "," << d.firstY << " delta " << d.maxDelta;
    // The program shaped the picture: the clear colour is not all there is.
    EXPECT_GT(zvtest::pixelsUnlike(switched, 0x1A334DFFu), gl.width() * gl.height() / 4);

    // Back and forth again: only the program selection.
    zvStateMakeCurrent(a);
    counting.reset();
    zvStateMakeCurrent(b);
    EXPECT_EQ(1u, counting.count(ZV_SLOT_UseProgram));
    EXPECT_EQ(0u, counting.count(ZV_SLOT_CreateProgram) + counting.count(ZV_SLOT_LinkProgram));
    EXPECT_EQ(GLint(hw), integer(GL_CURRENT_PROGRAM));
    zvStateMakeCurrent(a);
    mesa.DeleteProgram(hw);
}

TEST_F(GLSLGL, ProgramRecreatedAtSwitchDrawsAsTheDirectOne)
{
    recreateAndCompare(false);
}

// The re-created program is linked from the texts of the last link, not
// from what the shaders hold since.
TEST_F(GLSLGL, RecreationLinksTheTextsOfTheLastLink)
{
    recreateAndCompare(true);
}

// Without re-creation a switch only selects the target's program, by its
// name in Mesa; a context without one leaves Mesa with none.
TEST_F(GLSLGL, SwitchSelectsEachContextsProgram)
{
    ZVContext *ctx[3];
    GLuint programs[2];
    for (int i = 0; i < 3; i++)
        ctx[i] = zvStateCreateContext(nullptr, 0, nullptr);
    for (int i = 0; i < 2; i++) {
        zvStateMakeCurrent(ctx[i]);
        Built m = buildOnMesa(mesa);
        programs[i] = m.program;
        zvStateCreateShader(m.vertex, GL_VERTEX_SHADER);
        zvStateCreateShader(m.fragment, GL_FRAGMENT_SHADER);
        zvStateCreateProgram(m.program);
        zvStateAttachShader(m.program, m.vertex);
        zvStateAttachShader(m.program, m.fragment);
        zvStateLinkProgram(m.program);
        zvStateUseProgram(m.program);
    }
    for (int k : {0, 2, 1, 0, 1, 2}) {
        zvStateMakeCurrent(ctx[k]);
        EXPECT_EQ(k < 2 ? GLint(programs[k]) : 0, integer(GL_CURRENT_PROGRAM)) << k;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    // Two contexts without programs: nothing to send.
    ZVContext *d = zvStateCreateContext(nullptr, 0, nullptr);
    counting.reset();
    zvStateMakeCurrent(d);
    EXPECT_EQ(0u, counting.count(ZV_SLOT_UseProgram));
}

namespace {

const char kArrayVertexText[] =
    "#version 130\n"
    "in vec4 pos;\n"
    "void main() { gl_Position = pos; }\n";

const char kArrayFragmentText[] =
    "#version 130\n"
    "uniform vec4 weights[3];\n"
    "uniform samplerCubeShadow cube;\n"
    "uniform sampler2D flat2;\n"
    "void main() {\n"
    "    gl_FragColor = weights[0] + weights[1] + weights[2] + vec4(texture(cube, vec4(0.0, 0.0, 1.0, 0.5)))"
    " + texture(flat2, vec2(0.5));\n"
    "}\n";

const GLfloat kWeights[12] = {0.125f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.5f, 1};

// A program with the texts given, built on Mesa and mirrored in the
// current context under Mesa's names, linked there too when `link`.
Built buildMirrored(const ZVDispatchTable &gl, const char *vertexText, const char *fragmentText, bool link)
{
    Built b = compileOnMesa(gl, vertexText, fragmentText);
    zvStateCreateShader(b.vertex, GL_VERTEX_SHADER);
    zvStateCreateShader(b.fragment, GL_FRAGMENT_SHADER);
    zvStateCompileShader(b.vertex);
    zvStateCompileShader(b.fragment);
    zvStateCreateProgram(b.program);
    zvStateAttachShader(b.program, b.vertex);
    zvStateAttachShader(b.program, b.fragment);
    if (link) {
        gl.LinkProgram(b.program);
        zvStateLinkProgram(b.program);
    }
    return b;
}

void giveValue(ZVGLSLUniform &u, GLenum type, const void *value, size_t bytes)
{
    u.type = type;
    u.data = zvAlloc(bytes);
    std::memcpy(u.data, value, bytes);
}

}  // namespace

// Re-creation gives an array every element and a sampler of any kind its
// unit; the cache still answers lookups afterwards.
TEST_F(GLSLGL, RecreationSendsArraysWholeAndEverySampler)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(b);
    Built m = buildMirrored(mesa, kArrayVertexText, kArrayFragmentText, true);
    ASSERT_TRUE(linked(m.program));
    zvStateUseProgram(m.program);
    mesa.UseProgram(m.program);
    auto uniforms = packActive(mesa, m.program, true);
    zvStateGLSLProgramCacheUniforms(m.program, GLsizei(uniforms.size()), uniforms.data());
    ZVGLSLProgram *p = zvStateGetProgramObj(m.program);
    ASSERT_EQ(3u, p->uniformCount);
    const GLint cubeUnit = 3, flatUnit = 5;
    for (GLuint i = 0; i < p->uniformCount; i++) {
        const std::string name = p->uniformCache[i].name;
        if (name == "weights[0]")
            giveValue(p->uniformCache[i], GL_FLOAT_VEC4, kWeights, sizeof kWeights);
        else if (name == "cube")
            giveValue(p->uniformCache[i], GL_SAMPLER_CUBE_SHADOW, &cubeUnit, sizeof cubeUnit);
        else
            giveValue(p->uniformCache[i], GL_SAMPLER_2D, &flatUnit, sizeof flatUnit);
    }
    zvStateMakeCurrent(a);
    mesa.DeleteProgram(m.program);
    b->glsl.resyncPending = GL_TRUE;
    zvStateMakeCurrent(b);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());

    const GLuint hw = p->hwid;
    ASSERT_TRUE(linked(hw));
    EXPECT_EQ(GLint(hw), integer(GL_CURRENT_PROGRAM));
    for (int i = 0; i < 3; i++) {
        const std::string element = "weights[" + std::to_string(i) + "]";
        GLfloat v[4] = {};
        mesa.GetUniformfv(hw, mesa.GetUniformLocation(hw, element.c_str()), v);
        EXPECT_EQ(std::vector<GLfloat>(kWeights + 4 * i, kWeights + 4 * i + 4), std::vector<GLfloat>(v, v + 4))
            << element;
    }
    GLint unit = -1;
    mesa.GetUniformiv(hw, mesa.GetUniformLocation(hw, "cube"), &unit);
    EXPECT_EQ(cubeUnit, unit);
    mesa.GetUniformiv(hw, mesa.GetUniformLocation(hw, "flat2"), &unit);
    EXPECT_EQ(flatUnit, unit);
    for (const char *name : {"weights[0]", "cube", "flat2"})
        EXPECT_EQ(mesa.GetUniformLocation(hw, name), zvStateGetUniformLocation(m.program, name)) << name;
    zvStateMakeCurrent(a);
    mesa.DeleteProgram(hw);
}

// A program that was never linked is re-created without being selected or
// given values: the real GL would refuse both.
TEST_F(GLSLGL, RecreatingAnUnlinkedProgramLeavesNoError)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(b);
    Built m = buildMirrored(mesa, kArrayVertexText, kArrayFragmentText, false);
    auto bytes = std::vector<unsigned char>{1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 'f', 'l', 'a', 't', '2'};
    zvStateGLSLProgramCacheUniforms(m.program, GLsizei(bytes.size()), bytes.data());
    ZVGLSLProgram *p = zvStateGetProgramObj(m.program);
    const GLint flatUnit = 5;
    giveValue(p->uniformCache[0], GL_SAMPLER_2D, &flatUnit, sizeof flatUnit);
    zvStateMakeCurrent(a);
    b->glsl.resyncPending = GL_TRUE;
    counting.reset();
    zvStateMakeCurrent(b);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    EXPECT_EQ(0u, callsOf({ZV_SLOT_UseProgram, ZV_SLOT_Uniform1iv}));
    EXPECT_EQ(0, integer(GL_CURRENT_PROGRAM));
    GLint attached = 0;
    mesa.GetProgramiv(p->hwid, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(2, attached);
    EXPECT_NE(nullptr, p->uniformCache[0].data);  // nothing was sent: the value stays
}

// GL keeps a deleted program in use until another is selected: the next
// switch selects the target's, no program included. A second switch the same
// way sends no selection.
TEST_F(GLSLGL, ADeletedProgramInUseIsLeftAtTheNextSwitch)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(a);
    Built m = buildMirrored(mesa, kArrayVertexText, kArrayFragmentText, true);
    mesa.UseProgram(m.program);
    zvStateUseProgram(m.program);
    mesa.DeleteProgram(m.program);
    zvStateDeleteProgram(m.program);
    ASSERT_EQ(GLint(m.program), integer(GL_CURRENT_PROGRAM));
    zvStateMakeCurrent(b);
    EXPECT_EQ(0, integer(GL_CURRENT_PROGRAM));
    EXPECT_FALSE(mesa.IsProgram(m.program));
    counting.reset();
    zvStateMakeCurrent(a);
    zvStateSwitchContext(b, a);
    EXPECT_EQ(0u, counting.count(ZV_SLOT_UseProgram));
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}

// The embedding code re-creates a context's programs through the walk
// callbacks without naming the context: they work on the current one.
TEST_F(GLSLGL, WalkCallbacksWithoutAContextRecreateTheCurrentOnes)
{
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(b);
    Built m = buildMirrored(mesa, kArrayVertexText, kArrayFragmentText, true);
    ZVGLSLProgram *p = zvStateGetProgramObj(m.program);
    zvHashtableWalk(b->glsl.programs, zvStateGLSLCreateProgramCB, nullptr);
    EXPECT_NE(m.program, p->hwid);
    EXPECT_TRUE(linked(p->hwid));
    EXPECT_EQ(GLint(p->hwid), integer(GL_CURRENT_PROGRAM));
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}
