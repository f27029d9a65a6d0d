// Framebuffer images: capture into the caller's memory with ReadPixels and
// restore with DrawPixels, through the diff dispatch table. Each direction
// moves the real GL out of the way of a plain pixel transfer (pixel store,
// pixel-buffer binding, per-fragment tests, the pixel transfer of each kind
// of element; for a draw also the write masks, the depth function and the
// zoom) and afterwards puts back exactly what the context records.
#include "state/zv_fbimage.h"
#include "zv_state.h"

#include <cinttypes>

#define ZV_SOURCE_FILE "state_tracker/state_fbimage"

namespace {

// One direction of the transfer: its pixel-store names, in the fixed order
// skip rows, skip pixels, alignment, row length, image height, skip images,
// swap bytes, LSB first; the context's record of them; the pixel-buffer
// target and binding; the framebuffer target and the buffer selector.
struct Direction {
    GLenum store[8];
    ZVPixelPackState ZVClientState::*pixelStore;
    GLenum bufferTarget;
    ZVBufferObject *ZVBufferObjectState::*bufferBinding;
    GLenum framebufferTarget;
    ZVProc_ReadBuffer ZVDispatchTable::*selectBuffer;
    GLenum ZVBufferState::*buffer;
    const char *framebufferText;
    const char *doneText;
};

const Direction kCapture = {
    {GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_IMAGE_HEIGHT,
     GL_PACK_SKIP_IMAGES, GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST},
    &ZVClientState::pack,
    GL_PIXEL_PACK_BUFFER_ARB,
    &ZVBufferObjectState::boundPixelPack,
    GL_READ_FRAMEBUFFER_EXT,
    &ZVDispatchTable::ReadBuffer,
    &ZVBufferState::readBuffer,
    "to->framebufferobject.readFB->hwid",
    "Acquired",
};

const Direction kRestore = {
    {GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_IMAGE_HEIGHT,
     GL_UNPACK_SKIP_IMAGES, GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST},
    &ZVClientState::unpack,
    GL_PIXEL_UNPACK_BUFFER_ARB,
    &ZVBufferObjectState::boundPixelUnpack,
    GL_DRAW_FRAMEBUFFER_EXT,
    &ZVDispatchTable::DrawBuffer,
    &ZVBufferState::drawBuffer,
    "to->framebufferobject.drawFB->hwid",
    "Applied",
};

void sendPixelStore(const Direction &d, const ZVPixelPackState &s)
{
    const GLint values[8] = {s.skipRows, s.skipPixels, s.alignment, s.rowLength, s.imageHeight, s.skipImages,
                             s.swapBytes ? 1 : 0, s.lsbFirst ? 1 : 0};
    for (int i = 0; i < 8; i++)
        diff_api.PixelStorei(d.store[i], values[i]);
}

void sendNeutralPixelStore(const Direction &d)
{
    ZVPixelPackState neutral{};
    neutral.alignment = 1;
    sendPixelStore(d, neutral);
}

// The name of the context's pixel-buffer binding in the real GL, 0 for none.
GLuint boundPixelBuffer(const Direction &d, const ZVContext *ctx)
{
    const ZVBufferObject *obj = ctx->bufferobject.*d.bufferBinding;
    return obj ? obj->hwid : 0;
}

bool isDepthFormat(GLenum format) { return format == GL_DEPTH_COMPONENT || format == GL_DEPTH_STENCIL_EXT; }
bool isStencilFormat(GLenum format) { return format == GL_STENCIL_INDEX || format == GL_DEPTH_STENCIL_EXT; }

// What an element holds: depth, stencil (a depth-stencil element both), or
// colour.
enum ElementKind : unsigned { kColour = 1, kDepth = 2, kStencil = 4, kAnyKind = 7 };

unsigned elementKinds(GLenum format)
{
    const unsigned kinds = (isDepthFormat(format) ? kDepth : 0u) | (isStencilFormat(format) ? kStencil : 0u);
    return kinds ? kinds : unsigned(kColour);
}

// The pixel transfer both ReadPixels and DrawPixels apply to an element of
// the kinds named, with the value that changes nothing. A name set as an
// integer (switch, index shift or offset) goes out through PixelTransferi.
struct TransferRow {
    unsigned kinds;
    GLenum pname;
    bool integer;
    double (*value)(const ZVPixelState &p);
    double neutral;
};

const TransferRow kTransferRows[] = {
    {kDepth, GL_DEPTH_SCALE, false, [](const ZVPixelState &p) { return double(p.depthScale); }, 1},
    {kDepth, GL_DEPTH_BIAS, false, [](const ZVPixelState &p) { return double(p.depthBias); }, 0},
    {kStencil, GL_MAP_STENCIL, true, [](const ZVPixelState &p) { return p.mapStencil ? 1.0 : 0.0; }, 0},
    {kStencil, GL_INDEX_OFFSET, true, [](const ZVPixelState &p) { return double(p.indexOffset); }, 0},
    {kStencil, GL_INDEX_SHIFT, true, [](const ZVPixelState &p) { return double(p.indexShift); }, 0},
    {kColour, GL_RED_SCALE, false, [](const ZVPixelState &p) { return double(p.scale[0]); }, 1},
    {kColour, GL_GREEN_SCALE, false, [](const ZVPixelState &p) { return double(p.scale[1]); }, 1},
    {kColour, GL_BLUE_SCALE, false, [](const ZVPixelState &p) { return double(p.scale[2]); }, 1},
    {kColour, GL_ALPHA_SCALE, false, [](const ZVPixelState &p) { return double(p.scale[3]); }, 1},
    {kColour, GL_RED_BIAS, false, [](const ZVPixelState &p) { return double(p.bias[0]); }, 0},
    {kColour, GL_GREEN_BIAS, false, [](const ZVPixelState &p) { return double(p.bias[1]); }, 0},
    {kColour, GL_BLUE_BIAS, false, [](const ZVPixelState &p) { return double(p.bias[2]); }, 0},
    {kColour, GL_ALPHA_BIAS, false, [](const ZVPixelState &p) { return double(p.bias[3]); }, 0},
    {kColour, GL_MAP_COLOR, true, [](const ZVPixelState &p) { return p.mapColor ? 1.0 : 0.0; }, 0},
};

void sendTransfer(const TransferRow &r, double v)
{
    if (r.integer)
        diff_api.PixelTransferi(r.pname, static_cast<GLint>(v));
    else
        diff_api.PixelTransferf(r.pname, static_cast<GLfloat>(v));
}

// What only DrawPixels runs into, for elements of the kinds named: the
// writes masks, the depth function (with the depth test on, as a depth
// element needs, it decides which depths are written) and the zoom. `neutral`
// says whether the context already holds the value that changes nothing;
// `send` sends that value, or the context's.
struct DrawRow {
    unsigned kinds;
    bool (*neutral)(const ZVContext *c);
    void (*send)(const ZVContext *c, bool neutral);
};

const DrawRow kDrawRows[] = {
    {kDepth, [](const ZVContext *c) { return c->buffer.depthMask != GL_FALSE; },
     [](const ZVContext *c, bool neutral) { diff_api.DepthMask(neutral ? GL_TRUE : c->buffer.depthMask); }},
    {kDepth, [](const ZVContext *c) { return c->buffer.depthFunc == GL_ALWAYS; },
     [](const ZVContext *c, bool neutral) { diff_api.DepthFunc(neutral ? GL_ALWAYS : c->buffer.depthFunc); }},
    {kStencil, [](const ZVContext *c) { return c->stencil.writeMask == ~0u; },
     [](const ZVContext *c, bool neutral) { diff_api.StencilMask(neutral ? ~0u : c->stencil.writeMask); }},
    {kColour,
     [](const ZVContext *c) {
         const GLboolean *m = c->buffer.colorWriteMask;
         return m[0] && m[1] && m[2] && m[3];
     },
     [](const ZVContext *c, bool neutral) {
         const GLboolean *m = c->buffer.colorWriteMask;
         if (neutral)
             diff_api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
         else
             diff_api.ColorMask(m[0], m[1], m[2], m[3]);
     }},
    {kAnyKind, [](const ZVContext *c) { return c->pixel.xZoom == 1.0f && c->pixel.yZoom == 1.0f; },
     [](const ZVContext *c, bool neutral) {
         diff_api.PixelZoom(neutral ? 1.0f : c->pixel.xZoom, neutral ? 1.0f : c->pixel.yZoom);
     }},
};

// The pixel transfer of one kind of element, or the draw state of an
// element of the kinds given, moved out of the way (`away`) or back to the
// context's values. Only what the context holds away from the neutral
// value is sent.
void moveTransfer(const ZVContext *ctx, unsigned kind, bool away)
{
    for (const TransferRow &r : kTransferRows) {
        const double v = r.value(ctx->pixel);
        if ((r.kinds & kind) && !(v == r.neutral))
            sendTransfer(r, away ? r.neutral : v);
    }
}

void moveDrawState(const ZVContext *ctx, unsigned kinds, bool away)
{
    for (const DrawRow &r : kDrawRows)
        if ((r.kinds & kinds) && !r.neutral(ctx))
            r.send(ctx, away);
}

// The test a kind of element needs on while it is read or drawn, with the
// context's flag of it.
struct KindTest {
    unsigned kind;
    GLenum cap;
    GLboolean (*flag)(const ZVContext *c);
};

const KindTest kKindTests[] = {
    {kDepth, GL_DEPTH_TEST, [](const ZVContext *c) { return c->buffer.depthTest; }},
    {kStencil, GL_STENCIL_TEST, [](const ZVContext *c) { return c->stencil.stencilTest; }},
    {kColour, 0, nullptr},
};

// Around one element, kind by kind: the kind's test turned on, then its
// pixel transfer moved out of the way; for a draw, then the masks, the depth
// function and the zoom. Afterwards the same put back, and the tests turned
// off again. A capture (`draw` false) leaves a test the context has on
// alone; a restore, which turned every test off beforehand, turns it on and
// off unconditionally.
void prepareElement(const ZVContext *ctx, GLenum format, bool draw)
{
    const unsigned kinds = elementKinds(format);
    for (const KindTest &t : kKindTests) {
        if (!(kinds & t.kind))
            continue;
        if (t.cap && (draw || !t.flag(ctx)))
            diff_api.Enable(t.cap);
        moveTransfer(ctx, t.kind, true);
    }
    if (draw)
        moveDrawState(ctx, kinds, true);
}

void finishElement(const ZVContext *ctx, GLenum format, bool draw)
{
    const unsigned kinds = elementKinds(format);
    if (draw)
        moveDrawState(ctx, kinds, false);
    for (const KindTest &t : kKindTests) {
        if (!(kinds & t.kind))
            continue;
        moveTransfer(ctx, t.kind, false);
        if (t.cap && (draw || !t.flag(ctx)))
            diff_api.Disable(t.cap);
    }
}

void selectElementBuffer(const Direction &d, const ZVFBImageElement &e)
{
    diff_api.BindFramebufferEXT(d.framebufferTarget, e.fbo);
    if (e.buffer != 0)
        (diff_api.*d.selectBuffer)(e.buffer);
}

void logElement(const Direction &d, const ZVFBImageElement &e)
{
    zvDebug("%s %d;%d;%d;%d;%d;0x%" PRIxPTR " fb image", d.doneText, static_cast<int>(e.buffer), e.width, e.height,
            static_cast<int>(e.format), static_cast<int>(e.type), reinterpret_cast<uintptr_t>(e.data));
}

// The framebuffer object the context itself has bound for the direction
// (its read framebuffer for a capture, its draw framebuffer for a restore),
// with its hardware name and its buffer: false while the context binds none.
bool contextFramebuffer(const Direction &d, const ZVContext *ctx, GLuint *fbo, GLenum *buffer)
{
    const bool draw = d.framebufferTarget == GL_DRAW_FRAMEBUFFER_EXT;
    const ZVFramebufferObject *fb = draw ? ctx->framebufferobject.drawFB : ctx->framebufferobject.readFB;
    if (!fb)
        return false;
    *fbo = fb->hwid;
    *buffer = draw ? fb->drawBuffer : fb->readBuffer;
    return true;
}

// Leaves the real GL with the context's framebuffer binding and buffer for
// the direction, or with the image's framebuffer when the context has none.
void restoreFramebuffer(const Direction &d, const ZVContext *ctx, const ZVFBImage *image)
{
    zvStateFramebufferForgetHeld();
    GLuint fbo = 0;
    GLenum buffer = 0;
    if (contextFramebuffer(d, ctx, &fbo, &buffer)) {
        ZV_CHECK_TEXT(fbo != 0, d.framebufferText, ZV_SOURCE_FILE);
    } else if (image->fbo != 0) {
        fbo = image->fbo;
        buffer = GL_COLOR_ATTACHMENT0_EXT;
    } else {
        buffer = ctx->buffer.*d.buffer;
    }
    diff_api.BindFramebufferEXT(d.framebufferTarget, fbo);
    (diff_api.*d.selectBuffer)(buffer);
}

// The per-fragment tests restore turns off around its draws, in the order
// they are turned off and on again, with the context's flag of each.
struct FragmentTest {
    GLenum cap;
    GLboolean (*flag)(const ZVContext *ctx);
};

const FragmentTest kFragmentTests[] = {
    {GL_ALPHA_TEST, [](const ZVContext *c) { return c->buffer.alphaTest; }},
    {GL_SCISSOR_TEST, [](const ZVContext *c) { return c->viewport.scissorTest; }},
    {GL_BLEND, [](const ZVContext *c) { return c->buffer.blend; }},
    {GL_COLOR_LOGIC_OP, [](const ZVContext *c) { return c->buffer.logicOp; }},
    {GL_DEPTH_TEST, [](const ZVContext *c) { return c->buffer.depthTest; }},
    {GL_STENCIL_TEST, [](const ZVContext *c) { return c->stencil.stencilTest; }},
};

}  // namespace

int zvStateAcquireFBImage(ZVContext *ctx, ZVFBImage *image)
{
    if (!ZV_CHECK(ctx && image && zvStateDiffAPISet(), ZV_SOURCE_FILE))
        return 0;
    const Direction &d = kCapture;
    sendNeutralPixelStore(d);
    const GLuint pixelBuffer = boundPixelBuffer(d, ctx);
    if (pixelBuffer)
        diff_api.BindBufferARB(d.bufferTarget, 0);
    const ZVFBImageElement *elements = zvFBImageElements(image);
    for (unsigned i = 0; i < image->count; i++) {
        const ZVFBImageElement &e = elements[i];
        prepareElement(ctx, e.format, false);
        selectElementBuffer(d, e);
        diff_api.ReadPixels(e.x, e.y, e.width, e.height, e.format, e.type, e.data);
        logElement(d, e);
        finishElement(ctx, e.format, false);
    }
    if (pixelBuffer)
        diff_api.BindBufferARB(d.bufferTarget, pixelBuffer);
    restoreFramebuffer(d, ctx, image);
    sendPixelStore(d, ctx->client.*d.pixelStore);
    return 0;
}

void zvStateApplyFBImage(ZVContext *ctx, ZVFBImage *image)
{
    if (!ZV_CHECK(ctx && image && zvStateDiffAPISet(), ZV_SOURCE_FILE))
        return;
    const Direction &d = kRestore;
    sendNeutralPixelStore(d);
    const GLuint pixelBuffer = boundPixelBuffer(d, ctx);
    if (pixelBuffer)
        diff_api.BindBufferARB(d.bufferTarget, 0);
    for (const FragmentTest &t : kFragmentTests)
        diff_api.Disable(t.cap);
    const ZVFBImageElement *elements = zvFBImageElements(image);
    for (unsigned i = 0; i < image->count; i++) {
        const ZVFBImageElement &e = elements[i];
        if (image->version < ZV_FBIMAGE_DEPTH_STENCIL_VERSION && (isDepthFormat(e.format) || isStencilFormat(e.format)))
            continue;
        prepareElement(ctx, e.format, true);
        selectElementBuffer(d, e);
        diff_api.WindowPos2iARB(e.x, e.y);
        diff_api.DrawPixels(e.width, e.height, e.format, e.type, e.data);
        logElement(d, e);
        finishElement(ctx, e.format, true);
    }
    diff_api.WindowPos3fvARB(ctx->current.rasterAttrib[ZV_ATTRIB_POS]);
    if (pixelBuffer)
        diff_api.BindBufferARB(d.bufferTarget, pixelBuffer);
    restoreFramebuffer(d, ctx, image);
    for (const FragmentTest &t : kFragmentTests)
        if (t.flag(ctx))
            diff_api.Enable(t.cap);
    sendPixelStore(d, ctx->client.*d.pixelStore);
    diff_api.Finish();
}

void zvStateFreeFBImageLegacy(ZVContext *ctx)
{
    if (!ZV_CHECK(ctx, ZV_SOURCE_FILE))
        return;
    ZVBufferState &b = ctx->buffer;
    if (b.frontImage) {
        zvFree(b.frontImage);
        b.frontImage = nullptr;
    }
    if (b.backImage) {
        zvFree(b.backImage);
        b.backImage = nullptr;
    }
    b.storedWidth = 0;
    b.storedHeight = 0;
}
