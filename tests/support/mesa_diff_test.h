// A fixture for the Mesa tests of a state group: a Mesa context current and
// a counting table around Mesa installed as the tracker's dispatch and diff
// table. Fixtures that need more call SetUp first, return on a fatal failure
// and add to it.
#pragma once

#include "copy_list.h"
#include "mesa_gl.h"
#include "zv_state.h"

#include <gtest/gtest.h>

// A tracker context that mirrors the Mesa context `gl`: its extension flags
// are those Mesa reports, so that the two refuse the same calls.
inline ZVContext *zvtestMirrorContext(const MesaGL &gl, ZVContext *share = nullptr)
{
    ZVContext *c = zvStateCreateContext(nullptr, 0, share);
    if (c)
        zvStateSetExtensionString(c, reinterpret_cast<const GLubyte *>(gl.extensionText().c_str()));
    return c;
}

class MesaDiffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << gl.error();
        ASSERT_TRUE(gl.makeCurrent());
        gl.fillDispatch(&mesa);
        counting.wrap(&mesa);
        zvStateInit();
        zvSPUInitDispatchTable(counting.table());
        zvStateDiffAPI(counting.table());
    }
    void TearDown() override
    {
        zvStateDestroy();
        zvtestFreeCopies(counting.table());
    }

    ZVContext *mirrorContext(ZVContext *share = nullptr) { return zvtestMirrorContext(gl, share); }

    MesaGL gl;
    ZVDispatchTable mesa{};
    CountingTable counting;
};
