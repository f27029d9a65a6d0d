// Common definitions shared by every module of the library: GL types and
// enums from the system's Khronos headers, the export marker and the
// assertion-style warning.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdint>

#ifdef __cplusplus
#define ZV_EXTERN_C extern "C"
#else
#define ZV_EXTERN_C
#endif

// Marks a function of the plug-in's binary interface: C linkage, visible in
// the shared object's dynamic symbol table. Everything else stays hidden.
#define ZV_EXPORT ZV_EXTERN_C __attribute__((visibility("default")))

#ifndef APIENTRY
#define APIENTRY
#endif
#define ZVAPIENTRY APIENTRY

// The assertion-style check: on failure it logs "Assertion failed: %s, file
// %s, line %d" through the warning channel and processing goes on. `file`
// is the module's source name without extension (such as
// "state_tracker/state_init").
#define ZV_CHECK(expr, file) \
    ((expr) ? true : (zvAssertWarn(#expr, (file), __LINE__), false))
#define ZV_CHECK_TEXT(expr, text, file) \
    ((expr) ? true : (zvAssertWarn((text), (file), __LINE__), false))

ZV_EXTERN_C void zvAssertWarn(const char *text, const char *file, int line);
