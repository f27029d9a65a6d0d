// A fixture for the Mesa tests of a state group: a Mesa context current, a
// counting table around Mesa installed as the diff dispatch table, Mesa's
// query functions, and a count of the calls a set of slots received.
#pragma once

#include "copy_list.h"
#include "mesa_gl.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <initializer_list>

class MesaGroupTest : public ::testing::Test {
protected:
    using GetFloatv = void (*)(GLenum, GLfloat *);
    using GetIntegerv = void (*)(GLenum, GLint *);
    using GetDoublev = void (*)(GLenum, GLdouble *);
    using IsEnabled = GLboolean (*)(GLenum);

    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << gl.error();
        ASSERT_TRUE(gl.makeCurrent());
        gl.fillDispatch(&mesa);
        counting.wrap(&mesa);
        zvStateInit();
        zvBufferObjectResetSupportProbe();
        zvSPUInitDispatchTable(counting.table());
        zvStateDiffAPI(counting.table());
        getFloatv = reinterpret_cast<GetFloatv>(MesaGL::proc("glGetFloatv"));
        getIntegerv = reinterpret_cast<GetIntegerv>(MesaGL::proc("glGetIntegerv"));
        getDoublev = reinterpret_cast<GetDoublev>(MesaGL::proc("glGetDoublev"));
        isEnabled = reinterpret_cast<IsEnabled>(MesaGL::proc("glIsEnabled"));
    }
    void TearDown() override
    {
        zvStateDestroy();
        zvtestFreeCopies(counting.table());
        zvBufferObjectResetSupportProbe();
    }

    GLint integer(GLenum pname)
    {
        GLint v[4] = {};
        getIntegerv(pname, v);
        return v[0];
    }
    GLfloat real(GLenum pname)
    {
        GLfloat v[4] = {};
        getFloatv(pname, v);
        return v[0];
    }
    bool enabled(GLenum cap) { return isEnabled(cap) != 0; }

    unsigned long callsOf(std::initializer_list<int> slots) const
    {
        unsigned long n = 0;
        for (int slot : slots)
            n += counting.count(slot);
        return n;
    }

    MesaGL gl;
    ZVDispatchTable mesa{};
    CountingTable counting;
    GetFloatv getFloatv = nullptr;
    GetIntegerv getIntegerv = nullptr;
    GetDoublev getDoublev = nullptr;
    IsEnabled isEnabled = nullptr;
};
