// The preload library run under a real GL program: the probe draws three
// bands through client arrays, buffer objects and a multi-draw, finding its
// functions by symbol, eglGetProcAddress and dlsym. Under the preload its
// answers must be those it gets from Mesa alone, every lookup must hand out
// the preload's function, and the summary must count what the stage
// converted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#if defined(ZV_PRELOAD_LIBRARY) && defined(ZV_PRELOAD_PROBE)

namespace {

struct ProbeRun {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;

    // The rest of the first line of standard output that starts with `key`
    // and a blank.
    std::string line(const std::string &key) const
    {
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(key + " ", 0) == 0)
                return l.substr(key.size() + 1);
        return {};
    }
    std::vector<std::string> lines(const std::string &key) const
    {
        std::vector<std::string> found;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(key + " ", 0) == 0)
                found.push_back(l.substr(key.size() + 1));
        return found;
    }
    // The preload's summary line on standard error, or "".
    std::string summary() const
    {
        std::istringstream in(err);
        for (std::string l; std::getline(in, l);)
            if (l.rfind("arrayspu-preload: ", 0) == 0 && l.find("draw calls converted") != std::string::npos)
                return l;
        return {};
    }
};

std::string slurp(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The probe's environment: this process's, without the preload's variables,
// with `changes` applied (an empty value leaves the variable out). A
// sanitizer build's probe has its runtime linked in while the preload comes
// before it, and Mesa's driver keeps blocks until exit: the sanitizer is told
// both.
std::vector<std::string> probeEnvironment(const std::vector<std::pair<std::string, std::string>> &changes)
{
    std::vector<std::pair<std::string, std::string>> vars;
    for (char **e = environ; *e; e++) {
        std::string entry = *e;
        size_t eq = entry.find('=');
        if (eq != std::string::npos)
            vars.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    auto set = [&vars](const std::string &name, const std::string &value) {
        std::erase_if(vars, [&name](const auto &v) { return v.first == name; });
        if (!value.empty())
            vars.emplace_back(name, value);
    };
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    set("ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0:detect_leaks=0");
    for (const char *name : {"ARRAYSPU_SUMMARY", "ARRAYSPU_PATH", "LD_PRELOAD"})
        set(name, "");
    for (const auto &[name, value] : changes)
        set(name, value);
    std::vector<std::string> env;
    for (const auto &[name, value] : vars)
        env.push_back(name + "=" + value);
    return env;
}

// Runs the probe with the given environment changes and arguments.
ProbeRun runProbe(const std::vector<std::pair<std::string, std::string>> &changes, const std::vector<std::string> &args = {})
{
    std::vector<std::string> env = probeEnvironment(changes);
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{ZV_PRELOAD_PROBE};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    char outPath[] = "/tmp/zv-preload-out-XXXXXX";
    char errPath[] = "/tmp/zv-preload-err-XXXXXX";
    int outFd = mkstemp(outPath);
    int errFd = mkstemp(errPath);
    ProbeRun run;
    if (outFd < 0 || errFd < 0)
        return run;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    close(outFd);
    close(errFd);
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    unlink(outPath);
    unlink(errPath);
    return run;
}

const std::pair<std::string, std::string> kPreload{"LD_PRELOAD", ZV_PRELOAD_LIBRARY};
const std::pair<std::string, std::string> kSummary{"ARRAYSPU_SUMMARY", "1"};

// What Mesa itself gives the probe: red, green and blue bands on black; the
// current colour untouched by the colour array's draw; GL_INVALID_VALUE for a
// negative count; the indices written through glMapBuffer in Mesa's own
// buffer; no error left at the end.
constexpr std::pair<const char *, const char *> kMesaAnswers[] = {
    {"pixels", "ff0000ff 00ff00ff 0000ffff"},
    {"current", "1 1 1 1"},
    {"negative-count", "0x501"},
    {"mesa-buffer", "ok"},
    {"error", "0x0"},
};

void expectMesaAnswers(const ProbeRun &r)
{
    for (const auto &[key, value] : kMesaAnswers)
        EXPECT_EQ(value, r.line(key)) << key;
}

class Preload : public ::testing::Test {
protected:
    static void SetUpTestSuite() { native = runProbe({kSummary}); }
    static ProbeRun native;
};
ProbeRun Preload::native;

TEST_F(Preload, NativeRunDrawsTheBandsWithoutASummary)
{
    ASSERT_EQ(0, native.status) << native.err;
    expectMesaAnswers(native);
    EXPECT_EQ("", native.summary());
    for (const std::string &lib : native.lines("lookup"))
        EXPECT_EQ(std::string::npos, lib.find("arrayspu-preload")) << lib;
}

TEST_F(Preload, DrawsWhatMesaDrawsAndCountsTheConversions)
{
    ProbeRun r = runProbe({kPreload, kSummary});
    ASSERT_EQ(0, r.status) << r.err;
    expectMesaAnswers(r);
    // DrawArrays and DrawElements of six vertices each, and a MultiDrawArrays
    // of two triangles: four primitives, eighteen vertices.
    EXPECT_EQ("arrayspu-preload: 4 draw calls converted, 0 drawn by Mesa as they are, 18 vertices sent (1 of 1 "
              "contexts staged)", r.summary())
        << r.err;
}

TEST_F(Preload, EveryWayOfFindingAFunctionGivesThePreloads)
{
    ProbeRun r = runProbe({kPreload});
    ASSERT_EQ(0, r.status) << r.err;
    std::vector<std::string> libs = r.lines("lookup");
    ASSERT_EQ(4u, libs.size()) << r.out;  // symbol, eglGetProcAddress, glXGetProcAddressARB, dlsym
    for (const std::string &lib : libs)
        EXPECT_NE(std::string::npos, lib.find("libarrayspu-preload.so")) << lib;
}

TEST_F(Preload, SummaryOnlyWhenAskedFor)
{
    ProbeRun quiet = runProbe({kPreload});
    ASSERT_EQ(0, quiet.status) << quiet.err;
    EXPECT_EQ("", quiet.summary());
    ProbeRun off = runProbe({kPreload, {"ARRAYSPU_SUMMARY", "0"}});
    EXPECT_EQ("", off.summary());
}

TEST_F(Preload, EachContextDrawsWithItsOwnArrays)
{
    // A's arrays are set, B's set and drawn, then A's drawn: each context
    // shows only its own band. A is destroyed while current, then released.
    constexpr const char *kBands = "ff0000ff 000000ff 000000ff 00ff00ff";
    ProbeRun alone = runProbe({}, {"--two"});
    ASSERT_EQ(0, alone.status) << alone.err;
    EXPECT_EQ(kBands, alone.line("two"));
    ProbeRun r = runProbe({kPreload, kSummary}, {"--two"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(kBands, r.line("two"));
    EXPECT_EQ("arrayspu-preload: 2 draw calls converted, 0 drawn by Mesa as they are, 12 vertices sent (2 of 2 "
              "contexts staged)", r.summary());
}

TEST_F(Preload, SharedContextsPackBuffersAndDrawsTheStageCannotConvert)
{
    // A buffer filled in one context draws in a context sharing with it; a
    // pack buffer Mesa filled reads back through a mapping; a half-float
    // array goes to Mesa as it is; a buffer name never generated binds and
    // takes its data. The same answers as Mesa's own.
    ProbeRun alone = runProbe({}, {"--shared"});
    ASSERT_EQ(0, alone.status) << alone.err;
    EXPECT_EQ("ff0000ff", alone.line("shared"));
    EXPECT_EQ("00ff00ff", alone.line("half"));
    EXPECT_EQ("ff0000ff", alone.line("pack"));
    EXPECT_EQ("1024", alone.line("ungenerated"));
    ProbeRun r = runProbe({kPreload, kSummary}, {"--shared"});
    ASSERT_EQ(0, r.status) << r.err;
    for (const char *key : {"shared", "half", "pack", "ungenerated", "error"})
        EXPECT_EQ(alone.line(key), r.line(key)) << key;
    EXPECT_EQ("arrayspu-preload: 1 draw calls converted, 1 drawn by Mesa as they are, 6 vertices sent (2 of 2 "
              "contexts staged)",
              r.summary());
}

// The round-trip mode switches Mesa to a default context and back before
// every draw and clear, through the state tracker: the picture stays Mesa's
// own only if the tracker holds every group's state as the program set it.
TEST_F(Preload, RoundTripsKeepAPictureDrawnUnderTheStateOfManyGroups)
{
    ProbeRun alone = runProbe({}, {"--state"});
    ASSERT_EQ(0, alone.status) << alone.err;
    ProbeRun plain = runProbe({kPreload, kSummary}, {"--state"});
    ASSERT_EQ(0, plain.status) << plain.err;
    ProbeRun r = runProbe({kPreload, kSummary, {"ARRAYSPU_ROUNDTRIP", "1"}}, {"--state"});
    ASSERT_EQ(0, r.status) << r.err;
    // The three bands differ from each other and from the clear colour.
    const std::string state = alone.line("state");
    ASSERT_EQ(26u, state.size()) << state;
    EXPECT_NE(state.substr(0, 8), state.substr(9, 8));
    EXPECT_NE(state.substr(9, 8), state.substr(18, 8));
    // A call Mesa refuses is refused alike under the stage: the tracker's
    // contexts have Mesa's extensions, and no round trip sends it again.
    EXPECT_EQ("0x500", alone.line("refused"));
    for (const ProbeRun *run : {&plain, &r}) {
        EXPECT_EQ(state, run->line("state"));
        EXPECT_EQ(alone.line("refused"), run->line("refused"));
        EXPECT_EQ(alone.line("error"), run->line("error"));
    }
    // One round trip before the clear, each of the three draws and each of
    // the three pixels read; none without the mode.
    EXPECT_EQ(std::string::npos, plain.summary().find("round trips"));
    EXPECT_NE(std::string::npos, r.summary().find(", 7 round trips sending ")) << r.summary();
    EXPECT_NE(std::string::npos, r.summary().find("(0 contexts left the mode)")) << r.summary();
}

// Unusual but legal programs: each answer under the preload, plain and in
// the round-trip mode, is the one Mesa gives alone.
struct UnusualProgram {
    const char *mode;
    std::vector<const char *> keys;
};

class PreloadUnusual : public ::testing::TestWithParam<UnusualProgram> {};

TEST_P(PreloadUnusual, AnswersAsMesaAlone)
{
    const UnusualProgram &p = GetParam();
    ProbeRun alone = runProbe({}, {p.mode});
    ASSERT_EQ(0, alone.status) << alone.err;
    ProbeRun plain = runProbe({kPreload}, {p.mode});
    ProbeRun trips = runProbe({kPreload, {"ARRAYSPU_ROUNDTRIP", "1"}}, {p.mode});
    for (const ProbeRun *r : {&plain, &trips}) {
        ASSERT_EQ(0, r->status) << r->err;
        for (const char *key : p.keys) {
            EXPECT_NE("", alone.line(key)) << key;
            EXPECT_EQ(alone.line(key), r->line(key)) << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, PreloadUnusual,
    ::testing::Values(
        // A buffer deleted in a sharing context while another context's
        // array uses it: that array keeps it, and draws from it.
        UnusualProgram{"--deleted-shared", {"deleted", "error"}},
        // A pop restores the array-buffer binding; 20 nested pushes meet the
        // stack's limit where Mesa's does, with the same errors.
        UnusualProgram{"--client-stack", {"restored", "nested", "stack", "error"}},
        // Stipples given under other unpack states than the defaults, one of
        // them from an unpack buffer: round trips send them under the
        // defaults, as the tracker read them.
        UnusualProgram{"--stipple", {"stipple", "error"}},
        // Client arrays, the pixel store and a buffer binding set while a
        // list is compiled: GL runs those calls at once.
        UnusualProgram{"--compile-immediate", {"immediate", "error"}}),
    [](const ::testing::TestParamInfo<UnusualProgram> &info) {
        std::string name;
        for (const char *c = info.param.mode; *c; c++)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

// Calls GL runs at once while a list is compiled (the pixel store, here)
// reach the tracker then too: the context stays in the round-trip mode, and
// the trips after the list send what the program set.
TEST_F(Preload, CallsRunAtOnceWhileCompilingKeepTheContextInTheMode)
{
    ProbeRun alone = runProbe({}, {"--compile-immediate"});
    ASSERT_EQ(0, alone.status) << alone.err;
    ProbeRun r = runProbe({kPreload, kSummary, {"ARRAYSPU_ROUNDTRIP", "1"}}, {"--compile-immediate"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(alone.line("immediate"), r.line("immediate"));
    EXPECT_EQ(alone.line("error"), r.line("error"));
    EXPECT_NE(std::string::npos, r.summary().find("(0 contexts left the mode)")) << r.summary();
}

// A round trip sends only values GL takes and leaves Mesa's error state as
// the program left it: the program reads its own errors, and only those,
// also when a refused value reached the tracker; a switch with attribute
// levels pushed keeps the context in the mode without a warning.
TEST_F(Preload, RoundTripsLeaveTheProgramItsOwnErrors)
{
    ProbeRun alone = runProbe({}, {"--errors"});
    ASSERT_EQ(0, alone.status) << alone.err;
    EXPECT_EQ("0x500 0x501 0x0 0x0", alone.line("errors"));
    ProbeRun r = runProbe({kPreload, kSummary, {"ARRAYSPU_ROUNDTRIP", "1"}}, {"--errors"});
    ASSERT_EQ(0, r.status) << r.err;
    for (const char *key : {"errors", "pushed", "popped"})
        EXPECT_EQ(alone.line(key), r.line(key)) << key << "\n" << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("attribute stacks weren't empty")) << r.err;
    EXPECT_NE(std::string::npos, r.summary().find("(0 contexts left the mode), ")) << r.summary();
}

// A texture, its unit's matrix and coordinates on the second unit, and the
// current colour in two formats: round trips keep the picture, and the
// context stays in the mode.
TEST_F(Preload, RoundTripsKeepTexturesOfTheSecondUnitAndCurrentAttributes)
{
    ProbeRun alone = runProbe({}, {"--units"});
    ASSERT_EQ(0, alone.status) << alone.err;
    EXPECT_EQ("008000ff 00ffffff", alone.line("units"));
    ProbeRun r = runProbe({kPreload, kSummary, {"ARRAYSPU_ROUNDTRIP", "1"}}, {"--units"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(alone.line("units"), r.line("units")) << r.err;
    EXPECT_NE(std::string::npos, r.summary().find(", 5 round trips sending ")) << r.summary();
    EXPECT_NE(std::string::npos, r.summary().find("(0 contexts left the mode), 0 errors raised")) << r.summary();
    // The calls the trips sent, by group: the texture group's among them.
    const size_t groups = r.err.find("arrayspu-preload: round-trip calls by group:");
    ASSERT_NE(std::string::npos, groups) << r.err;
    const std::string line = r.err.substr(groups, r.err.find('\n', groups) - groups);
    EXPECT_NE(std::string::npos, line.find(" texture ")) << line;
    EXPECT_NE(std::string::npos, line.find(" current ")) << line;
}

// A GLSL program created, linked and used, its uniform set in Mesa, then
// fixed function: round trips unbind and bind the program again under
// Mesa's id and keep both bands.
TEST_F(Preload, RoundTripsKeepAGLSLProgramAndFixedFunctionAfterIt)
{
    ProbeRun alone = runProbe({}, {"--glsl"});
    ASSERT_EQ(0, alone.status) << alone.err;
    EXPECT_EQ("00ff00ff ff0000ff", alone.line("glsl"));
    ProbeRun r = runProbe({kPreload, kSummary, {"ARRAYSPU_ROUNDTRIP", "trace"}}, {"--glsl"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(alone.line("glsl"), r.line("glsl")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("round trip sends UseProgram 0x1")) << r.err;
    EXPECT_NE(std::string::npos, r.summary().find("(0 contexts left the mode), 0 errors raised")) << r.summary();
}

// The audit reads Mesa's state back with the hardware query before every
// round trip and compares the members it read; the queries Mesa refuses
// (state it does not have, such as the colour matrix) leave their members
// out and raise no error for the program or the summary.
TEST_F(Preload, AuditComparesTheMembersTheQueryReads)
{
    ProbeRun alone = runProbe({}, {"--state"});
    ASSERT_EQ(0, alone.status) << alone.err;
    ProbeRun r = runProbe({kPreload, kSummary, {"ARRAYSPU_ROUNDTRIP", "audit"}}, {"--state"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(alone.line("state"), r.line("state"));
    EXPECT_EQ(alone.line("error"), r.line("error"));
    EXPECT_EQ(std::string::npos, r.err.find("a round trip raised")) << r.err;
    unsigned long long audited = 0, differing = 0;
    const size_t at = r.summary().find("0 errors raised by round trips, ");
    ASSERT_NE(std::string::npos, at) << r.summary();
    ASSERT_EQ(2, std::sscanf(r.summary().c_str() + at, "0 errors raised by round trips, %llu members audited, %llu "
                                                        "differing", &audited, &differing))
        << r.summary();
    // Seven trips, each over more than a hundred members.
    EXPECT_GT(audited, 7u * 100u);
    EXPECT_LT(differing, audited);
}

// A display list that sets the current colour, a colour mask and a scale:
// after it runs, the hardware query reads the state back into the tracked
// context, so the context stays in the mode and its round trips keep the
// picture. A list holding a texture parameter, which the query does not
// read, takes the context out, and the summary says why.
TEST_F(Preload, StateSetByADisplayListIsReadBackOrTheContextLeavesWithTheReason)
{
    ProbeRun alone = runProbe({}, {"--list"});
    ASSERT_EQ(0, alone.status) << alone.err;
    EXPECT_EQ("00ffffff 0000ffff", alone.line("list"));
    ProbeRun r = runProbe({kPreload, kSummary, {"ARRAYSPU_ROUNDTRIP", "1"}}, {"--list"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(alone.line("list"), r.line("list")) << r.err;
    EXPECT_NE(std::string::npos,
              r.summary().find("(1 contexts left the mode: 1 for a display list holding glTexParameteri), 0 errors"))
        << r.summary();
}

TEST_F(Preload, CoreProfileContextStaysWithMesa)
{
    ProbeRun r = runProbe({kPreload, kSummary}, {"--core"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("arrayspu-preload: 0 draw calls converted, 0 drawn by Mesa as they are, 0 vertices sent (0 of 1 "
              "contexts staged)", r.summary());
}

TEST_F(Preload, WithoutTheStageTheProgramStillRunsOnMesa)
{
    ProbeRun r = runProbe({kPreload, kSummary, {"ARRAYSPU_PATH", "/nonexistent/libarrayspu.so"}});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("cannot load the array stage from /nonexistent/libarrayspu.so")) << r.err;
    expectMesaAnswers(r);
    EXPECT_EQ("arrayspu-preload: 0 draw calls converted, 0 drawn by Mesa as they are, 0 vertices sent (0 of 1 "
              "contexts staged)", r.summary());
}

}  // namespace

#endif
