// The fixture of the colour-buffer and stencil tests against Mesa: Mesa's
// table wrapped in a counting table installed as the diff dispatch table,
// and a table of the tracker's own setters, so that one list of calls can be
// made on the tracker and on Mesa alike.
#pragma once

#include "copy_list.h"
#include "mesa_diff_test.h"
#include "mesa_gl.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>

// A flat-coloured triangle at one depth, for the rendered scenes.
struct SceneTriangle {
    GLfloat rgba[4];
    GLfloat z;
    GLfloat x[3], y[3];
};

// Draws the triangles in one Begin/End, each in its colour, then finishes.
template <size_t N>
void drawTriangles(const ZVDispatchTable &t, const SceneTriangle (&tris)[N])
{
    t.Begin(GL_TRIANGLES);
    for (const SceneTriangle &tri : tris) {
        t.Color4fv(tri.rgba);
        for (int i = 0; i < 3; i++)
            t.Vertex3f(tri.x[i], tri.y[i], tri.z);
    }
    t.End();
    t.Finish();
}

class FragmentOpsGL : public ::testing::Test {
protected:
    explicit FragmentOpsGL(bool pbuffer = false) : gl(options(pbuffer)) {}

    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << gl.error();
        ASSERT_TRUE(gl.makeCurrent());
        gl.fillDispatch(&mesa);
        ASSERT_NE(nullptr, mesa.ActiveStencilFaceEXT) << "GL_EXT_stencil_two_side";
        counting.wrap(&mesa);
        zvStateInit();
        zvSPUInitDispatchTable(counting.table());
        zvStateDiffAPI(counting.table());

        tracker.AlphaFunc = zvStateAlphaFunc;
        tracker.DepthFunc = zvStateDepthFunc;
        tracker.BlendFunc = zvStateBlendFunc;
        tracker.BlendFuncSeparateEXT = zvStateBlendFuncSeparateEXT;
        tracker.BlendColorEXT = zvStateBlendColorEXT;
        tracker.BlendEquationEXT = zvStateBlendEquationEXT;
        tracker.LogicOp = zvStateLogicOp;
        tracker.DrawBuffer = zvStateDrawBuffer;
        tracker.ReadBuffer = zvStateReadBuffer;
        tracker.IndexMask = zvStateIndexMask;
        tracker.ColorMask = zvStateColorMask;
        tracker.ClearColor = zvStateClearColor;
        tracker.ClearIndex = zvStateClearIndex;
        tracker.ClearDepth = zvStateClearDepth;
        tracker.ClearAccum = zvStateClearAccum;
        tracker.DepthMask = zvStateDepthMask;
        tracker.StencilFunc = zvStateStencilFunc;
        tracker.StencilFuncSeparate = zvStateStencilFuncSeparate;
        tracker.StencilOp = zvStateStencilOp;
        tracker.StencilOpSeparate = zvStateStencilOpSeparate;
        tracker.ClearStencil = zvStateClearStencil;
        tracker.StencilMask = zvStateStencilMask;
        tracker.ActiveStencilFaceEXT = zvStateActiveStencilFaceEXT;
    }
    void TearDown() override
    {
        zvStateDestroy();
        zvtestFreeCopies(counting.table());
    }

    static MesaGLOptions options(bool pbuffer)
    {
        MesaGLOptions o;
        o.pbuffer = pbuffer;
        return o;
    }

    // Sets a capability flag of the current context's record as the enable
    // entry points of the framework do, and on Mesa.
    void enable(GLboolean ZVBufferState::*flag, GLenum cap, bool on)
    {
        ZVContext *g = zvStateGetCurrent();
        g->buffer.*flag = on;
        zvStateMark(stateBits->buffer.enable, stateBits->buffer.dirty, g);
        (on ? mesa.Enable : mesa.Disable)(cap);
    }
    void enable(GLboolean ZVStencilState::*flag, ZVbitvalue ZVStencilBits::*member, GLenum cap, bool on)
    {
        ZVContext *g = zvStateGetCurrent();
        g->stencil.*flag = on;
        zvStateMark(stateBits->stencil.*member, stateBits->stencil.dirty, g);
        (on ? mesa.Enable : mesa.Disable)(cap);
    }

    // The calls of the slots given, counted since the last reset.
    unsigned long calls(std::initializer_list<int> slots) const
    {
        unsigned long n = 0;
        for (int slot : slots)
            n += counting.count(slot);
        return n;
    }

    GLint integer(GLenum pname)
    {
        GLint v = 0;
        mesa.GetIntegerv(pname, &v);
        return v;
    }
    GLfloat real(GLenum pname)
    {
        GLfloat v = 0;
        mesa.GetFloatv(pname, &v);
        return v;
    }
    bool enabled(GLenum cap) { return mesa.IsEnabled(cap) != 0; }
    ZVContext *mirrorContext() { return zvtestMirrorContext(gl); }

    MesaGL gl;
    ZVDispatchTable mesa{};
    ZVDispatchTable tracker{};
    CountingTable counting;
};
