// Reading the real GL implementation's state back into the current context:
// what the dirty-bit record flags as changed by this context is asked of the
// implementation and stored into the group records; then its error queue is
// emptied.
#pragma once

#include "zv_common.h"

struct ZVContext;

// frontBufferFbo and backBufferFbo: framebuffer objects of the implementation
// that stand for the window's front and back buffers, or 0.
ZV_EXPORT void zvStateQueryHWState(GLuint frontBufferFbo, GLuint backBufferFbo);
// Empties the implementation's error queue into ctx's latch (first error wins).
ZV_EXPORT void zvStateLatchHWErrors(ZVContext *ctx);
// Empties the implementation's error queue; returns the first error, or
// GL_NO_ERROR.
ZV_EXPORT GLenum zvStateDrainHWErrors(void);

// Tests only: the two process-wide warning counters start again at 0.
void zvHWQueryResetWarningCounts();
