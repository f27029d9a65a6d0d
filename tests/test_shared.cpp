// Shared-object records, sharing between contexts, name generation.
#include "log_capture.h"
#include "zv_state.h"

#include <gtest/gtest.h>

namespace {

// Fixture for the tests of shared records. A fresh state library is set up before each test and
// torn down after it, so defaultContext, globalShared and the context ids start anew and no name
// or reference count carries over. The tests create contexts, move them between records and read
// refCount and the record's tables directly to see who holds what.
class SharedTest : public ::testing::Test {
protected:
    void SetUp() override { zvStateInit(); }
    void TearDown() override { zvStateDestroy(); }
};

}  // namespace

TEST_F(SharedTest, ShareContextCreatesCountedRecords)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    // The third argument names the context to share with. b joins a's record instead of getting
    // one, which takes the count from 1 to 2, and the record keeps the id of a, the context it was
    // made for.
    ZVContext *b = zvStateCreateContext(nullptr, 0, a);
    EXPECT_EQ(a->shared, b->shared);
    EXPECT_EQ(2, a->shared->refCount);
    EXPECT_EQ(a->id, a->shared->id);
    zvStateDestroyContext(b);
    EXPECT_EQ(1, a->shared->refCount);
}

TEST_F(SharedTest, GlobalSharingPromotesAndUnshares)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    // The record's address is kept because later steps compare both globalShared and the contexts'
    // shared pointers with it.
    ZVSharedState *aOwn = a->shared;

    zvStateMakeCurrent(a);
    zvStateShareContext(GL_TRUE);
    EXPECT_EQ(aOwn, globalShared);
    // Promotion makes a's existing record the global one without counting the global pointer as a
    // holder, so the count stays 1. If it were counted, the last context to unshare would not be
    // recognised as the only holder below.
    EXPECT_EQ(1, aOwn->refCount);
    EXPECT_TRUE(zvStateContextIsShared(a));
    EXPECT_FALSE(zvStateContextIsShared(b));

    zvStateMakeCurrent(b);
    // b gives up the record it was created with and joins the global one, so aOwn goes from 1 to
    // 2.
    zvStateShareContext(GL_TRUE);
    EXPECT_EQ(aOwn, b->shared);
    EXPECT_EQ(2, aOwn->refCount);
    zvStateShareContext(GL_TRUE);  // already shared: nothing changes
    EXPECT_EQ(2, aOwn->refCount);

    // Unsharing with other holders gives the context a record of its own.
    zvStateShareContext(GL_FALSE);
    EXPECT_NE(aOwn, b->shared);
    EXPECT_EQ(b->id, b->shared->id);
    EXPECT_EQ(1, aOwn->refCount);
    zvStateShareContext(GL_FALSE);  // not shared: nothing
    EXPECT_EQ(1, b->shared->refCount);

    // The only holder keeps the record and the global pointer is cleared.
    zvStateMakeCurrent(a);
    zvStateShareContext(GL_FALSE);
    EXPECT_EQ(nullptr, globalShared);
    EXPECT_EQ(aOwn, a->shared);
}

TEST_F(SharedTest, ShareListsAndGlobalAcquire)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    // The first context moves to the record of the second. Repeating the call finds both on one
    // record already and must leave the count at 2, since a second increment would have no
    // matching release.
    zvStateShareLists(a, b);
    EXPECT_EQ(a->shared, b->shared);
    EXPECT_EQ(2, b->shared->refCount);
    zvStateShareLists(a, b);
    EXPECT_EQ(2, b->shared->refCount);

    {
        ZVLogCapture log;
        EXPECT_EQ(nullptr, zvStateGlobalSharedAcquire());
        EXPECT_TRUE(log.warned("No Global Shared State!"));
        zvStateGlobalSharedRelease();  // no global record: nothing
    }
    {
        ZVLogCapture log;
        // The first call sets the global pointer from null and is silent. The second warns because
        // a global record is already in place, even though it is the same one.
        zvStateSetSharedContext(a);
        EXPECT_EQ(a->shared, globalShared);
        EXPECT_EQ(0u, log.warnings().size());
        zvStateSetSharedContext(a);
        EXPECT_TRUE(log.warned("zvStateSetSharedContext: shared is being changed from"));
    }
    EXPECT_EQ(a->shared, zvStateGlobalSharedAcquire());
    // Acquire adds a counted reference of its own: a and b make 2, the acquire makes 3, and the
    // release returns it to 2. The two calls to zvStateSetSharedContext above left the count as it
    // was.
    EXPECT_EQ(3, a->shared->refCount);
    zvStateGlobalSharedRelease();
    EXPECT_EQ(2, a->shared->refCount);
}

TEST_F(SharedTest, GenAndRegNames)
{
    ZVHashTable *t = defaultContext->shared->bufferTable;
    GLuint reg[] = {7};
    // Name 7 is taken by registration, not generation, leaving a hole of 1 to 6 below it. Three
    // names fit there and come out as 1, 2, 3. Five do not fit in the remaining 4 to 6, and since
    // a run is contiguous it starts at 8.
    zvStateRegNames(t, 1, reg);
    GLuint names[3] = {0, 0, 0};
    zvStateGenNames(t, 3, names);
    EXPECT_EQ(1u, names[0]);
    EXPECT_EQ(2u, names[1]);
    EXPECT_EQ(3u, names[2]);
    GLuint more[5];
    zvStateGenNames(t, 5, more);
    EXPECT_EQ(8u, more[0]);  // the run skips the registered name
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    // A count of zero is a valid request that does nothing, while a negative count is an error.
    zvStateGenNames(t, 0, names);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    zvStateGenNames(t, -1, names);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), zvStateGetError());

    // The flag is set by hand to imitate a call between Begin and End, and lowered before the
    // error is read, because in GL reading the error there is itself invalid.
    defaultContext->current.insideBeginEnd = GL_TRUE;
    zvStateGenNames(t, 1, names);
    defaultContext->current.insideBeginEnd = GL_FALSE;
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());

    ZVLogCapture log;
    // One call carries two bad entries, a name already registered and the null name. Each gets its
    // own warning, so the first does not end the loop, and 7 stays in use.
    GLuint again[] = {7, 0};
    zvStateRegNames(t, 2, again);
    EXPECT_TRUE(log.warned("isNewKey"));
    EXPECT_TRUE(log.warned("RegNames: requested to register a null name"));
    EXPECT_TRUE(zvHashtableIsKeyUsed(t, 7));
}

TEST_F(SharedTest, GenNamesOutOfKeys)
{
    ZVHashTable *t = defaultContext->shared->bufferTable;
    // Use up every name but the last.
    ASSERT_NE(0u, zvHashtableAllocKeys(t, 0x7FFFFFFF));
    // Twice 0x7FFFFFFF is 4294967294 names, one short of the 4294967295 nonzero 32-bit values. A
    // request for two must then fail as a whole: no single name is handed out and the array keeps
    // its zeros.
    ASSERT_NE(0u, zvHashtableAllocKeys(t, 0x7FFFFFFF));
    GLuint names[2] = {0, 0};
    zvStateGenNames(t, 2, names);
    EXPECT_EQ(GLenum(GL_OUT_OF_MEMORY), zvStateGetError());
    EXPECT_EQ(0u, names[0]);
    EXPECT_EQ(0u, names[1]);
}

// A context that leaves its shared record keeps its bindings into it
// (buffer bindings and buffer-backed arrays); a buffer only it had used
// leaves the record's table and lives on, detached, while it holds it.
TEST_F(SharedTest, LeavingASharedRecordKeepsItsBindingsIntoIt)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    // a and b start on one record and c on another, so a can leave while b keeps the old record
    // alive for inspection.
    ZVContext *b = zvStateCreateContext(nullptr, 0, a);
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(a);
    GLuint name = 0;
    zvStateGenBuffersARB(1, &name);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    zvStateBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, name);
    // The vertex pointer takes hold of the buffer bound to the array target at this moment, which
    // makes it the third reference after the two bindings.
    zvStateVertexPointer(2, GL_FLOAT, 0, nullptr);
    ZVBufferObject *obj = a->bufferobject.boundArray;
    ASSERT_EQ(name, a->client.array.vertexArray.buffer->id);

    zvStateShareLists(a, c);
    EXPECT_EQ(c->shared, a->shared);
    EXPECT_EQ(obj, a->bufferobject.boundArray);
    EXPECT_EQ(obj, a->bufferobject.boundElementArray);
    EXPECT_EQ(obj, a->client.array.vertexArray.buffer);
    // Only a had used the buffer, so the old record let go of it.
    EXPECT_EQ(nullptr, zvHashtableSearch(b->shared->bufferTable, name));
    EXPECT_TRUE(obj->detached);
    // The three references are the array binding, the element binding and the vertex array. The
    // table's own reference is gone, so the object lives just as long as these bindings do.
    EXPECT_EQ(3u, obj->refCount);

    // The same through unsharing from the global record.
    zvStateMakeCurrent(b);
    // b's record becomes the global one and c then joins it, leaving the record it shared with a.
    // Because b still holds the global record, unsharing c has to give it a new record, which is
    // the path that detaches the buffer.
    zvStateShareContext(GL_TRUE);
    zvStateMakeCurrent(c);
    zvStateShareContext(GL_TRUE);
    zvStateGenBuffersARB(1, &name);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    ZVBufferObject *cObj = c->bufferobject.boundArray;
    zvStateShareContext(GL_FALSE);
    EXPECT_EQ(cObj, c->bufferobject.boundArray);
    EXPECT_TRUE(cObj->detached);
    EXPECT_NE(b->shared, c->shared);
}

namespace {
// Puts a hand-built texture into ctx's table with ctx as its one user. The memory comes from
// zvCalloc and zvAlloc, the state code's own allocator, as the table owns the object from here on.
// The returned pointer is for comparing with later lookups, so after an expected delete it must
// not be followed.
ZVTextureObject *addTexture(ZVContext *ctx, GLuint name)
{
    auto *t = static_cast<ZVTextureObject *>(zvCalloc(sizeof(ZVTextureObject)));
    t->id = name;
    t->refCount = 1;  // the table's reference
    t->level[0] = static_cast<ZVTextureLevel *>(zvCalloc(sizeof(ZVTextureLevel) * ZV_MAX_MIPMAP_LEVELS));
    t->level[0][0].pixels = static_cast<GLubyte *>(zvAlloc(16));
    zvBitsSet(t->usedBy, ctx->id);
    zvHashtableAdd(ctx->shared->textureTable, name, t);
    return t;
}
}  // namespace

TEST_F(SharedTest, ReleaseTextureDeletesFromTheTableThatHoldsIt)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetSharedContext(b);  // b's record is the global one, a's is not
    // Both tables hold a texture named 5. Looking the name up in the global table rather than in
    // a's would remove the wrong object, and the two searches below would show it.
    ZVTextureObject *mine = addTexture(a, 5);
    ZVTextureObject *theirs = addTexture(b, 5);

    zvStateReleaseTexture(a, mine);
    EXPECT_EQ(nullptr, zvHashtableSearch(a->shared->textureTable, 5));
    EXPECT_EQ(theirs, zvHashtableSearch(b->shared->textureTable, 5));

    // Another user, or keepOnRelease, keeps the object.
    zvBitsSet(theirs->usedBy, a->id);
    zvStateReleaseTexture(a, theirs);
    EXPECT_EQ(theirs, zvHashtableSearch(b->shared->textureTable, 5));
    theirs->keepOnRelease = GL_TRUE;
    zvStateReleaseTexture(b, theirs);
    EXPECT_EQ(theirs, zvHashtableSearch(b->shared->textureTable, 5));
    theirs->keepOnRelease = GL_FALSE;

    // Without a global record nothing is deleted.
    globalShared = nullptr;
    ZVLogCapture log;
    // The release above cleared b's mark, so it is set again to make b the last user once more.
    // Without the missing global record this call would be expected to delete the texture.
    zvBitsSet(theirs->usedBy, b->id);
    zvStateReleaseTexture(b, theirs);
    EXPECT_TRUE(log.warned("no global shared"));
    EXPECT_EQ(theirs, zvHashtableSearch(b->shared->textureTable, 5));
}

TEST_F(SharedTest, LeavingARecordReleasesTexturesOnlyItUsed)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, a);
    ZVTextureObject *onlyA = addTexture(a, 1);
    // Three cases share one table: name 1 is used by a alone, name 2 by both contexts, and name 3
    // by a alone but with keepOnRelease set. Destroying a should remove just name 1.
    ZVTextureObject *both = addTexture(a, 2);
    zvBitsSet(both->usedBy, b->id);
    ZVTextureObject *kept = addTexture(a, 3);
    kept->keepOnRelease = GL_TRUE;
    (void)onlyA;

    // The pointer is taken before a is destroyed. It remains valid afterwards because b still
    // holds the record.
    ZVSharedState *shared = a->shared;
    zvStateDestroyContext(a);
    EXPECT_EQ(nullptr, zvHashtableSearch(shared->textureTable, 1));
    EXPECT_EQ(both, zvHashtableSearch(shared->textureTable, 2));
    EXPECT_FALSE(zvBitsTest(both->usedBy, 1));
    EXPECT_EQ(kept, zvHashtableSearch(shared->textureTable, 3));
}
