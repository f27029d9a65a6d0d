// Implementation limits a context validates against, and the extension
// flags derived from its extension text.
#pragma once

#include "zv_common.h"

// Keeps what a context can do in two records: numeric limits with the extension text in one, and
// one byte per known extension in the other, so that a feature test reads a flag instead of
// searching text. ZV_EXTENSION_FLAGS is the single source for the flags, tying each field to the
// names that set it. The text comes first and the flags follow from it, so the two agree only if
// the flags are derived again whenever the text changes. Both constant lists end in a space, so a
// name appended after either stays a separate word.
struct ZVContext;

// Plain values except for extensions, the one member that points outside the record. Copying the
// struct therefore duplicates the numbers but shares the text buffer between both copies.
struct ZVLimitsState {
    GLint maxTextureUnits;
    GLint maxTextureSize;
    GLint max3DTextureSize;
    GLint maxCubeMapTextureSize;
    GLint maxLights;
    GLint maxClipPlanes;
    GLint maxProjectionStackDepth;
    GLint maxModelviewStackDepth;
    GLint maxTextureStackDepth;
    GLint maxColorStackDepth;
    GLint maxAttribStackDepth;
    GLint maxClientAttribStackDepth;
    GLint maxNameStackDepth;
    GLint maxElementsIndices;
    GLint maxElementsVertices;
    GLint maxEvalOrder;
    GLint maxListNesting;
    GLint maxPixelMapTable;
    // Width first, then height, the order in which GL reports GL_MAX_VIEWPORT_DIMS. The two can
    // differ, so neither stands in for the other.
    GLint maxViewportDims[2];
    GLint subpixelBits;
    // Each range pair holds the smallest size at index 0 and the largest at index 1. Aliased and
    // smooth sizes have separate ranges, and the granularity is the step between the sizes
    // supported with smoothing.
    GLfloat aliasedPointSizeRange[2];
    GLfloat smoothPointSizeRange[2];
    GLfloat pointSizeGranularity;
    GLfloat aliasedLineWidthRange[2];
    GLfloat smoothLineWidthRange[2];
    GLfloat lineWidthGranularity;
    GLfloat maxTextureAnisotropy;
    GLint maxGeneralCombiners;
    GLint maxRectangleTextureSize;
    GLint maxFragmentProgramInstructions;
    GLint maxFragmentProgramLocalParams;
    GLint maxFragmentProgramEnvParams;
    GLint maxFragmentProgramTemps;
    GLint maxFragmentProgramAttribs;
    GLint maxFragmentProgramAddressRegs;
    // ARB fragment programs are limited by arithmetic instructions, texture instructions and
    // texture indirections separately, besides the total in maxFragmentProgramInstructions. A
    // program can fit the total and still exceed one of these three. The vertex program limits
    // below have no such split.
    GLint maxFragmentProgramAluInstructions;
    GLint maxFragmentProgramTexInstructions;
    GLint maxFragmentProgramTexIndirections;
    GLint maxVertexProgramInstructions;
    GLint maxVertexProgramLocalParams;
    GLint maxVertexProgramEnvParams;
    GLint maxVertexProgramTemps;
    GLint maxVertexProgramAttribs;
    GLint maxVertexProgramAddressRegs;
    // Extension names separated by spaces, as glGetString(GL_EXTENSIONS) gives them. Some names
    // begin with another whole name: GL_NV_vertex_program is also the start of
    // GL_NV_vertex_program2, so a bare substring match can't tell which of them is present.
    GLubyte *extensions;
    // From here on the fields describe the drawable's pixel format rather than limits on what
    // calls may pass.
    GLint redBits, greenBits, blueBits, alphaBits;
    GLint depthBits, stencilBits, indexBits;
    GLint accumRedBits, accumGreenBits, accumBlueBits, accumAlphaBits;
    // Selects how the colour depths above are to be read: red, green, blue and alpha bits apply in
    // RGBA mode, indexBits in colour-index mode.
    GLboolean rgbaMode;
    GLboolean doubleBuffer, stereo;
    GLint sampleBuffers, samples, level;
};

// The extension flags, one byte each, in byte order: the flag's field name
// and the one or two extension names that set it. The last three have no
// name of their own; they are derived from the flags before them.
#define ZV_EXTENSION_FLAGS(X)                                                                \
    X(ARB_depth_texture, "GL_ARB_depth_texture", nullptr)                                   \
    X(ARB_fragment_program, "GL_ARB_fragment_program", nullptr)                             \
    X(ARB_imaging, "GL_ARB_imaging", nullptr)                                               \
    X(ARB_multisample, "GL_ARB_multisample", nullptr)                                       \
    X(ARB_multitexture, "GL_ARB_multitexture", nullptr)                                     \
    X(ARB_occlusion_query, "GL_ARB_occlusion_query", nullptr)                               \
    X(ARB_point_parameters, "GL_ARB_point_parameters", nullptr)                             \
    X(ARB_point_sprite, "GL_ARB_point_sprite", nullptr)                                     \
    X(ARB_shadow, "GL_ARB_shadow", nullptr)                                                 \
    X(ARB_shadow_ambient, "GL_ARB_shadow_ambient", nullptr)                                 \
    X(ARB_texture_border_clamp, "GL_ARB_texture_border_clamp", "GL_SGIS_texture_border_clamp") \
    X(ARB_texture_compression, "GL_ARB_texture_compression", nullptr)                       \
    X(ARB_texture_cube_map, "GL_ARB_texture_cube_map", "GL_EXT_texture_cube_map")           \
    X(ARB_texture_env_add, "GL_ARB_texture_env_add", nullptr)                               \
    X(ARB_texture_env_combine, "GL_ARB_texture_env_combine", "GL_EXT_texture_env_combine")  \
    X(ARB_texture_env_crossbar, "GL_ARB_texture_env_crossbar", nullptr)                     \
    X(ARB_texture_env_dot3, "GL_ARB_texture_env_dot3", "GL_EXT_texture_env_dot3")           \
    X(ARB_texture_mirrored_repeat, "GL_ARB_texture_mirrored_repeat", nullptr)               \
    X(ARB_texture_non_power_of_two, "GL_ARB_texture_non_power_of_two", nullptr)             \
    X(ARB_transpose_matrix, "GL_ARB_transpose_matrix", nullptr)                             \
    X(ARB_vertex_buffer_object, "GL_ARB_vertex_buffer_object", nullptr)                     \
    X(ARB_pixel_buffer_object, "GL_ARB_pixel_buffer_object", nullptr)                       \
    X(ARB_vertex_program, "GL_ARB_vertex_program", nullptr)                                 \
    X(ARB_window_pos, "GL_ARB_window_pos", nullptr)                                         \
    X(EXT_blend_color, "GL_EXT_blend_color", nullptr)                                       \
    X(EXT_blend_logic_op, "GL_EXT_blend_logic_op", nullptr)                                 \
    X(EXT_blend_func_separate, "GL_EXT_blend_func_separate", nullptr)                       \
    X(EXT_blend_minmax, "GL_EXT_blend_minmax", nullptr)                                     \
    X(EXT_blend_subtract, "GL_EXT_blend_subtract", nullptr)                                 \
    X(EXT_clip_volume_hint, "GL_EXT_clip_volume_hint", nullptr)                             \
    X(EXT_fog_coord, "GL_EXT_fog_coord", nullptr)                                           \
    X(EXT_multi_draw_arrays, "GL_EXT_multi_draw_arrays", nullptr)                           \
    X(EXT_secondary_color, "GL_EXT_secondary_color", nullptr)                               \
    X(EXT_separate_specular_color, "GL_EXT_separate_specular_color", nullptr)               \
    X(EXT_shadow_funcs, "GL_EXT_shadow_funcs", nullptr)                                     \
    X(EXT_stencil_wrap, "GL_EXT_stencil_wrap", nullptr)                                     \
    X(EXT_texture_edge_clamp, "GL_EXT_texture_edge_clamp", "GL_SGIS_texture_edge_clamp")    \
    X(EXT_texture_filter_anisotropic, "GL_EXT_texture_filter_anisotropic", nullptr)         \
    X(EXT_texture_lod_bias, "GL_EXT_texture_lod_bias", nullptr)                             \
    X(EXT_texture3D, "GL_EXT_texture3D", nullptr)                                           \
    X(IBM_rasterpos_clip, "GL_IBM_rasterpos_clip", nullptr)                                 \
    X(NV_fog_distance, "GL_NV_fog_distance", nullptr)                                       \
    X(NV_fragment_program, "GL_NV_fragment_program", nullptr)                               \
    X(NV_register_combiners, "GL_NV_register_combiners", nullptr)                           \
    X(NV_register_combiners2, "GL_NV_register_combiners2", nullptr)                         \
    X(NV_texgen_reflection, "GL_NV_texgen_reflection", nullptr)                             \
    X(NV_texture_rectangle, "GL_NV_texture_rectangle", "GL_EXT_texture_rectangle")          \
    X(NV_vertex_program, "GL_NV_vertex_program", nullptr)                                   \
    X(NV_vertex_program1_1, "GL_NV_vertex_program1_1", nullptr)                             \
    X(NV_vertex_program2, "GL_NV_vertex_program2", nullptr)                                 \
    X(SGIS_generate_mipmap, "GL_SGIS_generate_mipmap", nullptr)                             \
    X(GLX_EXT_texture_from_pixmap, "GLX_EXT_texture_from_pixmap", nullptr)                  \
    X(ATI_texture_mirror_once, "GL_ATI_texture_mirror_once", nullptr)                       \
    X(any_vertex_program, nullptr, nullptr)                                                 \
    X(any_fragment_program, nullptr, nullptr)                                               \
    X(any_program, nullptr, nullptr)

// Fields are named after the extension without its GL_ prefix, while the GLX entry keeps its own.
// The struct knows fewer names than the framework's list offers: GL_EXT_framebuffer_object, for
// instance, is in the text but has no flag. In the other direction, ARB_imaging has a flag
// although the default list doesn't name it.
struct ZVExtensionState {
// Uses only the first of the three arguments, so X(ARB_shadow, "GL_ARB_shadow", nullptr) becomes
// GLboolean ARB_shadow; and the names are dropped. Another expansion of the same list can pick up
// the names and will meet the flags in the same order as these fields.
#define ZV_EXTENSION_FIELD(field, name, alias) GLboolean field;
    ZV_EXTENSION_FLAGS(ZV_EXTENSION_FIELD)
#undef ZV_EXTENSION_FIELD
};

// 53 flags with a name plus 3 derived ones make 56, and GLboolean is one byte wide, so there is no
// padding. Adding or removing an entry stops the build here until the count is updated.
static_assert(sizeof(ZVExtensionState) == 56, "one byte per extension flag");
// The size check can't notice a reordering, so these offsets pin the order at chosen points. An
// entry inserted before ARB_multisample moves it from 3 to 4 and fails. Swapping two neighbours
// that aren't listed, such as ARB_point_sprite at 7 and ARB_shadow at 8, still compiles, so the
// order needs care even when the checks pass.
static_assert(offsetof(ZVExtensionState, ARB_depth_texture) == 0);
static_assert(offsetof(ZVExtensionState, ARB_multisample) == 3);
static_assert(offsetof(ZVExtensionState, ARB_shadow_ambient) == 9);
static_assert(offsetof(ZVExtensionState, EXT_secondary_color) == 32);
static_assert(offsetof(ZVExtensionState, EXT_texture3D) == 39);
static_assert(offsetof(ZVExtensionState, NV_register_combiners) == 43);
static_assert(offsetof(ZVExtensionState, GLX_EXT_texture_from_pixmap) == 51);
// The last flag with a name, ATI_texture_mirror_once, sits at 52, so the derived three occupy 53
// to 55. New named flags belong before them, and these offsets then move along.
static_assert(offsetof(ZVExtensionState, any_vertex_program) == 53);
static_assert(offsetof(ZVExtensionState, any_program) == 55);

// The framework's extension list: what a context offers by default.
inline constexpr char zvFrameworkExtensions[] =
    "GL_EXT_texture_compression_s3tc GL_EXT_draw_range_elements GL_EXT_framebuffer_object "
    "GL_EXT_compiled_vertex_array GL_ARB_depth_texture GL_ARB_fragment_program GL_ARB_multisample "
    "GL_ARB_multitexture GL_ARB_occlusion_query GL_ARB_point_parameters GL_ARB_point_sprite "
    "GL_ARB_shadow GL_ARB_shadow_ambient GL_ARB_texture_border_clamp GL_ARB_texture_compression "
    "GL_ARB_texture_cube_map GL_ARB_texture_env_add GL_ARB_texture_env_combine "
    "GL_EXT_texture_env_combine GL_ARB_texture_env_crossbar GL_ARB_texture_env_dot3 "
    "GL_EXT_texture_env_dot3 GL_ARB_texture_mirrored_repeat GL_IBM_texture_mirrored_repeat "
    "GL_ATI_texture_mirror_once GL_ARB_texture_non_power_of_two GL_ARB_transpose_matrix "
    "GL_ARB_vertex_buffer_object GL_ARB_pixel_buffer_object GL_ARB_vertex_program GL_ARB_window_pos "
    "GL_EXT_blend_color GL_EXT_blend_minmax GL_EXT_blend_func_separate GL_EXT_clip_volume_hint "
    "GL_EXT_blend_logic_op GL_EXT_blend_subtract GL_EXT_texture_env_add GL_EXT_fog_coord "
    "GL_EXT_multi_draw_arrays GL_EXT_secondary_color GL_EXT_shadow_funcs GL_EXT_stencil_wrap "
    "GL_EXT_texture_cube_map GL_EXT_texture_edge_clamp GL_EXT_texture_filter_anisotropic "
    "GL_EXT_texture_lod_bias GL_EXT_texture_object GL_EXT_texture3D GL_IBM_rasterpos_clip "
    "GL_NV_fog_distance GL_NV_fragment_program GL_NV_fragment_program_option "
    "GL_NV_fragment_program2 GL_NV_register_combiners GL_NV_register_combiners2 "
    "GL_NV_texgen_reflection GL_NV_texture_rectangle GL_EXT_texture_rectangle "
    "GL_ARB_texture_rectangle GL_NV_vertex_program GL_NV_vertex_program1_1 GL_NV_vertex_program2 "
    "GL_NV_vertex_program2_option GL_NV_vertex_program3 GL_SGIS_generate_mipmap "
    "GL_SGIS_texture_border_clamp GL_SGIS_texture_edge_clamp GL_ARB_shading_language_100 "
    "GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_fragment_shader GL_EXT_texture_sRGB "
    "GL_EXT_framebuffer_blit GL_EXT_blend_equation_separate GL_EXT_stencil_two_side "
    "GL_GREMEDY_string_marker ";

// The framework's own extensions, always offered after a merge.
inline constexpr char zvFrameworkOwnExtensions[] =
    "GL_ZV_state_parameter GL_ZV_cursor_position GL_ZV_bounding_box GL_ZV_print_string "
    "GL_ZV_tilesort_info GL_ZV_synchronization GL_ZV_head_spu_name GL_ZV_performance_info "
    "GL_ZV_window_size GL_ZV_tile_info GL_ZV_saveframe GL_ZV_readback_barrier_size "
    "GL_ZV_server_id_sharing GL_ZV_server_matrix ";

// Fills a record whose storage the caller provides, as nothing is returned.
ZV_EXPORT void zvStateLimitsInit(ZVLimitsState *limits);
// Counterpart of zvStateLimitsInit. It gets the limits record alone; the flags in ZVExtensionState
// hold no pointers and need no teardown of their own.
ZV_EXPORT void zvStateLimitsDestroy(ZVLimitsState *limits);
// Takes both records because the text lives in one and the flags in the other. The limits record
// must already hold its text, or there is nothing to derive the flags from. The derived flags
// depend on the named ones, so they can only be settled after those.
ZV_EXPORT void zvStateExtensionsInit(ZVLimitsState *limits, ZVExtensionState *extensions);
// Takes the context rather than a single record. New text without new flags would leave feature
// tests answering for the old list.
ZV_EXPORT void zvStateSetExtensionString(ZVContext *ctx, const GLubyte *text);
// The framework's list narrowed to the names every given list offers,
// followed by the framework's own list; freed with zvFree.
ZV_EXPORT GLubyte *zvStateMergeExtensions(GLuint count, const GLubyte **lists);
// The GL version a context reports: the given one, capped at 2.1.
ZV_EXPORT GLfloat zvStateComputeVersion(GLfloat version);
// Reads through a const pointer, so printing leaves the limits unchanged. The extension flags
// aren't part of the record passed in.
ZV_EXPORT void zvStateLimitsPrint(const ZVLimitsState *limits);
