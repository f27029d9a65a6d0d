// Pools of argument values that the fuzzer and the differential run draw
// from: the enums the state tracker validates (and their neighbours), the
// counts, sizes and indices at the edges of its limits, and the float values
// that conversions and comparisons trip over. A value outside every pool is
// still reachable: the decoder falls back to raw bits.
#pragma once

#include "zv_common.h"

#include <cstdint>
#include <iterator>
#include <limits>

namespace zvfuzz {

// 32-bit values for every GLint, GLsizei, GLuint, GLenum and GLbitfield
// parameter. The first entries are the small counts and indices.
inline constexpr uint32_t kValues[] = {
    // counts, sizes, indices, strides
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 17, 24, 31, 32, 33, 64, 100, 255, 256, 510, 511, 512, 513,
    1000, 4096, 65535, 65536,
    // negative and extreme values (as their 32-bit patterns)
    0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFF0u, 0x80000000u, 0x7FFFFFFFu, 0x7FFFFFFEu, 0x40000000u,
    // component types and their neighbours
    GL_BYTE - 1, GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT, GL_UNSIGNED_INT, GL_FLOAT,
    GL_2_BYTES, GL_3_BYTES, GL_4_BYTES, GL_DOUBLE, GL_DOUBLE + 1, GL_HALF_FLOAT, GL_BYTE + 16,
    // primitive modes
    GL_POLYGON + 1, 16,
    // buffer targets, usages, access modes and parameters
    GL_ARRAY_BUFFER_ARB, GL_ELEMENT_ARRAY_BUFFER_ARB, GL_PIXEL_PACK_BUFFER_ARB, GL_PIXEL_UNPACK_BUFFER_ARB,
    GL_UNIFORM_BUFFER, GL_ARRAY_BUFFER_ARB - 1, GL_STREAM_DRAW_ARB, GL_STREAM_READ_ARB, GL_STREAM_COPY_ARB,
    GL_STREAM_COPY_ARB + 1, GL_STATIC_DRAW_ARB, GL_STATIC_READ_ARB, GL_STATIC_COPY_ARB, GL_STATIC_COPY_ARB + 1,
    GL_DYNAMIC_DRAW_ARB, GL_DYNAMIC_READ_ARB, GL_DYNAMIC_COPY_ARB, GL_DYNAMIC_COPY_ARB + 1, GL_READ_ONLY_ARB,
    GL_WRITE_ONLY_ARB, GL_READ_WRITE_ARB, GL_BUFFER_SIZE_ARB, GL_BUFFER_USAGE_ARB, GL_BUFFER_ACCESS_ARB,
    GL_BUFFER_MAPPED_ARB, GL_BUFFER_MAP_POINTER_ARB,
    // client-state arrays
    GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_EDGE_FLAG_ARRAY,
    GL_FOG_COORDINATE_ARRAY_EXT, GL_SECONDARY_COLOR_ARRAY_EXT, GL_VERTEX_ATTRIB_ARRAY0_NV,
    GL_VERTEX_ATTRIB_ARRAY0_NV + 3, GL_VERTEX_ATTRIB_ARRAY0_NV + 8, GL_VERTEX_ATTRIB_ARRAY15_NV,
    GL_VERTEX_ATTRIB_ARRAY15_NV + 1,
    // pointer queries
    GL_VERTEX_ARRAY_POINTER, GL_NORMAL_ARRAY_POINTER, GL_COLOR_ARRAY_POINTER, GL_INDEX_ARRAY_POINTER,
    GL_TEXTURE_COORD_ARRAY_POINTER, GL_EDGE_FLAG_ARRAY_POINTER, GL_FOG_COORDINATE_ARRAY_POINTER_EXT,
    GL_SECONDARY_COLOR_ARRAY_POINTER_EXT, GL_FEEDBACK_BUFFER_POINTER, GL_SELECTION_BUFFER_POINTER,
    GL_ATTRIB_ARRAY_POINTER_NV,
    // pixel store
    GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS,
    GL_UNPACK_ALIGNMENT, GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES, GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST,
    GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_ALIGNMENT, GL_PACK_IMAGE_HEIGHT,
    GL_PACK_SKIP_IMAGES,
    // texture units
    GL_TEXTURE0_ARB - 1, GL_TEXTURE0_ARB, GL_TEXTURE0_ARB + 1, GL_TEXTURE0_ARB + 3, GL_TEXTURE0_ARB + 7,
    GL_TEXTURE0_ARB + 8, GL_TEXTURE0_ARB + 31, GL_TEXTURE0_ARB + 32,
    // interleaved formats
    GL_V2F - 1, GL_V2F, GL_V3F, GL_C4UB_V2F, GL_C4UB_V3F, GL_C3F_V3F, GL_N3F_V3F, GL_C4F_N3F_V3F, GL_T2F_V3F,
    GL_T4F_V4F, GL_T2F_C4UB_V3F, GL_T2F_C3F_V3F, GL_T2F_N3F_V3F, GL_T2F_C4F_N3F_V3F, GL_T4F_C4F_N3F_V4F,
    GL_T4F_C4F_N3F_V4F + 1,
    // client attribute masks
    GL_CLIENT_PIXEL_STORE_BIT, GL_CLIENT_VERTEX_ARRAY_BIT, GL_CLIENT_ALL_ATTRIB_BITS,
    // capabilities
    GL_VERTEX_PROGRAM_NV, GL_LIGHTING, GL_LINE_STIPPLE,
    // errors
    GL_INVALID_ENUM, GL_INVALID_VALUE, GL_INVALID_OPERATION, GL_STACK_OVERFLOW, GL_STACK_UNDERFLOW,
    GL_OUT_OF_MEMORY, GL_TABLE_TOO_LARGE, 0x0506,
    // visual bits
    0x3, 0x7F, 0x80, 0x1FF,
    // fog parameters and their values, hint targets and modes, list modes
    GL_FOG_INDEX, GL_FOG_DENSITY, GL_FOG_START, GL_FOG_END, GL_FOG_MODE, GL_FOG_COLOR,
    GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_DISTANCE_MODE_NV, GL_EXP, GL_LINEAR, GL_FOG_COORDINATE_EXT,
    GL_EYE_RADIAL_NV, GL_FOG_HINT, GL_GENERATE_MIPMAP_HINT_SGIS, GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_NICEST,
    GL_COMPILE, GL_COMPILE_AND_EXECUTE,
    // -- program: targets, formats, pnames, tracked matrices; occlusion queries
    GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_NV, GL_PROGRAM_FORMAT_ASCII_ARB,
    GL_PROGRAM_STRING_ARB, GL_PROGRAM_LENGTH_NV, GL_PROGRAM_TARGET_NV, GL_PROGRAM_RESIDENT_NV,
    GL_PROGRAM_PARAMETER_NV, GL_PROGRAM_BINDING_ARB, GL_PROGRAM_ALU_INSTRUCTIONS_ARB,
    GL_MAX_PROGRAM_ENV_PARAMETERS_ARB, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, GL_TRACK_MATRIX_NV,
    GL_TRACK_MATRIX_TRANSFORM_NV, GL_MODELVIEW, GL_MODELVIEW_PROJECTION_NV, GL_MATRIX7_NV, GL_IDENTITY_NV,
    GL_INVERSE_TRANSPOSE_NV, GL_CURRENT_ATTRIB_NV, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, 92, 96,
    GL_SAMPLES_PASSED_ARB, GL_QUERY_RESULT_ARB, GL_QUERY_RESULT_AVAILABLE_ARB, GL_CURRENT_QUERY_ARB,
    GL_QUERY_COUNTER_BITS_ARB,
};
static_assert(std::size(kValues) <= 224, "the selector byte leaves room for raw values");

// Sizes and offsets of the buffer calls (GLsizeiptr, GLintptr).
inline constexpr int64_t kSizes[] = {
    0, 1, 2, 3, 4, 7, 8, 12, 15, 16, 24, 32, 48, 64, 100, 128, 255, 256, 1000, 1024, 4095, 4096, 4097, 65536,
    -1, -8, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
    std::numeric_limits<int64_t>::max() - 1, int64_t(1) << 31, int64_t(1) << 32, int64_t(1) << 40,
    int64_t(1) << 62, (int64_t(1) << 62) - 1,
};

// Float arguments.
inline constexpr float kFloats[] = {
    0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 10.0f, 255.0f, 256.5f, 1e-40f, 1e30f, -1e30f,
    2147483648.0f, -2147483904.0f, 4294967296.0f,
    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::quiet_NaN(),
};

}  // namespace zvfuzz
