// The Windows DLL as the framework's loader meets it: opened with
// LoadLibrary, started through SPULoad with a recording next stage, and
// driven through its dispatch tables and its exports (found by their plain
// names with GetProcAddress). Runs a context through creation, make-current,
// setters and their errors, drawing, a diff into a recording table, release
// at thread exit and destruction, then unloads the DLL while a thread still
// holds a context.
//   win_loader.exe [path of arrayspu.dll]
#include <windows.h>

#include "copy_list.h"
#include "loader_emulation.h"
#include "recording_table.h"
#include "zv_state.h"

#include <cstdio>
#include <string>
#include <vector>

using zvtest::Recorder;
using Texts = std::vector<std::string>;

namespace {

int failures = 0;
int checks = 0;

void check(bool ok, const char *what, int line)
{
    checks++;
    if (!ok) {
        failures++;
        std::printf("win_loader: line %d: check failed: %s\n", line, what);
    }
}
#define CHECK(expr) check((expr), #expr, __LINE__)

void checkTexts(const Texts &expected, const Texts &actual, int line)
{
    checks++;
    if (expected == actual)
        return;
    failures++;
    std::printf("win_loader: line %d: calls differ\n  expected:", line);
    for (const std::string &t : expected)
        std::printf(" %s", t.c_str());
    std::printf("\n  recorded:");
    for (const std::string &t : actual)
        std::printf(" %s", t.c_str());
    std::printf("\n");
}
#define CHECK_TEXTS(expected, actual) checkTexts((expected), (actual), __LINE__)

// The exports used here, with the types their declarations give them (the
// calling convention included).
#define ZV_IMPORTS(X)          \
    X(zvStateGetCurrent)       \
    X(zvStateMakeCurrent)      \
    X(zvStateCreateContextEx)  \
    X(zvStateDestroyContext)   \
    X(zvStateGetError)         \
    X(zvStateLineWidth)        \
    X(zvStateLineStipple)      \
    X(zvStateDiffAPI)          \
    X(zvStateDiffContext)      \
    X(zvStateSwitchContext)

struct Exports {
#define ZV_IMPORT_MEMBER(name) decltype(&::name) name = nullptr;
    ZV_IMPORTS(ZV_IMPORT_MEMBER)
#undef ZV_IMPORT_MEMBER
};

bool importAll(HMODULE module, Exports *api)
{
    bool all = true;
#define ZV_IMPORT_LOAD(name)                                                              \
    api->name = reinterpret_cast<decltype(api->name)>(                                    \
        reinterpret_cast<void (*)(void)>(GetProcAddress(module, #name)));                 \
    if (!api->name) {                                                                     \
        std::printf("win_loader: %s is not exported under its plain name\n", #name);     \
        all = false;                                                                      \
    }
    ZV_IMPORTS(ZV_IMPORT_LOAD)
#undef ZV_IMPORT_LOAD
    return all;
}

// A thread that makes a context current, waits for the go-ahead and ends
// with the context still current.
struct Holder {
    const Exports *api;
    ZVContext *ctx;
    HANDLE holding;  // set once the context is current on the thread
    HANDLE release;  // the thread ends once this is set
};

DWORD WINAPI holdContext(void *arg)
{
    auto *h = static_cast<Holder *>(arg);
    h->api->zvStateMakeCurrent(h->ctx);
    SetEvent(h->holding);
    WaitForSingleObject(h->release, INFINITE);
    return 0;
}

HANDLE startHolder(Holder *h)
{
    h->holding = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    h->release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, holdContext, h, 0, nullptr);
    WaitForSingleObject(h->holding, INFINITE);
    return thread;
}

void finishHolder(Holder *h, HANDLE thread)
{
    SetEvent(h->release);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(h->holding);
    CloseHandle(h->release);
}

int32_t refsOf(const ZVContext *ctx)
{
    return zvAtomicLoad(&ctx->tlsRefCount);
}

} // namespace

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "arrayspu.dll";
    void *handle = nullptr;
    ZVSPULoadFunc spuLoad = openPlugin(path, &handle);
    Exports api;
    if (!spuLoad || !importAll(static_cast<HMODULE>(handle), &api))
        return 1;

    Recorder rec;
    GLint nextId = 7;
    rec.setHook(ZV_SLOT_CreateContext, [&](const zvtest::RecordedCall &) {
        rec.setReturn(ZV_SLOT_CreateContext, nextId++);
    });
    ZVDispatchTable next = Recorder::table();
    auto *stage = new LoadedStage;
    CHECK(loadStage(stage, spuLoad, &next));
    CHECK(stage->name == "array");
    CHECK(stage->superName == "passthrough");
    CHECK(stage->flags == 0);
    CHECK(stage->ownSlots == 44);
    ZVDispatchTable *gl = &stage->self.dispatch_table;

    // The diff dispatch table, installed before any context of the stage.
    ZVDispatchTable diff = Recorder::table();
    api.zvStateDiffAPI(&diff);

    // Creation and make-current, mirrored on the next stage.
    rec.clear();
    GLint first = gl->CreateContext("", VISUAL_RGB, 0);
    GLint second = gl->CreateContext("", VISUAL_RGB, 0);
    CHECK(first == 7 && second == 8);
    std::vector<zvtest::RecordedCall> created = rec.calls();
    CHECK(created.size() == 2 && created[0].name == "CreateContext" && created[1].name == "CreateContext");
    CHECK(created.size() == 2 && created[1].args[1].asInt() == VISUAL_RGB);
    gl->MakeCurrent(0, 0, second);
    ZVContext *b = api.zvStateGetCurrent();
    gl->MakeCurrent(0, 0, first);
    ZVContext *a = api.zvStateGetCurrent();
    CHECK(a && b && a != b);
    if (!a || !b)
        return 1;
    CHECK(a->bufferobject.keepData);
    // Every group of the other context up to date, before the setters.
    api.zvStateDiffContext(b, b);

    // Setters and their errors, on the current context.
    api.zvStateLineWidth(-1.0f);
    CHECK(api.zvStateGetError() == GL_INVALID_VALUE);
    CHECK(api.zvStateGetError() == GL_NO_ERROR);
    api.zvStateLineWidth(2.5f);
    api.zvStateLineStipple(1000, 0xAAAA);
    CHECK(api.zvStateGetError() == GL_NO_ERROR);
    CHECK(a->line.width == 2.5f && a->line.repeat == 256 && a->line.pattern == 0xAAAA);
    a->current.insideBeginEnd = GL_TRUE;
    api.zvStateLineWidth(4.0f);
    a->current.insideBeginEnd = GL_FALSE;
    CHECK(api.zvStateGetError() == GL_INVALID_OPERATION);
    CHECK(a->line.width == 2.5f);

    // Make-current switches the GL below from one context's line state to
    // the other's, the stipple whatever its enable; the diff sends only what
    // differs, and leaves the stipple of a disabled stipple alone.
    rec.clear();
    gl->MakeCurrent(0, 0, second);
    CHECK_TEXTS((Texts{"MakeCurrent(0,0,8)", "LineWidth(1)", "LineStipple(1,65535)"}), rec.texts());
    rec.clear();
    gl->MakeCurrent(0, 0, first);
    CHECK_TEXTS((Texts{"MakeCurrent(0,0,7)", "LineWidth(2.5)", "LineStipple(256,43690)"}), rec.texts());
    rec.clear();
    api.zvStateDiffContext(b, a);
    CHECK_TEXTS(Texts{"LineWidth(2.5)"}, rec.texts());
    CHECK(b->line.width == 2.5f && b->line.repeat == 1);
    rec.clear();
    api.zvStateDiffContext(b, a);
    CHECK_TEXTS(Texts{}, rec.texts());

    // A rejected client-state call records its error and still reaches the
    // next stage; drawing converts to immediate mode through the chain.
    static const GLfloat vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    rec.clear();
    gl->VertexPointer(1, GL_FLOAT, 0, vertices);
    CHECK(api.zvStateGetError() == GL_INVALID_VALUE);
    gl->VertexPointer(3, GL_FLOAT, 0, vertices);
    gl->EnableClientState(GL_VERTEX_ARRAY);
    CHECK(api.zvStateGetError() == GL_NO_ERROR);
    rec.clear();
    gl->DrawArrays(GL_TRIANGLES, 0, 3);
    CHECK_TEXTS((Texts{"Begin(0x4)", "Vertex3fv(0,0,0)", "Vertex3fv(1,0,0)", "Vertex3fv(0,1,0)", "End()"}),
                rec.texts());

    // A thread that ends with a context current lets go of it.
    int32_t before = refsOf(a);
    {
        Holder h{&api, a, nullptr, nullptr};
        HANDLE thread = startHolder(&h);
        CHECK(refsOf(a) == before + 1);
        finishHolder(&h, thread);
    }
    CHECK(refsOf(a) == before);

    // A context destroyed while another thread holds it lives on until that
    // thread ends; its id is free again afterwards.
    {
        const GLint bId = b->id;
        Holder h{&api, b, nullptr, nullptr};
        HANDLE thread = startHolder(&h);
        rec.clear();
        gl->DestroyContext(second);
        CHECK_TEXTS(Texts{"DestroyContext(8)"}, rec.texts());
        CHECK(b->enmTlsRefState == ORVXTLSREFDATA_STATE_RETIRED);
        CHECK(api.zvStateCreateContextEx(nullptr, 0, nullptr, bId) == nullptr);  // id still taken
        finishHolder(&h, thread);
        ZVContext *again = api.zvStateCreateContextEx(nullptr, 0, nullptr, bId);
        CHECK(again != nullptr);
        if (again)
            api.zvStateDestroyContext(again);
    }

    // Destruction of the current context: the thread goes back to the
    // default context, and the destroyed one's id is free at once.
    const GLint aId = a->id;
    gl->DestroyContext(first);
    ZVContext *now = api.zvStateGetCurrent();
    CHECK(now && now->id == 0);
    ZVContext *reused = api.zvStateCreateContextEx(nullptr, 0, nullptr, aId);
    CHECK(reused != nullptr);
    if (reused)
        api.zvStateDestroyContext(reused);

    // Unloading while a thread still holds a context: that thread's end must
    // not call into the unloaded library.
    rec.setReturn(ZV_SLOT_CreateContext, 20);
    rec.setHook(ZV_SLOT_CreateContext, nullptr);
    gl->CreateContext("", VISUAL_RGB, 0);
    gl->MakeCurrent(0, 0, 20);
    ZVContext *last = api.zvStateGetCurrent();
    gl->MakeCurrent(0, 0, 0);
    Holder h{&api, last, nullptr, nullptr};
    HANDLE thread = startHolder(&h);
    delete stage;  // frees the copy-list nodes the stage hung on the loader's tables
    zvtestFreeCopies(&diff);
    CHECK(FreeLibrary(static_cast<HMODULE>(handle)));
    finishHolder(&h, thread);

    std::printf("win_loader: %d checks, %d failed\n", checks, failures);
    return failures ? 1 : 0;
}
