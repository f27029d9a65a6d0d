// Common definitions shared by every module of the library: GL types and
// enums from the system's Khronos headers, the export marker, the calling
// convention of GL entry points and the assertion-style warning.
#pragma once

#ifdef _WIN32
// What the GL header needs of <windows.h>, given here so that it does not
// bring in all of it (and its macros): GL's calling convention, spelt as
// <windows.h> spells it, and, while the GL header is read, its import marker.
#ifndef WINAPI
#define WINAPI __stdcall
#endif
#ifndef APIENTRY
#define APIENTRY WINAPI
#endif
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#define ZV_UNDEF_WINGDIAPI
#endif
#endif

#include <GL/gl.h>
#include <GL/glext.h>

#ifdef ZV_UNDEF_WINGDIAPI
#undef WINGDIAPI
#undef ZV_UNDEF_WINGDIAPI
#endif

#include <cstddef>
#include <cstdint>

#ifdef __cplusplus
#define ZV_EXTERN_C extern "C"
#else
#define ZV_EXTERN_C
#endif

// Marks a function of the plug-in's binary interface: C linkage, visible in
// the shared object's dynamic symbol table (exported from the DLL, when the
// DLL itself is built). Everything else stays hidden.
#ifdef _WIN32
#ifdef ZV_BUILDING_DLL
#define ZV_EXPORT ZV_EXTERN_C __declspec(dllexport)
#else
#define ZV_EXPORT ZV_EXTERN_C
#endif
#else
#define ZV_EXPORT ZV_EXTERN_C __attribute__((visibility("default")))
#endif

// GL entry points, and the library's functions that stand in for them in
// dispatch tables, use GL's calling convention (stdcall on 32-bit Windows).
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
