// A fixture for the tests of a state group: a fresh state tracker whose diff
// table records every call (its GetString names the buffer-object
// extension), error texts on and captured, and two contexts `a` and `b`
// that share their objects, with every group brought up to date for both.
#pragma once

#include "copy_list.h"
#include "log_capture.h"
#include "recording_table.h"
#include "scoped_env.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TwoContextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvStateInit();
        zvBufferObjectResetSupportProbe();
        table = zvtest::Recorder::table();
        zvStateDiffAPI(&table);
        rec.setReturn(ZV_SLOT_GetString, reinterpret_cast<const GLubyte *>("GL_ARB_vertex_buffer_object"));
        a = zvStateCreateContext(nullptr, 0, nullptr);
        b = zvStateCreateContext(nullptr, 0, a);
        for (ZVContext *c : {a, b})
            zvStateDiffContext(c, c);
        zvStateSetCurrent(a);
        rec.clear();
    }
    void TearDown() override
    {
        zvStateDestroy();
        zvtestFreeCopies(&table);
        zvBufferObjectResetSupportProbe();
    }

    // The error latched in the current context, taken off it.
    GLenum error() { return zvStateGetError(); }
    // Whether an error text containing `text` was logged.
    bool logged(const char *text) const { return log.warned(text); }

    std::vector<std::string> calls() const { return rec.texts(); }

    ScopedEnv debugEnv{"ZV_DEBUG", "1"};
    ZVLogCapture log;
    zvtest::Recorder rec;
    ZVDispatchTable table{};
    ZVContext *a = nullptr;
    ZVContext *b = nullptr;
};
