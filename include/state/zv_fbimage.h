// Framebuffer images: rectangles of a context's real framebuffers copied
// into the caller's memory and drawn back, through the diff dispatch table.
// The descriptor belongs to the caller; the operations neither allocate nor
// free it (the colour-buffer group's two older images excepted).
#pragma once

#include "zv_common.h"

#include <cstddef>

struct ZVContext;

// One rectangle of one framebuffer and buffer. The words keep their order;
// `data` holds an address, so it is pointer-sized and pointer-aligned.
struct ZVFBImageElement {
    GLuint fbo;       // framebuffer object to read from or draw into (0: the window's)
    GLenum buffer;    // read or draw buffer to select; 0 keeps the selection
    GLint x;          // window position of the rectangle
    GLint y;
    GLsizei width;
    GLsizei height;
    GLenum format;    // depth, stencil and depth-stencil formats get their own handling
    GLenum type;
    GLuint reserved;  // the ninth word, passed over by both directions
    GLvoid *data;     // pixel memory: written by capture, read by restore
};

// The descriptor's header; `count` elements follow it directly, at the
// element alignment (zvFBImageElements).
struct alignas(ZVFBImageElement) ZVFBImage {
    GLuint fbo;        // left bound when the context has no framebuffer object of its own
    unsigned version;  // below 48, restore passes over depth and stencil elements
    unsigned count;
};

static_assert(sizeof(void *) == 8, "the image layout below is the 64-bit one");
static_assert(offsetof(ZVFBImageElement, fbo) == 0);
static_assert(offsetof(ZVFBImageElement, buffer) == 4);
static_assert(offsetof(ZVFBImageElement, x) == 8);
static_assert(offsetof(ZVFBImageElement, y) == 12);
static_assert(offsetof(ZVFBImageElement, width) == 16);
static_assert(offsetof(ZVFBImageElement, height) == 20);
static_assert(offsetof(ZVFBImageElement, format) == 24);
static_assert(offsetof(ZVFBImageElement, type) == 28);
static_assert(offsetof(ZVFBImageElement, reserved) == 32);
static_assert(offsetof(ZVFBImageElement, data) == 40);
static_assert(sizeof(ZVFBImageElement) == 48);
static_assert(offsetof(ZVFBImage, fbo) == 0);
static_assert(offsetof(ZVFBImage, version) == 4);
static_assert(offsetof(ZVFBImage, count) == 8);
static_assert(sizeof(ZVFBImage) == 16, "elements start 16 bytes after the header");

// The descriptor version from which depth and stencil elements are restored.
#define ZV_FBIMAGE_DEPTH_STENCIL_VERSION 48

// The bytes of a descriptor of `count` elements.
inline constexpr size_t zvFBImageBytes(unsigned count)
{
    return sizeof(ZVFBImage) + static_cast<size_t>(count) * sizeof(ZVFBImageElement);
}

inline ZVFBImageElement *zvFBImageElements(ZVFBImage *image)
{
    return reinterpret_cast<ZVFBImageElement *>(reinterpret_cast<char *>(image) + sizeof(ZVFBImage));
}

inline const ZVFBImageElement *zvFBImageElements(const ZVFBImage *image)
{
    return reinterpret_cast<const ZVFBImageElement *>(reinterpret_cast<const char *>(image) + sizeof(ZVFBImage));
}

ZV_EXPORT int zvStateAcquireFBImage(ZVContext *ctx, ZVFBImage *image);
ZV_EXPORT void zvStateApplyFBImage(ZVContext *ctx, ZVFBImage *image);
ZV_EXPORT void zvStateFreeFBImageLegacy(ZVContext *ctx);
