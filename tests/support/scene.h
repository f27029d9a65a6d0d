// Pieces shared by the programs that draw one scene twice, once through the
// array stage and once with Mesa's own vertex arrays, and compare the
// images: a next stage made of Mesa, the reset of the current vertex state
// between the two passes, and the pixel comparison.
#pragma once

#include "mesa_gl.h"

#include <cstdint>
#include <vector>

namespace zvtest {

// Gives a Mesa-filled table the framework's context calls, for one Mesa
// context: CreateContext answers id 1, MakeCurrent with a non-zero id makes
// `gl` current (id 0 leaves Mesa as it is), DestroyContext does nothing
// (the MesaGL's owner destroys the context).
void supplyContextCalls(ZVDispatchTable *table, MesaGL *gl);

// Sets every current vertex attribute back to its initial value through
// `gl`, outside Begin/End: colour, secondary colour, normal, fog coordinate,
// edge flag, the texture coordinates of `units` units and generic
// attributes 1 to 15.
void resetCurrentAttributes(const ZVDispatchTable &gl, int units);

struct ImageDiff {
    int differing = 0;  // pixels with a channel beyond the tolerance
    int maxDelta = 0;   // largest channel difference
    int firstX = -1;    // the first such pixel
    int firstY = -1;
};

// Compares two RGBA8 images of `width` pixels per row, channel by channel.
ImageDiff compareImages(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int width,
                        int tolerance);

// Pixels whose colour (RGBA) is not `rgba` (0xRRGGBBAA).
int pixelsUnlike(const std::vector<uint8_t> &image, uint32_t rgba);

}  // namespace zvtest
