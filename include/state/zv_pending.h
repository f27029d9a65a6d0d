// Group records whose state is not tracked yet. Each keeps its place in the
// context record and in the dirty-bit record, so that filling a group in
// changes neither order.
#pragma once

#include "state/zv_bits.h"

struct ZVAttribState {};
struct ZVBufferState {};
struct ZVEvaluatorState {};
struct ZVFogState {};
struct ZVHintState {};
struct ZVLightingState {};
struct ZVListsState {};
struct ZVMultisampleState {};
struct ZVOcclusionState {};
struct ZVPixelState {};
struct ZVPointState {};
struct ZVPolygonState {};
struct ZVRegCombinerState {};
struct ZVStencilState {};
struct ZVTextureState {};
struct ZVTransformState {};
struct ZVViewportState {};
struct ZVFramebufferObjectState {};
struct ZVGLSLState {};

struct ZVAttribBits { ZVbitvalue dirty; };
struct ZVBufferBits { ZVbitvalue dirty; };
struct ZVEvaluatorBits { ZVbitvalue dirty; };
struct ZVFogBits { ZVbitvalue dirty; };
struct ZVHintBits { ZVbitvalue dirty; };
struct ZVLightingBits { ZVbitvalue dirty; };
struct ZVListsBits { ZVbitvalue dirty; };
struct ZVMultisampleBits { ZVbitvalue dirty; };
struct ZVOcclusionBits { ZVbitvalue dirty; };
struct ZVPixelBits { ZVbitvalue dirty; };
struct ZVPointBits { ZVbitvalue dirty; };
struct ZVPolygonBits { ZVbitvalue dirty; };
struct ZVRegCombinerBits { ZVbitvalue dirty; };
struct ZVStencilBits { ZVbitvalue dirty; };
struct ZVTextureBits { ZVbitvalue dirty; };
struct ZVTransformBits { ZVbitvalue dirty; };
struct ZVViewportBits { ZVbitvalue dirty; };
