// Unit tests of the utility layer: name allocation in hash tables, walks and
// block deletion, string helpers, locale-independent number parsing,
// matrices, image sizes, thread-specific data, logging and the saturating
// float conversions.
#include "zv_util.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Hash tables

struct HashTableTest : ::testing::Test {
    // Google Test builds a new fixture object for each test, so key numbers start afresh in every
    // one. The destructor frees the table with a null callback because the values are addresses of
    // test locals, which are gone by then.
    ZVHashTable *table = zvAllocHashtable();
    ~HashTableTest() override { zvFreeHashtable(table, nullptr); }
};

// Counts callback calls through a global, as the callbacks take one pointer.
std::vector<void *> g_deleted;
// Stores the pointer without following or freeing it, so tests can pass addresses of locals. The
// vector outlives a test, so each user clears it before the calls it wants to record.
void recordDelete(void *data)
{
    g_deleted.push_back(data);
}

TEST_F(HashTableTest, AllocKeysFindsFirstFreeRunAroundRegisteredKeys)
{
    // The return value is the first key of the run, here 1 for keys 1 to 3. Key 0 is not handed
    // out, which leaves it free to mean failure.
    EXPECT_EQ(zvHashtableAllocKeys(table, 3), 1u);
    EXPECT_TRUE(zvHashtableIsKeyUsed(table, 3));
    EXPECT_FALSE(zvHashtableIsKeyUsed(table, 4));

    EXPECT_TRUE(zvHashtableAllocRegisterKey(table, 6));
    EXPECT_FALSE(zvHashtableAllocRegisterKey(table, 6));
    EXPECT_EQ(zvHashtableAllocKeys(table, 2), 4u);  // 4, 5 fit before 6
    // Keys 1 to 6 are all taken by now, so the next run of two is 7 and 8.
    EXPECT_EQ(zvHashtableAllocKeys(table, 2), 7u);

    zvHashtableDelete(table, 2, nullptr);
    EXPECT_FALSE(zvHashtableIsKeyUsed(table, 2));
    EXPECT_EQ(zvHashtableAllocKeys(table, 2), 9u);  // the hole at 2 is too small
    // A single key fits the hole that was too small for two. From here on 1 to 10 are in use
    // without a gap.
    EXPECT_EQ(zvHashtableAllocKeys(table, 1), 2u);

    // Zero and negative counts return 0 and reserve nothing: key 11, the next free one, still
    // reads as unused below.
    EXPECT_EQ(zvHashtableAllocKeys(table, 0), 0u);
    EXPECT_EQ(zvHashtableAllocKeys(table, -4), 0u);
    EXPECT_FALSE(zvHashtableIsKeyUsed(table, 0));
    EXPECT_FALSE(zvHashtableIsKeyUsed(table, 11));
}

TEST_F(HashTableTest, AllocKeysStopsAtTheTopOfTheNameRange)
{
    const GLsizei half = std::numeric_limits<GLsizei>::max();  // 2^31 - 1
    // The first request takes 1 to 0x7FFFFFFF and the second 0x80000000 to 0xFFFFFFFE. A run end
    // computed carelessly in 32 bits would overflow close to here.
    EXPECT_EQ(zvHashtableAllocKeys(table, half), 1u);
    EXPECT_EQ(zvHashtableAllocKeys(table, half), 0x80000000u);
    // Only 0xFFFFFFFF is left.
    EXPECT_EQ(zvHashtableAllocKeys(table, 2), 0u);
    // The failed request for two keys must not have consumed the last one. After this call the
    // space is full, and even a single key gives 0.
    EXPECT_EQ(zvHashtableAllocKeys(table, 1), 0xFFFFFFFFu);
    EXPECT_EQ(zvHashtableAllocKeys(table, 1), 0u);
    EXPECT_TRUE(zvHashtableIsKeyUsed(table, 0x7FFFFFFFu));
    EXPECT_FALSE(zvHashtableIsKeyUsed(table, 0));
}

TEST_F(HashTableTest, AddSearchAndDeleteTrackKeyUse)
{
    int value = 0;
    zvHashtableAdd(table, 10, &value);
    zvHashtableAdd(table, 11, nullptr);  // a reserved name without a value
    EXPECT_TRUE(zvHashtableIsKeyUsed(table, 10));
    EXPECT_TRUE(zvHashtableIsKeyUsed(table, 11));
    EXPECT_EQ(zvHashtableSearch(table, 10), &value);
    // Search gives null both for a reserved key without a value and for a key that was not added,
    // so only zvHashtableIsKeyUsed can tell 11 from 12.
    EXPECT_EQ(zvHashtableSearch(table, 11), nullptr);
    EXPECT_EQ(zvHashtableSearch(table, 12), nullptr);
    EXPECT_FALSE(zvHashtableAllocRegisterKey(table, 10));

    g_deleted.clear();
    // Both keys are released, but the callback runs only for a non-null value, so one pointer is
    // recorded for two deletions.
    zvHashtableDelete(table, 10, recordDelete);
    zvHashtableDelete(table, 11, recordDelete);
    EXPECT_EQ(g_deleted, std::vector<void *>{&value});
    EXPECT_FALSE(zvHashtableIsKeyUsed(table, 10));
    EXPECT_FALSE(zvHashtableIsKeyUsed(table, 11));
    EXPECT_EQ(zvHashtableSearch(table, 10), nullptr);
}

TEST_F(HashTableTest, DeleteBlockReleasesRangeAndPassesValues)
{
    // Six slots let keys 1 to 5 index the array directly, with slot 0 unused. The ints stay
    // uninitialised because only their addresses matter.
    int values[6];
    for (GLuint key = 1; key <= 5; ++key)
        zvHashtableAdd(table, key, &values[key]);
    EXPECT_TRUE(zvHashtableAllocRegisterKey(table, 7));

    g_deleted.clear();
    // The arguments are a first key and a count, so this removes 2, 3 and 4, and leaves the
    // neighbours 1 and 5 with their values.
    zvHashtableDeleteBlock(table, 2, 3, recordDelete);
    EXPECT_EQ(g_deleted.size(), 3u);
    for (GLuint key = 2; key <= 4; ++key) {
        EXPECT_FALSE(zvHashtableIsKeyUsed(table, key));
        EXPECT_EQ(zvHashtableSearch(table, key), nullptr);
    }
    EXPECT_EQ(zvHashtableSearch(table, 1), &values[1]);
    EXPECT_EQ(zvHashtableSearch(table, 5), &values[5]);
    // The released keys form a gap of exactly three and are handed out again. They now hold no
    // values, which matters for the callback count of the next deletion.
    EXPECT_EQ(zvHashtableAllocKeys(table, 3), 2u);

    // A range far wider than the table, up to the top of the name space.
    g_deleted.clear();
    // The range covers 1 to 0x7FFFFFFF. Seven minus the unused 6 makes six keys in it, but only 1
    // and 5 carry values, hence two callbacks.
    zvHashtableDeleteBlock(table, 1, std::numeric_limits<GLsizei>::max(), recordDelete);
    EXPECT_EQ(g_deleted.size(), 2u);
    EXPECT_FALSE(zvHashtableIsKeyUsed(table, 7));
    // Only 16 names exist from 0xFFFFFFF0 upwards, so a count of 100 runs past the top; the end
    // taken modulo 2^32 would be 0x54.
    zvHashtableDeleteBlock(table, 0xFFFFFFF0u, 100, recordDelete);  // no wrap
    EXPECT_EQ(zvHashtableAllocKeys(table, 1), 1u);
}

// Uses a plain test instead of the fixture because it frees the table itself, and the fixture's
// destructor would free it a second time.
TEST(HashTable, FreePassesEveryNonNullValue)
{
    ZVHashTable *table = zvAllocHashtable();
    int a = 0, b = 0;
    zvHashtableAdd(table, 1, &a);
    zvHashtableAdd(table, 2, &b);
    zvHashtableAdd(table, 3, nullptr);
    g_deleted.clear();
    zvFreeHashtable(table, recordDelete);
    ASSERT_EQ(g_deleted.size(), 2u);
    // Either order is accepted, so the test doesn't tie the table to an order of release.
    EXPECT_TRUE((g_deleted[0] == &a && g_deleted[1] == &b) ||
                (g_deleted[0] == &b && g_deleted[1] == &a));
}

// Carries the state of one walk through the callback's single void pointer. The table is included
// because the callback itself receives only a key, a value and this argument.
struct WalkLog {
    ZVHashTable *table;
    std::vector<unsigned long> visited;
    bool deleteOthers;
};

// Changes the table while it is being walked, in one of two ways: it deletes entries other than
// the current one, or it deletes the current entry and adds a new one at key + 100.
void walkAndDelete(unsigned long key, void *, void *arg)
{
    auto *log = static_cast<WalkLog *>(arg);
    log->visited.push_back(key);
    if (log->deleteOthers) {
        for (GLuint k = 1; k <= 8; ++k)
            if (k != key)
                zvHashtableDelete(log->table, k, nullptr);
    } else {
        zvHashtableDelete(log->table, GLuint(key), nullptr);
        zvHashtableAdd(log->table, GLuint(key) + 100, nullptr);  // not visited
    }
}

TEST_F(HashTableTest, WalkVisitsEachEntryOnceAndToleratesChanges)
{
    for (GLuint key = 1; key <= 8; ++key)
        zvHashtableAdd(table, key, nullptr);
    // Each visit to key k removes k and adds k + 100, so the log must hold 1 to 8 once each and
    // none of 101 to 108. Sorting it keeps the check independent of the walk order.
    WalkLog own{table, {}, false};
    zvHashtableWalk(table, walkAndDelete, &own);
    std::sort(own.visited.begin(), own.visited.end());
    EXPECT_EQ(own.visited, (std::vector<unsigned long>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(zvHashtableIsKeyUsed(table, 1));
    EXPECT_TRUE(zvHashtableIsKeyUsed(table, 101));

    // The first walk left 101 to 108 behind, so the table now holds sixteen entries.
    for (GLuint key = 1; key <= 8; ++key)
        zvHashtableAdd(table, key, nullptr);
    WalkLog others{table, {}, true};
    zvHashtableWalk(table, walkAndDelete, &others);
    // The walk also sees the eight entries added by the first one; at most
    // one of the keys 1..8 survives to be visited.
    size_t low = std::count_if(others.visited.begin(), others.visited.end(),
                               [](unsigned long k) { return k <= 8; });
    EXPECT_EQ(low, 1u);
}

// ---------------------------------------------------------------------------
// Strings

std::vector<std::string> split(const char *str, const char *sep)
{
    // Copies the pieces into strings before the array is freed. The loop relies on a terminating
    // null pointer, and also on a non-null array for null input, which yields an empty list.
    std::vector<std::string> out;
    char **pieces = zvStrSplit(str, sep);
    for (char **p = pieces; *p; ++p)
        out.emplace_back(*p);
    zvFreeStrings(pieces);
    return out;
}

TEST(Strings, SplitKeepsEmptyPieces)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(split("'a','bb','c'", ","), (V{"'a'", "'bb'", "'c'"}));
    // A separator at the end still opens a last, empty piece: three separators make four pieces.
    EXPECT_EQ(split("a,,b,", ","), (V{"a", "", "b", ""}));
    EXPECT_EQ(split("a::b", "::"), (V{"a", "b"}));
    // An empty string is one empty piece, whereas a null string below has no pieces at all. An
    // empty separator splits nothing.
    EXPECT_EQ(split("", ","), (V{""}));
    EXPECT_EQ(split("abc", ""), (V{"abc"}));
    EXPECT_EQ(split(nullptr, ","), V{});
}

TEST(Strings, IntersectKeepsWholeCommonWordsInFirstOrder)
{
    // The rows cover runs of blanks, a word that is merely a prefix of another (GL_A against
    // GL_AB), a repeated word kept twice, and a null list, which gives an empty string instead of
    // null.
    struct Case {
        const char *a, *b, *expected;
    } cases[] = {
        {"GL_A GL_B GL_C", "GL_C GL_X GL_A", "GL_A GL_C"},
        {"  GL_A   GL_AB ", "GL_AB", "GL_AB"},
        {"GL_A", "GL_AB GL_B", ""},
        {"GL_A GL_A GL_B", "GL_A", "GL_A"},
        {"", "GL_A", ""},
        {"GL_A", nullptr, ""},
    };
    for (const Case &c : cases) {
        char *result = zvStrIntersect(c.a, c.b);
        EXPECT_STREQ(result, c.expected) << c.a << " / " << (c.b ? c.b : "(null)");
        // The result belongs to the caller even when it is empty.
        zvFree(result);
    }
}

TEST(Strings, CopiesJoinsAndSearches)
{
    // The blank between the words is the one that ends the first argument; the join doesn't put in
    // a second.
    char *joined = zvStrjoin("GL_A GL_B ", "GL_C");
    EXPECT_STREQ(joined, "GL_A GL_B GL_C");
    zvFree(joined);

    const char raw[4] = {'a', 'b', 'c', 'd'};  // not terminated
    // The length has to stop the read, as there is no terminator after the fourth character. The
    // next call is the reverse: the terminator ends the copy well before ten characters.
    char *part = zvStrndup(raw, 3);
    EXPECT_STREQ(part, "abc");
    zvFree(part);
    char *whole = zvStrndup("ab", 10);
    EXPECT_STREQ(whole, "ab");
    zvFree(whole);
    EXPECT_EQ(zvStrdup(nullptr), nullptr);

    const char *text = "GL_ARB_multitexture GL_EXT_fog_coord";
    // "GL_ARB_multitexture" has 19 characters, so the space is at offset 19 and the next name
    // starts at 20.
    EXPECT_EQ(zvStrstr(text, "GL_EXT"), text + 20);
    EXPECT_EQ(zvStrstr(text, "GL_NV"), nullptr);
    EXPECT_EQ(zvStrchr(text, ' '), text + 19);
    EXPECT_EQ(zvStrchr(text, '#'), nullptr);
    EXPECT_EQ(zvStrncmp("abcX", "abcY", 3), 0);
    EXPECT_NE(zvStrcmp("abc", "abd"), 0);
    EXPECT_EQ(zvStrlen(nullptr), 0u);
}

TEST(Strings, StrToFloatIgnoresTheProcessLocale)
{
    EXPECT_FLOAT_EQ(zvStrToFloat("2.1"), 2.1f);
    // Leading blanks, a plus sign and an exponent are accepted, and parsing stops at the x: 3.5 *
    // 10 = 35.
    EXPECT_FLOAT_EQ(zvStrToFloat("  +3.5e1x"), 35.0f);
    EXPECT_FLOAT_EQ(zvStrToFloat("-0.25"), -0.25f);
    EXPECT_FLOAT_EQ(zvStrToFloat("2,1"), 2.0f);  // a comma ends the number
    EXPECT_EQ(zvStrToFloat("abc"), 0.0f);
    EXPECT_EQ(zvStrToFloat(nullptr), 0.0f);
    // Values outside the float range become infinity when too large and zero when too small. The
    // comparison with 0.0f also accepts a negative zero.
    EXPECT_EQ(zvStrToFloat("1e50"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(zvStrToFloat("-1e-50"), 0.0f);

    // With a comma-decimal locale in force, where one is installed.
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"}) {
        // A null result means the locale isn't installed, and the next name is tried. On a machine
        // with none of them this part checks nothing.
        locale_t foreign = newlocale(LC_NUMERIC_MASK, name, locale_t(0));
        if (!foreign)
            continue;
        // uselocale affects the calling thread alone. The previous locale has to be put back
        // before freelocale, since a locale still in use must not be freed.
        locale_t previous = uselocale(foreign);
        EXPECT_FLOAT_EQ(zvStrToFloat("2.1"), 2.1f) << name;
        uselocale(previous);
        freelocale(foreign);
        break;
    }
}

// ---------------------------------------------------------------------------
// Matrices (element index c * 4 + r holds column c, row r)

std::vector<float> floats(const ZVmatrix &m)
{
    // The vector needs its 16 elements up front because zvMatrixGetFloats writes through the raw
    // pointer.
    std::vector<float> out(16);
    zvMatrixGetFloats(out.data(), &m);
    return out;
}

// Compares with a small tolerance, as results such as the cosine of 90 degrees need not come out
// as exact zeros. Tests that need exact values use zvMatrixIsEqual or compare elements directly.
void expectMatrix(const ZVmatrix &m, const std::vector<float> &expected)
{
    std::vector<float> got = floats(m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-6) << "element " << i;
}

TEST(Matrix, TransformsMultiplyOnTheRight)
{
    ZVmatrix m;
    zvMatrixInit(&m);
    zvMatrixTranslate(&m, 1, 2, 3);
    // Scaling on the other side would also scale the translation, giving 2, 6, 12 in the last
    // column instead of 1, 2, 3.
    zvMatrixScale(&m, 2, 3, 4);  // T * S: the translation column stays
    expectMatrix(m, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1});
    EXPECT_EQ(m.m30, 1.0f);
    EXPECT_EQ(m.m11, 3.0f);

    zvMatrixInit(&m);
    // The first column becomes (0, 1, 0): x turns into y. An axis of length 2 must give the same
    // rotation as one of length 1.
    zvMatrixRotate(&m, 90, 0, 0, 2);  // the axis is normalised
    expectMatrix(m, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    zvMatrixTranslate(&m, 1, 0, 0);  // R * T moves along the rotated x axis
    EXPECT_NEAR(m.m30, 0.0f, 1e-6);
    EXPECT_NEAR(m.m31, 1.0f, 1e-6);

    zvMatrixInit(&m);
    // With near 1 and far 3 the depth terms are -(3 + 1) / (3 - 1) = -2 and -2 * 3 * 1 / (3 - 1) =
    // -3.
    zvMatrixFrustum(&m, -1, 1, -1, 1, 1, 3);
    expectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0});

    zvMatrixInit(&m);
    // The x range 0 to 2 gives scale 2 / 2 = 1 and offset -1; the y range 0 to 4 gives scale 2 / 4
    // = 0.5 and offset -1.
    zvMatrixOrtho(&m, 0, 2, 0, 4, -1, 1);
    expectMatrix(m, {1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1});

    // A flat volume would divide by zero: the matrix stays as it was.
    ZVmatrix before = m;
    // Here left equals right, and in the next call near equals far.
    zvMatrixFrustum(&m, 1, 1, -1, 1, 1, 3);
    zvMatrixOrtho(&m, 0, 2, 0, 4, 1, 1);
    EXPECT_TRUE(zvMatrixIsEqual(&m, &before));
}

// The translation in single precision: the first three columns untouched
// (a -0 and a non-finite element stay), and the last column summed left to
// right with every step rounded to single precision, where the double sum
// would round once (2^24 + 1 + 1 is 2^24 step by step, 2^24 + 2 at once).
TEST(Matrix, TranslateSumsTheLastColumnInSinglePrecision)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float values[16] = {1, -0.0f, inf, 0, 1, 2, -0.0f, 0, 0, 0, 1, 0, 1, 0.5f, 0, 1};
    ZVmatrix m;
    zvMatrixInitFromFloats(&m, values);
    zvMatrixTranslate(&m, 16777216.0f, 1, 0);
    std::vector<float> f = floats(m);
    // Compares bytes because == treats -0 and 0 as equal and would miss a lost sign. The twelve
    // floats are the first three columns.
    EXPECT_EQ(0, std::memcmp(f.data(), values, 12 * sizeof(float)));
    EXPECT_EQ(16777216.0f, f[12]);  // (2^24 * 1 + 1 * 1) + 0 * 0 + 1, rounded at each step
    // Works out to 2.5, from the second row: -0 * 2^24 + 2 * 1 + 0 * 0 + 0.5.
    EXPECT_EQ(-0.0f * 16777216.0f + 2.0f + 0.5f, f[13]);
    EXPECT_EQ(inf, f[14]);  // the infinite element reaches its row of the last column alone
    EXPECT_EQ(1.0f, f[15]);
}

TEST(Matrix, MultiplyAliasesAndInvertTranspose)
{
    ZVmatrix a, b, p;
    zvMatrixInit(&a);
    zvMatrixTranslate(&a, 1, 2, 3);
    zvMatrixInit(&b);
    zvMatrixScale(&b, 2, 4, 8);
    zvMatrixMultiply(&p, &a, &b);
    // Works only if the operands are read before the elements they share with the result are
    // overwritten. The separate product p is the reference.
    zvMatrixMultiply(&a, &a, &b);  // the product written over an operand
    EXPECT_TRUE(zvMatrixIsEqual(&a, &p));
    EXPECT_FALSE(zvMatrixIsEqual(&a, &b));

    // inverse(T * S) = S^-1 * T^-1; its transpose has the translation in the
    // bottom row.
    ZVmatrix it;
    // Returns 1 on success. The translation entries are the negated offsets divided by the scales:
    // -1/2, -2/4 and -3/8.
    EXPECT_EQ(zvMatrixInvertTranspose(&it, &p), 1);
    expectMatrix(it, {0.5f, 0, 0, -0.5f, 0, 0.25f, 0, -0.5f, 0, 0, 0.125f, -0.375f, 0, 0, 0, 1});
    EXPECT_EQ(zvMatrixInvertTranspose(&p, &p), 1);  // in place
    EXPECT_TRUE(zvMatrixIsEqual(&it, &p));

    ZVmatrix singular;
    zvMatrixInit(&singular);
    // A zero scale on y makes the determinant zero, so there is no inverse and the call returns 0.
    zvMatrixScale(&singular, 1, 0, 1);
    EXPECT_EQ(zvMatrixInvertTranspose(&it, &singular), 0);

    const GLdouble d[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    zvMatrixInitFromDoubles(&a, d);
    // The first digit of a member is the column and the second the row: m01 is element 1, m10 is
    // element 4.
    EXPECT_EQ(a.m01, 2.0f);
    EXPECT_EQ(a.m10, 5.0f);
    std::vector<float> f = floats(a);
    zvMatrixInitFromFloats(&b, f.data());
    EXPECT_TRUE(zvMatrixIsEqual(&a, &b));
}

// ---------------------------------------------------------------------------
// Image sizes

TEST(ImageSize, TightlyPackedBytes)
{
    // Bytes are components * component size * pixels, as in 4 * 1 * 6 = 24 for the first row,
    // while a packed type covers a whole pixel: 3 * 2 = 6 for 5_6_5. Bitmap rows round up to full
    // bytes, so 9 pixels take 2 bytes and three rows 6. The last row needs 2^44 bytes, more than
    // 32 bits hold.
    struct Case {
        GLenum format, type;
        GLsizei w, h;
        unsigned expected;
    } cases[] = {
        {GL_RGBA, GL_UNSIGNED_BYTE, 3, 2, 24},
        {GL_RGB, GL_FLOAT, 2, 2, 48},
        {GL_LUMINANCE_ALPHA, GL_SHORT, 5, 1, 20},
        {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, 4, 64},
        {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 3, 1, 6},
        {GL_RGB, GL_UNSIGNED_BYTE_3_3_2, 3, 1, 3},
        {GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 2, 1, 16},
        {GL_COLOR_INDEX, GL_BITMAP, 9, 3, 6},
        {GL_COLOR_INDEX, GL_BITMAP, 8, 1, 1},
        {GL_ALPHA, GL_UNSIGNED_BYTE, 0, 7, 0},
        {GL_RGBA, GL_UNSIGNED_BYTE, -1, 7, 0},
        {GL_RGBA, GL_FLOAT, 1 << 20, 1 << 20, 0xFFFFFFFFu},  // saturates
    };
    for (const Case &c : cases)
        EXPECT_EQ(zvImageSize(c.format, c.type, c.w, c.h), c.expected)
            << std::hex << c.format << "/" << c.type << std::dec << " " << c.w << "x" << c.h;
    // Rows have no padding: 3 * 2 * 2 * 3 = 36. Rows aligned to four bytes would make it 48.
    EXPECT_EQ(zvTextureSize(GL_RGB, GL_UNSIGNED_BYTE, 2, 2, 3), 36u);
    EXPECT_EQ(zvTextureSize(GL_RGBA, GL_UNSIGNED_BYTE, 1 << 12, 1 << 12, 1 << 12), 0xFFFFFFFFu);
}

TEST(ImageSize, UnknownFormatOrTypeWarnsAndGivesZero)
{
    // Has to exist before the calls to collect their warnings. Two calls with one bad argument
    // each must give exactly two.
    ZVLogCapture log;
    EXPECT_EQ(zvImageSize(0x1234, GL_UNSIGNED_BYTE, 4, 4), 0u);
    EXPECT_EQ(zvTextureSize(GL_RGBA, 0x4321, 4, 4, 4), 0u);
    EXPECT_EQ(log.warnings().size(), 2u);
}

// ---------------------------------------------------------------------------
// Thread-specific data and mutexes

std::atomic<int> g_destroyed{0};
// Adds the pointed-to number instead of counting calls, so the sum shows whose value was
// destroyed: 100 for the main thread's, 1 for a worker's. It runs on the exiting thread, hence the
// atomic.
void countDestroy(void *value)
{
    g_destroyed += *static_cast<int *>(value);
}

TEST(ThreadData, ValuesArePerThreadAndDestructorRunsOnExit)
{
    ZVtsd key{};
    zvInitTSDF(&key, countDestroy);
    EXPECT_EQ(zvGetTSD(&key), nullptr);
    int mine = 100, theirs = 1;
    zvSetTSD(&key, &mine);

    g_destroyed = 0;
    // The worker starts with null although the main thread has already set a value under the same
    // key.
    std::thread worker([&] {
        EXPECT_EQ(zvGetTSD(&key), nullptr);
        zvSetTSD(&key, &theirs);
        EXPECT_EQ(zvGetTSD(&key), &theirs);
    });
    // The destructor runs as part of the thread's exit, so the total can be read only after the
    // join.
    worker.join();
    EXPECT_EQ(g_destroyed.load(), 1);  // the worker's value only

    std::thread cleared([&] {
        zvSetTSD(&key, &theirs);
        zvSetTSD(&key, nullptr);
    });
    cleared.join();
    EXPECT_EQ(g_destroyed.load(), 1);  // a null value has nothing to destroy

    EXPECT_EQ(zvGetTSD(&key), &mine);
    // Clears this thread's slot first, so no pointer to a local stays under the key when it is
    // freed.
    zvSetTSD(&key, nullptr);
    zvFreeTSD(&key);
    EXPECT_EQ(zvGetTSD(&key), nullptr);
}

TEST(Mutex, RecursiveAndExclusive)
{
    ZVmutex mutex;
    zvInitMutex(&mutex);
    zvLockMutex(&mutex);
    // The same thread locks again; a mutex that isn't recursive would hang or fail here.
    zvLockMutex(&mutex);
    bool acquired = true;
    // The attempt has to come from another thread, since the owner of a recursive mutex would
    // succeed. A try-lock returns at once instead of waiting, and the initial true means that only
    // a failed attempt can produce false.
    std::thread other([&] { acquired = pthread_mutex_trylock(&mutex.mutex) == 0; });
    other.join();
    EXPECT_FALSE(acquired);
    // One unlock is needed for each lock. If a level stayed held, the later thread would block
    // forever and so would the join.
    zvUnlockMutex(&mutex);
    zvUnlockMutex(&mutex);
    std::thread later([&] {
        zvLockMutex(&mutex);
        zvUnlockMutex(&mutex);
    });
    later.join();
    zvFreeMutex(&mutex);
}

// ---------------------------------------------------------------------------
// Logging

TEST(Log, ChannelsReachTheHookFormatted)
{
    ZVLogCapture log;
    zvWarning("value %d of %s", 7, "seven");
    zvError("bad 0x%x", 0x1f);
    zvDebug("Context(%i) shared", 3);  // the hook sees debug lines always
    // A failed assertion arrives as an ordinary warning, which is why it appears second in the
    // warnings list.
    zvAssertWarn("isNewKey", "state_tracker/state_texture", 42);
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{
                                  "value 7 of seven",
                                  "Assertion failed: isNewKey, file state_tracker/state_texture, line 42"}));
    EXPECT_EQ(log.errors(), std::vector<std::string>{"bad 0x1f"});
    EXPECT_EQ(log.debugs(), std::vector<std::string>{"Context(3) shared"});

    // A message far longer than a typical fixed buffer must reach the hook uncut.
    std::string longText(2000, 'x');
    zvWarning("%s", longText.c_str());
    EXPECT_EQ(log.warnings().back(), longText);
}

TEST(Log, StderrGetsOnePrefixedLinePerMessage)
{
    ZVLogCapture quiet;
    {
        ZVLogCapture printing(true);  // nested: restores the quiet hook after
        testing::internal::CaptureStderr();
        // This message brings its own newline and the next has none, yet each must end in exactly
        // one on stderr. The hook still gets the text as passed, newline included.
        zvWarning("State tracker is being re-initialized..\n");
        zvError("out of %d", 512);
        // Ends the capture as well as returning the text, so it must come before the next
        // CaptureStderr.
        std::string text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(text, "ZV Warning: State tracker is being re-initialized..\n"
                        "ZV Error: out of 512\n");
        EXPECT_TRUE(printing.warned("re-initialized..\n"));
    }
    // The inner capture is gone, so the quiet one is in force again: nothing is printed, but the
    // message is recorded.
    testing::internal::CaptureStderr();
    zvWarning("hidden");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(quiet.warned("hidden"));
}

// ---------------------------------------------------------------------------
// Saturating float conversions

TEST(FloatConversion, TruncatesAndSaturates)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2^40 lies beyond both the signed and the unsigned 32-bit range, so it saturates in every
    // column.
    const double big = std::ldexp(1.0, 40);
    // Each input goes through three targets with different limits. The enum is unsigned, so
    // negative values end at 0. Truncation comes before the range matters: 2147483647.9 is still a
    // valid int. GL_TEXTURE_CUBE_MAP is 34067, too large for a short, and becomes 32767, while
    // GL_TEXTURE_2D, 3553, fits.
    struct Case {
        double v;
        GLint asInt;
        GLenum asEnum;
        GLshort asShort;
    } cases[] = {
        {nan, 0, 0, 0},
        {inf, 0x7FFFFFFF, 0xFFFFFFFFu, 32767},
        {-inf, -0x7FFFFFFF - 1, 0, -32768},
        {big, 0x7FFFFFFF, 0xFFFFFFFFu, 32767},
        {-big, -0x7FFFFFFF - 1, 0, -32768},
        {-0.5, 0, 0, 0},
        {3.99, 3, 3, 3},
        {-3.99, -3, 0, -3},
        {2147483647.9, 0x7FFFFFFF, 2147483647u, 32767},
        {4294967295.5, 0x7FFFFFFF, 0xFFFFFFFFu, 32767},
        {-2147483648.7, -0x7FFFFFFF - 1, 0, -32768},
        {double(GL_TEXTURE_2D), GL_TEXTURE_2D, GL_TEXTURE_2D, GLshort(GL_TEXTURE_2D)},
        {double(GL_TEXTURE_CUBE_MAP), GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP, 32767},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(zvFloatToInt<GLint>(c.v), c.asInt) << c.v;
        EXPECT_EQ(zvFloatToEnum(c.v), c.asEnum) << c.v;
        EXPECT_EQ(zvFloatToInt<GLshort>(c.v), c.asShort) << c.v;
    }
    // The largest int64_t has no exact double and rounds up to 2^63, so a limit compared as a
    // double is itself out of range for the cast.
    EXPECT_EQ(zvFloatToInt<int64_t>(1e30), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(zvFloatToInt<uint64_t>(-1e30), 0u);
    // Compiles only while zvFloatToEnum can be evaluated at compile time; the fraction is dropped,
    // not rounded.
    static_assert(zvFloatToEnum(6914.7) == 6914u);
}

} // namespace
