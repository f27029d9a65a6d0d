// GLSL shader and program objects: lifetime and reference counts, link
// snapshots, attribute bindings, the packed cache format (whole, truncated
// and corrupted), the uniform type table, id mapping, and the re-creation
// at a switch on the recording table.
#include "two_contexts.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>

using zvtest::RecordedCall;

namespace {

// The packed cache bytes of a list of (value, name) entries.
std::vector<unsigned char> packCache(const std::vector<std::pair<GLint, std::string>> &entries)
{
    std::vector<unsigned char> bytes;
    auto word = [&bytes](uint32_t v) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    };
    word(static_cast<uint32_t>(entries.size()));
    for (const auto &[value, name] : entries) {
        word(static_cast<uint32_t>(value));
        word(static_cast<uint32_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
    }
    return bytes;
}

void putWord(std::vector<unsigned char> &bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

class GLSLTest : public TwoContextsTest {
protected:
    ZVGLSLShader *shader(GLuint id) { return zvStateGetShaderObj(id); }
    ZVGLSLProgram *program(GLuint id) { return zvStateGetProgramObj(id); }

    // A program 10 with a vertex shader 1 and a fragment shader 2 attached.
    void makeProgram()
    {
        ASSERT_EQ(1u, zvStateCreateShader(1, GL_VERTEX_SHADER));
        ASSERT_EQ(2u, zvStateCreateShader(2, GL_FRAGMENT_SHADER));
        ASSERT_EQ(10u, zvStateCreateProgram(10));
        zvStateAttachShader(10, 1);
        zvStateAttachShader(10, 2);
    }

    // The calls of the GLSL entry points among those recorded.
    std::vector<RecordedCall> glslCalls() const
    {
        static const char *const names[] = {"CreateShader", "CreateProgram", "ShaderSource", "CompileShader",
                                            "AttachShader", "DetachShader", "BindAttribLocation",
                                            "ValidateProgram", "LinkProgram", "UseProgram", "GetUniformLocation",
                                            "DeleteShader", "Uniform4fv", "Uniform1iv", "UniformMatrix3fv",
                                            "GetShaderiv", "GetShaderSource"};
        std::vector<RecordedCall> out;
        for (const RecordedCall &c : rec.calls())
            for (const char *n : names)
                if (c.name == n)
                    out.push_back(c);
        return out;
    }
};

}  // namespace

TEST_F(GLSLTest, ProgramSelection)
{
    makeProgram();
    zvStateUseProgram(10);
    EXPECT_EQ(program(10), a->glsl.activeProgram);
    zvStateUseProgram(99);
    EXPECT_TRUE(logged("Unknown program 99"));
    EXPECT_EQ(program(10), a->glsl.activeProgram);
    zvStateUseProgram(0);
    EXPECT_EQ(nullptr, a->glsl.activeProgram);
    // Objects are the context's own, even with shared records.
    zvStateSetCurrent(b);
    EXPECT_EQ(nullptr, program(10));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

TEST_F(GLSLTest, AttachmentsCountEachProgramOnce)
{
    makeProgram();
    zvStateAttachShader(10, 1);
    EXPECT_EQ(1u, shader(1)->refCount);
    ASSERT_EQ(11u, zvStateCreateProgram(11));
    zvStateAttachShader(11, 1);
    EXPECT_EQ(2u, shader(1)->refCount);
    zvStateAttachShader(11, 7);
    EXPECT_TRUE(logged("Unknown shader 7"));
    zvStateDetachShader(11, 2);
    EXPECT_TRUE(logged("Shader 2 isn't attached to program 11"));
    zvStateDetachShader(11, 1);
    EXPECT_EQ(1u, shader(1)->refCount);
}

TEST_F(GLSLTest, DeletingAnAttachedShaderOnlyMarksIt)
{
    makeProgram();
    zvStateDeleteShader(1);
    ASSERT_NE(nullptr, shader(1));
    EXPECT_TRUE(shader(1)->deleted);
    zvStateDeleteProgram(10);
    EXPECT_EQ(nullptr, program(10));
    EXPECT_EQ(nullptr, shader(1));  // released by the program, freed
    ASSERT_NE(nullptr, shader(2));  // not deleted: it stays
    EXPECT_EQ(0u, shader(2)->refCount);
    zvStateDeleteShader(2);
    EXPECT_EQ(nullptr, shader(2));
}

// Detaching to no holder follows the release rule: only a deleted shader goes.
TEST_F(GLSLTest, DetachingFreesOnlyDeletedShaders)
{
    makeProgram();
    zvStateDetachShader(10, 2);
    ASSERT_NE(nullptr, shader(2));
    EXPECT_EQ(0u, shader(2)->refCount);
    zvStateAttachShader(10, 2);
    EXPECT_EQ(1u, shader(2)->refCount);
    zvStateDeleteShader(2);
    zvStateDetachShader(10, 2);
    EXPECT_EQ(nullptr, shader(2));
}

TEST_F(GLSLTest, DeleteObjectChoosesTheKind)
{
    makeProgram();
    zvStateDeleteObjectARB(10);
    EXPECT_EQ(nullptr, program(10));
    zvStateDeleteObjectARB(2);
    EXPECT_EQ(nullptr, shader(2));
    zvStateDeleteObjectARB(42);
    EXPECT_TRUE(logged("Unknown shader 42"));
}

TEST_F(GLSLTest, LinkSnapshotsHoldTheirShaders)
{
    makeProgram();
    zvStateBindAttribLocation(10, 3, "colour");
    zvStateLinkProgram(10);
    ZVGLSLProgram *p = program(10);
    EXPECT_TRUE(p->linked);
    EXPECT_EQ(2u, shader(1)->refCount);
    auto *copy = static_cast<ZVGLSLShader *>(zvHashtableSearch(p->activeState.attachedShaders, 1));
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(shader(1), copy);
    EXPECT_EQ(GLenum(GL_VERTEX_SHADER), copy->type);
    ASSERT_EQ(1u, p->activeState.boundAttribCount);
    EXPECT_NE(p->workingState.boundAttribs, p->activeState.boundAttribs);
    EXPECT_STREQ("colour", p->activeState.boundAttribs[0].name);
    EXPECT_NE(p->workingState.boundAttribs[0].name, p->activeState.boundAttribs[0].name);

    // A second link releases the first snapshot's copies first.
    zvStateLinkProgram(10);
    EXPECT_EQ(2u, shader(1)->refCount);
    EXPECT_EQ(2u, shader(2)->refCount);
    // The snapshot keeps a shader detached and deleted since the link.
    zvStateDetachShader(10, 1);
    zvStateDeleteShader(1);
    ASSERT_NE(nullptr, shader(1));
    EXPECT_EQ(1u, shader(1)->refCount);
    zvStateLinkProgram(10);
    EXPECT_EQ(nullptr, shader(1));
    EXPECT_EQ(nullptr, zvHashtableSearch(p->activeState.attachedShaders, 1));
}

// A shader text the embedding code set is the shader's own; the snapshot
// takes the text the real GL has.
TEST_F(GLSLTest, LinkReadsTheSourceFromTheRealGL)
{
    makeProgram();
    shader(1)->source = zvStrdup("embedder's text");
    static const char kText[] = "void main() {}";
    rec.setHook(ZV_SLOT_GetShaderiv, [](const RecordedCall &c) {
        if (c.args[0].asInt() == 1 && c.args[1].u == GL_SHADER_SOURCE_LENGTH)
            *reinterpret_cast<GLint *>(c.args[2].asPointer()) = sizeof kText;
    });
    rec.setHook(ZV_SLOT_GetShaderSource, [](const RecordedCall &c) {
        // Fills the whole buffer, terminator included.
        std::memcpy(reinterpret_cast<char *>(c.args[3].asPointer()), kText, static_cast<size_t>(c.args[1].asInt()));
    });
    zvStateLinkProgram(10);
    ZVGLSLProgram *p = program(10);
    auto *copy1 = static_cast<ZVGLSLShader *>(zvHashtableSearch(p->activeState.attachedShaders, 1));
    auto *copy2 = static_cast<ZVGLSLShader *>(zvHashtableSearch(p->activeState.attachedShaders, 2));
    ASSERT_TRUE(copy1 && copy2);
    EXPECT_STREQ(kText, copy1->source);
    EXPECT_NE(shader(1)->source, copy1->source);
    EXPECT_EQ(nullptr, copy2->source);  // length 0: no text, nothing shared
    EXPECT_STREQ("embedder's text", shader(1)->source);
    EXPECT_EQ(2u, rec.count(ZV_SLOT_GetShaderiv));
    EXPECT_EQ(1u, rec.count(ZV_SLOT_GetShaderSource));
}

TEST(GLSLWithoutTable, LinkReadsNoTextBeforeTheTableIsSetUp)
{
    zvStateInit();
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(c);
    zvStateCreateShader(1, GL_VERTEX_SHADER);
    zvStateCreateProgram(2);
    zvStateAttachShader(2, 1);
    zvStateLinkProgram(2);
    ZVGLSLProgram *p = zvStateGetProgramObj(2);
    auto *copy = static_cast<ZVGLSLShader *>(zvHashtableSearch(p->activeState.attachedShaders, 1));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(nullptr, copy->source);
    EXPECT_EQ(2u, zvStateGetShaderObj(1)->refCount);
    zvStateDestroy();
}

TEST_F(GLSLTest, AttributeBindings)
{
    makeProgram();
    zvStateBindAttribLocation(10, 15, "a");
    zvStateBindAttribLocation(10, 16, "b");
    EXPECT_TRUE(logged("zvStateBindAttribLocation: Index too big 16"));
    zvStateBindAttribLocation(10, 2, "c");
    zvStateBindAttribLocation(10, 4, "a");
    ZVGLSLProgramState &w = program(10)->workingState;
    ASSERT_EQ(2u, w.boundAttribCount);
    EXPECT_STREQ("a", w.boundAttribs[0].name);
    EXPECT_EQ(4, w.boundAttribs[0].index);
    EXPECT_STREQ("c", w.boundAttribs[1].name);
    EXPECT_EQ(2, w.boundAttribs[1].index);
    // Bindings wait for the next link.
    EXPECT_EQ(0u, program(10)->activeState.boundAttribCount);
}

TEST_F(GLSLTest, RecreatingAProgramDeletesTheOldOne)
{
    makeProgram();
    zvStateUseProgram(10);
    EXPECT_EQ(10u, zvStateCreateProgram(10));
    EXPECT_TRUE(logged("Program object 10 already exists!"));
    EXPECT_EQ(nullptr, a->glsl.activeProgram);
    EXPECT_EQ(0u, shader(1)->refCount);
    EXPECT_EQ(nullptr, program(10)->activeState.attachedShaders);
}

// A re-created shader id replaces the old record whole: programs let go of
// it, and the snapshot references follow the id to the new record.
TEST_F(GLSLTest, RecreatingAShaderTakesTheOldOneOut)
{
    makeProgram();
    zvStateLinkProgram(10);
    ASSERT_EQ(2u, shader(1)->refCount);
    EXPECT_EQ(1u, zvStateCreateShader(1, GL_FRAGMENT_SHADER));
    EXPECT_TRUE(logged("Assertion failed: !zvStateGetShaderObj(stateId)"));
    ZVGLSLShader *now = shader(1);
    EXPECT_EQ(GLenum(GL_FRAGMENT_SHADER), now->type);
    EXPECT_EQ(1u, now->refCount);  // the snapshot copy's
    ZVGLSLProgram *p = program(10);
    EXPECT_EQ(nullptr, zvHashtableSearch(p->workingState.attachedShaders, 1));
    EXPECT_NE(nullptr, zvHashtableSearch(p->activeState.attachedShaders, 1));
    zvStateAttachShader(10, 1);
    EXPECT_EQ(2u, now->refCount);
    zvStateLinkProgram(10);
    EXPECT_EQ(2u, now->refCount);
    zvStateDeleteProgram(10);
    ASSERT_EQ(now, shader(1));
    EXPECT_EQ(0u, now->refCount);
    EXPECT_EQ(1u, zvStateCreateShader(1, GL_VERTEX_SHADER));
    EXPECT_EQ(GLenum(GL_VERTEX_SHADER), shader(1)->type);
}

TEST_F(GLSLTest, UniformTypes)
{
    struct Case {
        GLenum type;
        GLint size;
        bool isInt;
    };
    const Case cases[] = {
        {GL_FLOAT, 1, false},         {GL_FLOAT_VEC2, 2, false},      {GL_FLOAT_VEC3, 3, false},
        {GL_FLOAT_VEC4, 4, false},    {GL_INT, 1, true},              {GL_BOOL, 1, true},
        {GL_INT_VEC2, 2, true},       {GL_BOOL_VEC2, 2, true},        {GL_INT_VEC3, 3, true},
        {GL_BOOL_VEC3, 3, true},      {GL_INT_VEC4, 4, true},         {GL_BOOL_VEC4, 4, true},
        {GL_SAMPLER_1D, 1, true},     {GL_SAMPLER_2D_RECT_SHADOW, 1, true},
        {GL_SAMPLER_CUBE, 1, true},   {GL_FLOAT_MAT2, 8, false},      {GL_FLOAT_MAT2x3, 8, false},
        {GL_FLOAT_MAT2x4, 8, false},  {GL_FLOAT_MAT3, 12, false},     {GL_FLOAT_MAT3x2, 12, false},
        {GL_FLOAT_MAT3x4, 12, false}, {GL_FLOAT_MAT4, 16, false},     {GL_FLOAT_MAT4x2, 16, false},
        {GL_FLOAT_MAT4x3, 16, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.size, zvStateGetUniformSize(c.type)) << std::hex << c.type;
        EXPECT_EQ(c.isInt, zvStateIsIntUniform(c.type) != 0) << std::hex << c.type;
    }
    EXPECT_FALSE(logged("unknown uniform type"));
    EXPECT_EQ(16, zvStateGetUniformSize(0x1234));
    EXPECT_TRUE(logged("zvStateGetUniformSize: unknown uniform type 0x1234"));
    EXPECT_FALSE(zvStateIsIntUniform(GL_SAMPLER_2D_RECT_SHADOW + 1));
}

TEST_F(GLSLTest, HardwareIds)
{
    makeProgram();
    EXPECT_EQ(1u, zvStateGetShaderHWID(1));
    EXPECT_EQ(10u, zvStateGetProgramHWID(10));
    EXPECT_EQ(0u, zvStateGetShaderHWID(5));
    EXPECT_FALSE(logged("Unknown shader 5"));
    shader(2)->hwid = 77;
    program(10)->hwid = 78;
    EXPECT_EQ(77u, zvStateGetShaderHWID(2));
    EXPECT_TRUE(logged("Assertion failed: !pShader || pShader->hwid == id"));
    EXPECT_EQ(2u, zvStateGLSLShaderHWIDtoID(77));
    EXPECT_EQ(10u, zvStateGLSLProgramHWIDtoID(78));
    EXPECT_EQ(1234u, zvStateGLSLShaderHWIDtoID(1234));
    EXPECT_EQ(1234u, zvStateGLSLProgramHWIDtoID(1234));
}

TEST_F(GLSLTest, CacheRoundTrip)
{
    makeProgram();
    EXPECT_EQ(-1, zvStateGetUniformLocation(10, "tint"));
    EXPECT_TRUE(logged("zvStateGetUniformLocation called for uncached uniforms"));
    EXPECT_EQ(-1, zvStateGetAttribLocation(10, "pos"));
    EXPECT_TRUE(logged("zvStateGetAttribLocation called for uncached attribs"));
    EXPECT_FALSE(zvStateIsProgramUniformsCached(10));

    const std::vector<std::pair<GLint, std::string>> uniforms = {{0, "tint"}, {3, "m[0]"}, {7, ""}, {-1, "x"}};
    auto bytes = packCache(uniforms);
    zvStateGLSLProgramCacheUniforms(10, GLsizei(bytes.size()), bytes.data());
    EXPECT_TRUE(zvStateIsProgramUniformsCached(10));
    for (const auto &[loc, name] : uniforms)
        EXPECT_EQ(loc, zvStateGetUniformLocation(10, name.c_str())) << name;
    EXPECT_EQ(-1, zvStateGetUniformLocation(10, "absent"));
    const ZVGLSLProgram *p = program(10);
    ASSERT_EQ(4u, p->uniformCount);
    for (GLuint i = 0; i < 4; i++) {
        EXPECT_EQ(nullptr, p->uniformCache[i].data);
        EXPECT_EQ(0u, p->uniformCache[i].type);
    }

    const std::vector<std::pair<GLint, std::string>> attribs = {{0, "pos"}, {5, "colour"}};
    bytes = packCache(attribs);
    zvStateGLSLProgramCacheAttribs(10, GLsizei(bytes.size()), bytes.data());
    EXPECT_TRUE(zvStateIsProgramAttribsCached(10));
    EXPECT_EQ(5, zvStateGetAttribLocation(10, "colour"));
    EXPECT_EQ(0, zvStateGetAttribLocation(10, "pos"));

    // A second fill replaces the first.
    bytes = packCache({{9, "tint"}});
    zvStateGLSLProgramCacheUniforms(10, GLsizei(bytes.size()), bytes.data());
    EXPECT_TRUE(logged("zvStateGLSLProgramCacheUniforms: this shouldn't happen!"));
    EXPECT_EQ(9, zvStateGetUniformLocation(10, "tint"));
    EXPECT_EQ(1u, program(10)->uniformCount);

    // A link empties both caches and marks both unsynced.
    zvStateLinkProgram(10);
    EXPECT_FALSE(zvStateIsProgramUniformsCached(10));
    EXPECT_FALSE(zvStateIsProgramAttribsCached(10));
    EXPECT_EQ(0u, program(10)->uniformCount);
    EXPECT_EQ(0u, program(10)->attribCount);
    EXPECT_FALSE(zvStateIsProgramUniformsCached(3));
    EXPECT_TRUE(logged("Unknown program 3"));
}

TEST_F(GLSLTest, CacheFormatErrors)
{
    makeProgram();
    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        GLsizei size;  // kWhole: the whole vector
        const char *message;
        GLuint kept;
        bool synced;
    };
    constexpr GLsizei kWhole = INT_MIN;
    auto two = packCache({{4, "ab"}, {5, "cde"}});  // 4 + 10 + 11 bytes
    auto longName = two;
    putWord(longName, 4 + 10 + 4, 4);  // the second name runs 1 byte past the end
    auto hugeName = two;
    putWord(hugeName, 4 + 4, 0xFFFFFFFFu);
    auto hugeCount = two;
    putWord(hugeCount, 0, 0xFFFFFFFFu);
    auto trailing = two;
    trailing.push_back(0);
    const Case cases[] = {
        {"count 0 in 4 bytes", packCache({}), kWhole, nullptr, 0, true},
        {"3 bytes", packCache({}), 3, "data too short", 0, false},
        {"negative size", two, -5, "data too short", 0, false},
        {"a name past the end", longName, kWhole, "out of data reading uniform's name 1", 1, false},
        {"a name length of 2^32-1", hugeName, kWhole, "out of data reading uniform's name 0", 0, false},
        {"entries cut off", two, 4 + 10 + 5, "out of data reading uniform 1", 1, false},
        {"a count beyond the data", hugeCount, kWhole, "out of data reading uniform 2", 2, false},
        {"trailing bytes", trailing, kWhole, "Assertion failed: cbRead==cbData", 2, true},
    };
    for (const Case &c : cases) {
        log.clear();
        GLsizei size = c.size == kWhole ? GLsizei(c.bytes.size()) : c.size;
        zvStateGLSLProgramCacheUniforms(10, size, c.bytes.data());
        const ZVGLSLProgram *p = program(10);
        EXPECT_EQ(c.kept, p->uniformCount) << c.what;
        EXPECT_EQ(c.synced, p->uniformCacheFilled != 0) << c.what;
        if (c.message) {
            EXPECT_TRUE(logged(c.message)) << c.what;
        }
        for (GLuint i = 0; i < p->uniformCount; i++)
            EXPECT_NE(nullptr, p->uniformCache[i].name) << c.what;
    }
    // An unsynced cache answers nothing, whatever it kept.
    zvStateGLSLProgramCacheUniforms(10, GLsizei(longName.size()), longName.data());
    EXPECT_EQ(-1, zvStateGetUniformLocation(10, "ab"));
    auto attribs = packCache({{1, "p"}});
    zvStateGLSLProgramCacheAttribs(10, GLsizei(attribs.size() - 1), attribs.data());
    EXPECT_TRUE(logged("zvStateGLSLProgramCacheAttribs: out of data reading attrib's name 0"));
    EXPECT_FALSE(zvStateIsProgramAttribsCached(10));
}

// Every cut and many corruptions of a valid blob: the parser stays inside
// the bytes (the sanitizers watch), keeps only whole entries and marks the
// cache synced only when it read every announced entry.
TEST_F(GLSLTest, TruncatedAndCorruptedCaches)
{
    makeProgram();
    const auto blob = packCache({{1, "alpha"}, {2, "b"}, {3, ""}, {4, "delta_delta"}});
    std::mt19937 rng(7);
    for (int round = 0; round < 600; round++) {
        std::vector<unsigned char> bytes = blob;
        size_t size = bytes.size();
        if (round < int(blob.size()) + 1) {
            size = static_cast<size_t>(round);
        } else {
            for (int k = 0; k < 3; k++)
                bytes[rng() % bytes.size()] = static_cast<unsigned char>(rng());
            size = rng() % (bytes.size() + 1);
        }
        // Exactly the bytes given, so that a read past them is caught.
        std::vector<unsigned char> exact(bytes.begin(), bytes.begin() + static_cast<long>(size));
        const unsigned char *data = exact.empty() ? nullptr : exact.data();
        zvStateGLSLProgramCacheUniforms(10, GLsizei(size), data);
        zvStateGLSLProgramCacheAttribs(10, GLsizei(size), data);
        const ZVGLSLProgram *p = program(10);
        uint32_t announced = 0;
        if (size >= 4)
            std::memcpy(&announced, exact.data(), 4);
        EXPECT_LE(p->uniformCount, announced);
        EXPECT_LE(size_t(p->uniformCount) * 8, size);
        EXPECT_EQ(p->uniformCacheFilled != 0, size >= 4 && p->uniformCount == announced);
        EXPECT_EQ(p->uniformCount, p->attribCount);
        if (round == int(blob.size())) {
            EXPECT_TRUE(p->uniformCacheFilled);
        }
    }
}

TEST_F(GLSLTest, DestroyingAContextFreesItsObjects)
{
    ZVContext *c = zvStateCreateContext(nullptr, 0, a);
    zvStateSetCurrent(c);
    makeProgram();
    zvStateLinkProgram(10);
    zvStateDeleteShader(1);
    auto bytes = packCache({{0, "u"}});
    zvStateGLSLProgramCacheUniforms(10, GLsizei(bytes.size()), bytes.data());
    zvStateUseProgram(10);
    zvStateSetCurrent(a);
    log.clear();
    zvStateDestroyContext(c);
    EXPECT_FALSE(logged("Assertion failed")) << (log.warnings().empty() ? "" : log.warnings()[0]);
    EXPECT_EQ(a, GetCurrentContext());
}

// ---------------------------------------------------------------------------
// Switch.

TEST_F(GLSLTest, SwitchSelectsTheTargetsProgram)
{
    zvStateSetCurrent(b);
    ASSERT_EQ(20u, zvStateCreateProgram(20));
    zvStateLinkProgram(20);
    zvStateUseProgram(20);
    zvStateSetCurrent(a);
    zvStateGLSLSwitch(a, a);
    EXPECT_TRUE(glslCalls().empty());
    zvStateSwitchContext(a, b);
    auto calls = glslCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("UseProgram(20)", calls[0].text());
    rec.clear();
    zvStateSwitchContext(b, a);
    calls = glslCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("UseProgram(0)", calls[0].text());
    // Two contexts without programs: nothing.
    rec.clear();
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateGLSLSwitch(a, c);
    EXPECT_TRUE(glslCalls().empty());
}

// The selection goes out only when the program the real GL runs is not the
// target's: not for a second identical switch, not between contexts that
// use the same program, and not for a program that was never linked (the
// real GL keeps what it ran).
TEST_F(GLSLTest, SwitchSelectsOnlyWhatTheRealGLDoesNotRun)
{
    for (ZVContext *c : {a, b}) {
        zvStateSetCurrent(c);
        zvStateCreateProgram(20);
        zvStateLinkProgram(20);
        zvStateUseProgram(20);
    }
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(c);
    zvStateCreateProgram(30);
    zvStateUseProgram(30);  // never linked
    EXPECT_EQ(0u, c->glsl.programInUse);
    zvStateSetCurrent(a);
    rec.clear();
    zvStateGLSLSwitch(a, b);
    EXPECT_TRUE(glslCalls().empty());
    zvStateGLSLSwitch(b, c);
    ASSERT_EQ(1u, glslCalls().size());
    EXPECT_EQ("UseProgram(0)", glslCalls()[0].text());
    rec.clear();
    zvStateGLSLSwitch(b, c);
    EXPECT_TRUE(glslCalls().empty());
    zvStateGLSLSwitch(c, a);
    ASSERT_EQ(1u, glslCalls().size());
    EXPECT_EQ("UseProgram(20)", glslCalls()[0].text());
}

TEST_F(GLSLTest, ResyncRecreatesEverything)
{
    // Context b: shader 1 in a linked snapshot with a text, then detached;
    // shader 2 attached since; a binding, validation and one cached uniform
    // with its value, one without.
    zvStateSetCurrent(b);
    zvStateCreateShader(1, GL_VERTEX_SHADER);
    zvStateCompileShader(1);
    zvStateCreateShader(2, GL_FRAGMENT_SHADER);
    zvStateCreateProgram(10);
    zvStateAttachShader(10, 1);
    zvStateBindAttribLocation(10, 3, "colour");
    zvStateValidateProgram(10);
    zvStateLinkProgram(10);
    ZVGLSLProgram *p = zvStateGetProgramObj(10);
    auto *copy = static_cast<ZVGLSLShader *>(zvHashtableSearch(p->activeState.attachedShaders, 1));
    copy->source = zvStrdup("snapshot text");
    zvStateDetachShader(10, 1);
    zvStateAttachShader(10, 2);
    zvStateGetShaderObj(2)->source = zvStrdup("fragment text");
    zvStateDeleteShader(1);  // the snapshot still holds it
    auto bytes = packCache({{0, "tint"}, {1, "unset"}});
    zvStateGLSLProgramCacheUniforms(10, GLsizei(bytes.size()), bytes.data());
    p->uniformCache[0].type = GL_FLOAT_VEC4;
    static const GLfloat kTint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    p->uniformCache[0].data = zvAlloc(sizeof kTint);
    std::memcpy(p->uniformCache[0].data, kTint, sizeof kTint);
    p->uniformCache[1].type = GL_FLOAT_MAT3;  // no data: passed over
    zvStateUseProgram(10);
    b->glsl.resyncPending = GL_TRUE;
    zvStateSetCurrent(a);

    // New names from the real GL: shaders 101 and 102 in some order, the
    // program 200.
    GLuint nextShader = 101;
    rec.setHook(ZV_SLOT_CreateShader, [this, &nextShader](const RecordedCall &) {
        rec.setReturn(ZV_SLOT_CreateShader, nextShader++);
    });
    rec.setReturn(ZV_SLOT_CreateProgram, GLuint(200));
    rec.setReturn(ZV_SLOT_GetUniformLocation, GLint(6));
    std::vector<GLfloat> sent;
    rec.setHook(ZV_SLOT_Uniform4fv, [&sent](const RecordedCall &c) {
        const auto *v = reinterpret_cast<const GLfloat *>(c.args[2].asPointer());
        sent.assign(v, v + 4);
    });
    rec.clear();
    zvStateGLSLSwitch(a, b);
    EXPECT_FALSE(b->glsl.resyncPending);

    const GLuint hw1 = static_cast<ZVGLSLShader *>(zvHashtableSearch(b->glsl.shaders, 1))->hwid;
    const GLuint hw2 = static_cast<ZVGLSLShader *>(zvHashtableSearch(b->glsl.shaders, 2))->hwid;
    ASSERT_TRUE((hw1 == 101 && hw2 == 102) || (hw1 == 102 && hw2 == 101));
    EXPECT_EQ(200u, p->hwid);
    EXPECT_EQ(hw1, copy->hwid);
    std::vector<std::string> got;
    for (const RecordedCall &c : glslCalls()) {
        std::string t = c.text();
        // Texts and names are pointers: the leading arguments stand for them.
        if (c.name == "ShaderSource" || c.name == "GetUniformLocation")
            t = c.name + "(" + std::to_string(c.args[0].asInt()) + ")";
        if (c.name == "BindAttribLocation" || c.name == "Uniform4fv")
            t = c.name + "(" + std::to_string(c.args[0].asInt()) + "," + std::to_string(c.args[1].asInt()) + ")";
        if (c.name == "BindAttribLocation") {
            EXPECT_STREQ("colour", reinterpret_cast<const char *>(c.args[2].asPointer()));
        }
        got.push_back(t);
    }
    const auto h1 = std::to_string(hw1);
    const auto h2 = std::to_string(hw2);
    const std::string vertex = "CreateShader(0x8b31)";
    const std::string fragment = "CreateShader(0x8b30)";
    std::vector<std::string> want = {
        hw1 == 101 ? vertex : fragment,
        hw1 == 101 ? fragment : vertex,
        "CreateProgram()",
        "ShaderSource(" + h1 + ")",
        "CompileShader(" + h1 + ")",
        "AttachShader(200," + h1 + ")",
        "BindAttribLocation(200,3)",
        "ValidateProgram(200)",
        "LinkProgram(200)",
        "UseProgram(200)",
        "GetUniformLocation(200)",
        "Uniform4fv(6,1)",
        "DetachShader(200," + h1 + ")",
        "ShaderSource(" + h2 + ")",
        "AttachShader(200," + h2 + ")",
        "ShaderSource(" + h2 + ")",
        "DeleteShader(" + h1 + ")",
    };
    // The last walk over the shaders goes in table order: shader 2 sends
    // its text again, shader 1 (deleted) is deleted. The program the
    // re-creation left in use is the target's: no second selection.
    ASSERT_EQ(want.size(), got.size());
    std::sort(got.begin() + 15, got.end());
    std::sort(want.begin() + 15, want.end());
    EXPECT_EQ(want, got);
    EXPECT_EQ(std::vector<GLfloat>(kTint, kTint + 4), sent);
    // The uniform values went out and are let go; the cache keeps its names
    // and locations, so lookups still answer. The working shader's text is
    // consumed, the snapshot keeps its own.
    ASSERT_EQ(2u, p->uniformCount);
    EXPECT_EQ(nullptr, p->uniformCache[0].data);
    EXPECT_TRUE(p->uniformCacheFilled);
    zvStateSetCurrent(b);
    EXPECT_EQ(0, zvStateGetUniformLocation(10, "tint"));
    EXPECT_EQ(1, zvStateGetUniformLocation(10, "unset"));
    zvStateSetCurrent(a);
    EXPECT_EQ(nullptr, zvStateGetShaderObj(2));  // a's table: b's objects are not a's
    EXPECT_EQ(nullptr, static_cast<ZVGLSLShader *>(zvHashtableSearch(b->glsl.shaders, 2))->source);
    EXPECT_STREQ("snapshot text", copy->source);

    // A second identical switch sends nothing.
    rec.clear();
    zvStateGLSLSwitch(a, b);
    EXPECT_TRUE(glslCalls().empty());
}

// The GLSL step of a switch comes after the hint group's and before the
// current attributes'.
TEST_F(GLSLTest, SwitchStepSitsBetweenHintsAndCurrentAttributes)
{
    zvStateSetCurrent(b);
    zvStateCreateProgram(20);
    zvStateLinkProgram(20);
    zvStateUseProgram(20);
    // What a sets marks b: the switch brings b's own values back.
    zvStateSetCurrent(a);
    zvStateHint(GL_FOG_HINT, GL_NICEST);
    zvStateColor4f(0.5f, 0.25f, 0.125f, 1.0f);
    rec.clear();
    zvStateSwitchContext(a, b);
    const std::vector<std::string> texts = calls();
    auto at = [&texts](const std::string &prefix) {
        for (size_t i = 0; i < texts.size(); i++)
            if (texts[i].rfind(prefix, 0) == 0)
                return long(i);
        return -1L;
    };
    const long hint = at("Hint("), use = at("UseProgram("), colour = at("Color4fv(");
    ASSERT_GE(hint, 0);
    ASSERT_GE(use, 0);
    ASSERT_GE(colour, 0);
    EXPECT_LT(hint, use);
    EXPECT_LT(use, colour);
}

// A thread without a current context.
TEST(GLSLWithoutContext, LookupsFindNothing)
{
    zvStateInit();
    {
        ZVLogCapture log;
        std::thread([] {
            EXPECT_EQ(nullptr, zvStateGetShaderObj(1));
            EXPECT_EQ(nullptr, zvStateGetProgramObj(1));
            EXPECT_EQ(0u, zvStateCreateShader(1, GL_VERTEX_SHADER));
            EXPECT_EQ(0u, zvStateCreateProgram(2));
            EXPECT_EQ(-1, zvStateGetUniformLocation(2, "u"));
            EXPECT_EQ(7u, zvStateGLSLShaderHWIDtoID(7));
        }).join();
        EXPECT_TRUE(log.warned("zvStateGetShaderObj called without current ctx"));
        EXPECT_TRUE(log.warned("zvStateGetProgramObj called without current ctx"));
    }
    zvStateDestroy();
}

// The embedding code walks a context's tables with the callbacks the
// library uses itself: copies into a snapshot it owns, releases through the
// context, re-creation in the real GL.
TEST_F(GLSLTest, WalkCallbacksServeTheEmbeddingCode)
{
    makeProgram();
    ZVGLSLProgram *p = program(10);
    ZVGLSLProgramState snapshot{};
    snapshot.attachedShaders = zvAllocHashtable();
    zvHashtableWalk(p->workingState.attachedShaders, zvStateCopyShaderCB, &snapshot);
    auto *copy = static_cast<ZVGLSLShader *>(zvHashtableSearch(snapshot.attachedShaders, 2));
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(shader(2), copy);
    EXPECT_EQ(GLenum(GL_FRAGMENT_SHADER), copy->type);
    EXPECT_EQ(2u, shader(1)->refCount);
    EXPECT_EQ(2u, shader(2)->refCount);

    // The copies let go: a deleted shader whose last holder they were goes.
    zvStateDetachShader(10, 1);
    zvStateDeleteShader(1);
    ASSERT_NE(nullptr, shader(1));
    zvHashtableWalk(snapshot.attachedShaders, zvStateFakeDecRefCountCB, a);
    EXPECT_EQ(nullptr, shader(1));
    EXPECT_EQ(1u, shader(2)->refCount);
    // A copy whose shader is gone is reported and changes nothing.
    zvStateFakeDecRefCountCB(1, zvHashtableSearch(snapshot.attachedShaders, 1), a);
    EXPECT_TRUE(logged("zvStateFakeDecRefCountCB: NULL pRealShader"));
    EXPECT_EQ(1u, shader(2)->refCount);
    zvFreeHashtable(snapshot.attachedShaders, zvFree);

    // An unlinked program is created and given its working shaders; it is
    // not selected (the real GL refuses it).
    rec.setReturn(ZV_SLOT_CreateProgram, GLuint(300));
    rec.clear();
    zvStateGLSLCreateProgramCB(10, p, a);
    EXPECT_EQ(300u, p->hwid);
    std::vector<std::string> got;
    for (const RecordedCall &c : glslCalls())
        got.push_back(c.text());
    const std::vector<std::string> want = {"CreateProgram()", "AttachShader(300,2)"};
    EXPECT_EQ(want, got);
}

// Without a context argument each callback works on the current context.
TEST_F(GLSLTest, WalkCallbacksWithoutAContextUseTheCurrentOne)
{
    makeProgram();
    ZVGLSLProgram *p = program(10);
    zvStateLinkProgram(10);  // a snapshot holding 1 and 2
    EXPECT_EQ(2u, shader(1)->refCount);
    zvHashtableWalk(p->activeState.attachedShaders, zvStateFakeDecRefCountCB, nullptr);
    EXPECT_EQ(1u, shader(1)->refCount);
    EXPECT_EQ(1u, shader(2)->refCount);

    // The copy has no snapshot to go into: nothing is made or counted.
    zvHashtableWalk(p->workingState.attachedShaders, zvStateCopyShaderCB, nullptr);
    EXPECT_EQ(1u, shader(1)->refCount);

    shader(1)->hwid = 41;
    rec.setReturn(ZV_SLOT_CreateProgram, GLuint(300));
    rec.clear();
    zvStateGLSLCreateProgramCB(10, p, nullptr);
    EXPECT_EQ(300u, p->hwid);
    bool attached41 = false;
    for (const RecordedCall &c : glslCalls())
        attached41 = attached41 || c.text() == "AttachShader(300,41)";
    EXPECT_TRUE(attached41);  // the snapshot copy took the current context's name of shader 1
    EXPECT_EQ(300u, a->glsl.programInUse);

    // Without a current context they report and change nothing.
    std::thread([p] {
        zvStateGLSLCreateProgramCB(10, p, nullptr);
        zvStateFakeDecRefCountCB(1, p, nullptr);
    }).join();
    EXPECT_EQ(300u, p->hwid);
}
