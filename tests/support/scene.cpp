/*
 * Supports drawing one scene in two passes and comparing the images: context stubs that reach Mesa
 * through one shared pointer, a series of calls that restores the current vertex attributes, and
 * two loops over RGBA8 bytes. supplyContextCalls sets the pointer, so a second call also redirects
 * tables filled earlier.
 */
#include "scene.h"

#include <algorithm>
#include <cstdlib>

namespace zvtest {

namespace {

MesaGL *g_contextGL = nullptr;

GLint ZVAPIENTRY createContext(const char *, GLint, GLint)
{
    return 1;
}

void ZVAPIENTRY makeCurrent(GLint, GLint, GLint ctx)
{
    if (ctx != 0 && g_contextGL)
        g_contextGL->makeCurrent();
}

void ZVAPIENTRY destroyContext(GLint) {}

}  // namespace

void supplyContextCalls(ZVDispatchTable *table, MesaGL *gl)
{
    g_contextGL = gl;
    table->CreateContext = createContext;
    table->MakeCurrent = makeCurrent;
    table->DestroyContext = destroyContext;
}

void resetCurrentAttributes(const ZVDispatchTable &gl, int units)
{
    gl.Color4f(1, 1, 1, 1);
    gl.SecondaryColor3fEXT(0, 0, 0);
    gl.Normal3f(0, 0, 1);
    gl.FogCoordfEXT(0);
    gl.EdgeFlag(GL_TRUE);
    for (int u = 0; u < units; u++)
        gl.MultiTexCoord4fARB(GL_TEXTURE0_ARB + u, 0, 0, 0, 1);
    // Starts at 1 because generic attribute 0 stands for the vertex position and has no current
    // value to restore.
    for (GLuint k = 1; k < 16; k++)
        gl.VertexAttrib4fARB(k, 0, 0, 0, 1);
}

ImageDiff compareImages(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int width,
                        int tolerance)
{
    ImageDiff d;
    // Images of unequal size count every pixel of the larger one as differing; maxDelta stays 0
    // and the first position -1.
    if (a.size() != b.size()) {
        d.differing = int(std::max(a.size(), b.size()) / 4);
        return d;
    }
    for (size_t p = 0; p + 3 < a.size(); p += 4) {
        int delta = 0;
        for (size_t c = 0; c < 4; c++)
            delta = std::max(delta, std::abs(int(a[p + c]) - int(b[p + c])));
        d.maxDelta = std::max(d.maxDelta, delta);
        if (delta > tolerance) {
            if (d.differing++ == 0) {
                // With a width of 4, pixel 6 gives x 2 and y 1.
                d.firstX = int(p / 4) % width;
                d.firstY = int(p / 4) / width;
            }
        }
    }
    return d;
}

int pixelsUnlike(const std::vector<uint8_t> &image, uint32_t rgba)
{
    int n = 0;
    for (size_t p = 0; p + 3 < image.size(); p += 4) {
        uint32_t v = uint32_t(image[p]) << 24 | uint32_t(image[p + 1]) << 16 | uint32_t(image[p + 2]) << 8 |
                     image[p + 3];
        n += v != rgba;
    }
    return n;
}

}  // namespace zvtest
