// The plug-in entry, the dispatch-table utilities and the exported symbols.
#include "loader_emulation.h"
#include "log_capture.h"
#include "zv_spu.h"

#include "../array/arrayspu.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds a table whose slots hold distinct made-up addresses, tag plus the slot index, so slot 3
// of tag 0x1000 is 0x1003. They are compared and must not be called. Equal slots in two tables
// then show that one was copied from the other. Bookkeeping is initialised after the slots are
// filled, which works because the initialiser leaves slots alone.
ZVDispatchTable makeTable(uintptr_t tag)
{
    ZVDispatchTable t{};
    auto **slots = zvDispatchSlots(&t);
    for (int i = 0; i < ZV_SLOT_COUNT; i++)
        slots[i] = reinterpret_cast<void (*)(void)>(tag + i);
    zvSPUInitDispatchTable(&t);
    return t;
}

// Counts the nodes that name one given copy, not the length of the whole list, so a result of 2
// would mean the same copy was registered twice.
int listLength(const ZVDispatchTable &t, const ZVDispatchTable *copy)
{
    int n = 0;
    for (ZVCopyListNode *node = t.copies; node; node = node->next)
        n += node->copy == copy;
    return n;
}

// Frees the nodes that copying hung on a source table. The head moves to the next node before the
// current one is freed, so no freed memory is read and the list ends up empty.
void freeList(ZVDispatchTable *t)
{
    while (ZVCopyListNode *node = t->copies) {
        t->copies = node->next;
        zvFree(node);
    }
}

}  // namespace

TEST(SPULoad, ReportsTheStageAndItsEntryPoints)
{
    char *name = nullptr;
    char *superName = nullptr;
    ZVSPUInitFunc init = nullptr;
    ZVSPUSelfDispatchFunc self = nullptr;
    ZVSPUCleanupFunc cleanup = nullptr;
    ZVPluginOption *options = nullptr;
    // The start value of -1 differs from the expected 0, so the check below proves that SPULoad
    // wrote the flags.
    int flags = -1;
    ASSERT_EQ(1, SPULoad(&name, &superName, &init, &self, &cleanup, &options, &flags));
    EXPECT_STREQ("array", name);
    EXPECT_STREQ("passthrough", superName);
    EXPECT_EQ(init, &arrayspu_Init);
    EXPECT_EQ(self, &arrayspu_SelfDispatch);
    EXPECT_EQ(cleanup, &arrayspu_Cleanup);
    ASSERT_NE(nullptr, options);
    // A null name ends an option list, so a first entry without a name means the stage has no
    // options while the array itself is still present.
    EXPECT_EQ(nullptr, options[0].name);
    EXPECT_EQ(0, flags);
    EXPECT_EQ(1, cleanup());
}

TEST(SPULoad, LoaderBuildsTheChain)
{
    ZVDispatchTable next = makeTable(0x10000);
    LoadedStage stage;
    // The loader emulation runs the stage's entry points as a host would, with next as the
    // following stage and 7 as the id. Both child and super end up with next's slots, but each
    // records a different table as its source.
    ASSERT_TRUE(loadStage(&stage, SPULoad, &next, 7));
    EXPECT_EQ(7, array_spu.id);
    EXPECT_EQ(1, array_spu.hasChild);
    EXPECT_EQ(array_spu.child.Begin, next.Begin);
    EXPECT_EQ(array_spu.super.Begin, next.Begin);
    EXPECT_EQ(array_spu.child.copySource, &stage.child.dispatch_table);
    EXPECT_EQ(array_spu.super.copySource, &stage.super.dispatch_table);
    // Slots the stage does not implement lead on to the next stage.
    EXPECT_EQ(array_spu.self.Vertex3fv, next.Vertex3fv);
    EXPECT_EQ(0, stage.functions->reserved0);
    EXPECT_EQ(0, stage.functions->reserved1);

    // The plug-in's own default context is current, with kept buffer data.
    ASSERT_NE(nullptr, array_spu.defaultCtx);
    EXPECT_EQ(array_spu.defaultCtx, zvStateGetCurrent());
    EXPECT_EQ(1, array_spu.defaultCtx->id);
    EXPECT_TRUE(array_spu.defaultCtx->bufferobject.keepData);
    // The default context is not included in this count, which is why it is 0 although a context
    // is current.
    EXPECT_EQ(0, array_spu.numContexts);
    // This test has no fixture, so the state that loading the stage set up is destroyed by hand
    // here.
    zvStateDestroy();
}

TEST(DispatchCopy, ChainAndRecopyBookkeeping)
{
    // Only a has filled slots. b and c begin zeroed, so a matching Begin can have come from a copy
    // alone. The tables must stay in place during the test because the bookkeeping stores their
    // addresses.
    ZVDispatchTable a = makeTable(0x1000), b{}, c{};
    zvSPUInitDispatchTable(&b);
    zvSPUInitDispatchTable(&c);

    zvSPUCopyDispatchTable(&b, &a);
    EXPECT_EQ(b.Begin, a.Begin);
    EXPECT_EQ(&a, b.copySource);
    EXPECT_EQ(1, listLength(a, &b));

    // A copy of a copy names the chain's first table but sits on the list
    // of the table it was copied from.
    zvSPUCopyDispatchTable(&c, &b);
    EXPECT_EQ(&a, c.copySource);
    // The two records differ on purpose: copySource leads to a, the origin of the slots, while the
    // node for c sits on b. Walking from a therefore reaches c in two steps, through b.
    EXPECT_EQ(1, listLength(b, &c));
    EXPECT_EQ(0, listLength(a, &c));

    // Copying again from the same source keeps one node.
    zvSPUCopyDispatchTable(&b, &a);
    EXPECT_EQ(1, listLength(a, &b));
    zvSPUCopyDispatchTable(&c, &b);
    EXPECT_EQ(1, listLength(b, &c));

    // Init clears the bookkeeping words but no slot.
    auto *begin = c.Begin;
    // A non-null word is planted so that the check below can tell a cleared field from one that
    // was null anyway.
    c.reserved[0] = &c;
    zvSPUInitDispatchTable(&c);
    EXPECT_EQ(nullptr, c.copies);
    EXPECT_EQ(nullptr, c.copySource);
    EXPECT_EQ(nullptr, c.reserved[0]);
    EXPECT_EQ(begin, c.Begin);
    // The list of a holds the node for b and the list of b holds the node for c. The list of c is
    // empty, so there is nothing to free for it.
    freeList(&a);
    freeList(&b);
}

static int setterCalls;
// Ignores its arguments, since the test needs just the number of options whose setter was called.
static void countingSetter(void *, const char *) { setterCalls++; }

TEST(Options, EnumIndexAndDefaults)
{
    // Each row sets up one case: a well-formed enum, an option that is not an enum, an enum whose
    // second choice lacks its opening quote, and an enum without a choice string. The row with a
    // null name ends the list.
    ZVPluginOption options[] = {
        {"mode", ZV_ENUM, 2, "'one'", "'one','two'", nullptr, nullptr, countingSetter},
        {"plain", 0, 1, "3", "'x'", nullptr, nullptr, countingSetter},
        {"broken", ZV_ENUM, 2, "", "'a',b", nullptr, nullptr, countingSetter},
        {"nochoices", ZV_ENUM, 0, "", nullptr, nullptr, nullptr, countingSetter},
        {nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    // The index counts from 0 in the order of the choice string, and the quotes are not part of a
    // choice. The whole word has to match, so "tw" does not find 'two'.
    EXPECT_EQ(1, zvSPUGetEnumIndex(options, "mode", "two"));
    EXPECT_EQ(0, zvSPUGetEnumIndex(options, "mode", "one"));
    EXPECT_EQ(-1, zvSPUGetEnumIndex(options, "mode", "tw"));
    EXPECT_EQ(-1, zvSPUGetEnumIndex(options, "absent", "two"));
    EXPECT_EQ(-1, zvSPUGetEnumIndex(options, "nochoices", "two"));
    EXPECT_EQ(-1, zvSPUGetEnumIndex(nullptr, "mode", "two"));
    {
        ZVLogCapture log;
        // Asking for the index of a non-enum option warns but still searches its choices, so 'x'
        // is found at 0.
        EXPECT_EQ(0, zvSPUGetEnumIndex(options, "plain", "x"));
        EXPECT_TRUE(log.warned("opt->type == ZV_ENUM"));
    }
    {
        ZVLogCapture log;
        EXPECT_EQ(-1, zvSPUGetEnumIndex(options, "broken", "b"));
        EXPECT_TRUE(log.warned("Assertion failed: e, file spu_loader/spuinit"));
    }

    setterCalls = 0;
    zvSPUSetDefaultParams(nullptr, options);
    // All four named rows reach their setter, including those with an empty default or a faulty
    // choice string. The terminating row, which has no setter, is not visited.
    EXPECT_EQ(4, setterCalls);
    setterCalls = 0;
    zvSPUSetDefaultParams(nullptr, arraySPUOptions);
    EXPECT_EQ(0, setterCalls);
}

namespace {

// A name list of tests/: one name a line; blank lines and lines starting
// with '#' are left out.
std::vector<std::string> readNameList(const char *file)
{
    std::vector<std::string> names;
    std::ifstream in(std::string(ZV_TESTS_DIR) + "/" + file);
    EXPECT_TRUE(in.good()) << "cannot read tests/" << file;
    std::string line;
    while (std::getline(in, line)) {
        // Trailing white space is cut first, so a line of blanks counts as empty and a carriage
        // return does not become part of a name. The cast matters because isspace is undefined for
        // negative char values. Leading blanks are kept, so a comment's '#' must be in the first
        // column.
        while (!line.empty() && isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            names.push_back(line);
    }
    return names;
}

// The library's dynamic symbols with code or data behind them.
std::set<std::string> exportedNames()
{
    std::set<std::string> seen;
    // In the posix format nm prints the name first and the type second. The field widths in the
    // scan below leave room for the terminating zero in both buffers.
    std::string cmd = std::string("nm -D --defined-only --format=posix ") + ZV_PLUGIN_PATH;
    FILE *p = popen(cmd.c_str(), "r");
    EXPECT_NE(nullptr, p);
    if (!p)
        return seen;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        char sym[256], type[8];
        if (sscanf(line, "%255s %7s", sym, type) != 2)
            continue;
        std::string s = sym;
        // A versioned symbol is printed as name@VERSION or name@@VERSION. Cutting at the first '@'
        // leaves the bare name that the lists use.
        if (s.find('@') != std::string::npos)
            s.resize(s.find('@'));
        // Version-node markers carry no code.
        if (type[0] == 'A')
            continue;
        seen.insert(s);
    }
    // The exit status of nm is known only after the pipe is closed, so a failed run shows up here
    // and not at popen.
    EXPECT_EQ(0, pclose(p));
    return seen;
}

}  // namespace

// The library exports the names of tests/exports.txt and nothing else; a
// name may be missing only while tests/exports-pending.txt lists it, and a
// pending name leaves that list as soon as it is exported.
TEST(Exports, ExactlyTheListedNames)
{
    const std::vector<std::string> listed = readNameList("exports.txt");
    const std::vector<std::string> pendingList = readNameList("exports-pending.txt");
    const std::set<std::string> names(listed.begin(), listed.end());
    const std::set<std::string> pending(pendingList.begin(), pendingList.end());
    // A set drops duplicates, so a size smaller than the vector's means that a name was repeated.
    EXPECT_EQ(listed.size(), names.size()) << "tests/exports.txt lists a name twice";
    EXPECT_EQ(pendingList.size(), pending.size()) << "tests/exports-pending.txt lists a name twice";
    for (const char *loader : {"SPULoad", "zvSPUInitDispatchTable", "zvSPUCopyDispatchTable", "zvSPUSetDefaultParams",
                               "zvSPUGetEnumIndex"})
        EXPECT_TRUE(names.count(loader)) << loader << " is not in tests/exports.txt";

    const std::set<std::string> seen = exportedNames();
    // An empty set would satisfy the search for unexpected exports without testing anything, so
    // the test stops here if no symbol was read.
    ASSERT_FALSE(seen.empty());
    for (const std::string &s : seen)
        EXPECT_TRUE(names.count(s)) << "unexpected export " << s;
    for (const std::string &s : names)
        EXPECT_TRUE(seen.count(s) || pending.count(s)) << s << " is not exported";
    // A pending name must be in the main list and must not be exported yet, so exporting a symbol
    // without removing its pending line fails here.
    for (const std::string &s : pending) {
        EXPECT_TRUE(names.count(s)) << s << " is pending but not in tests/exports.txt";
        EXPECT_FALSE(seen.count(s)) << s << " is exported: take it out of tests/exports-pending.txt";
    }
}
