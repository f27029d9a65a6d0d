// The array stage: its global record, the context table and the entry
// points of its named-function table.
#pragma once

#include "zv_spu.h"
#include "zv_state.h"

#define ARRAY_SPU_MAX_CONTEXTS 512

struct ArrayContextInfo {
    // Null marks a free slot, which the next creation may take.
    ZVContext *stateContext;
    GLint childContextId;
};

struct ArraySPU {
    int id;
    int hasChild;
    ZVContext *defaultCtx;
    // Draws call through this table, so a replacement for Begin or ArrayElement installed here
    // still receives them.
    ZVDispatchTable self;
    ZVDispatchTable child;
    ZVDispatchTable super;
    // High-water mark of the slots used, not a count of live contexts: after three creations and
    // the destruction of the second it stays 3, and the next creation refills slot 1.
    int numContexts;
    ArrayContextInfo context[ARRAY_SPU_MAX_CONTEXTS];
};

extern ArraySPU array_spu;
extern ZVmutex arrayMutex;
extern ZVNamedFunction arrayspu_functions[];
extern ZVPluginOption arraySPUOptions[];

ZVPluginFunctions *arrayspu_Init(int id, SPU *child, SPU *self);
void arrayspu_SelfDispatch(ZVDispatchTable *table);
int arrayspu_Cleanup(void);
void arrayspuSetupConfig(void);

void ZVAPIENTRY arrayspu_ArrayElement(GLint index);
void ZVAPIENTRY arrayspu_DrawArrays(GLenum mode, GLint first, GLsizei count);
// With an element buffer bound, indices is a byte offset: six unsigned shorts at offset 4 need a
// buffer of 16 bytes, or nothing is drawn.
void ZVAPIENTRY arrayspu_DrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices);
// start and end are only compared with each other; they don't limit the indices read.
void ZVAPIENTRY arrayspu_DrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                           const GLvoid *indices);
void ZVAPIENTRY arrayspu_MultiDrawArraysEXT(GLenum mode, const GLint *first, const GLsizei *count,
                                            GLsizei primcount);
void ZVAPIENTRY arrayspu_MultiDrawElementsEXT(GLenum mode, const GLsizei *count, GLenum type,
                                              const GLvoid *const *indices, GLsizei primcount);
GLint ZVAPIENTRY arrayspu_CreateContext(const char *dpyName, GLint visual, GLint shareCtx);
void ZVAPIENTRY arrayspu_MakeCurrent(GLint window, GLint nativeWindow, GLint ctxId);
void ZVAPIENTRY arrayspu_DestroyContext(GLint ctxId);
