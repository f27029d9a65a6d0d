// A fixture for the tests of a state group on the recording table: a fresh
// state tracker whose diff table records every call, and two contexts `a`
// and `b` with objects of their own, every group brought up to date for
// both. Fixtures that need more call SetUp first and add to it.
#pragma once

#include "copy_list.h"
#include "recording_table.h"
#include "zv_state.h"

#include <gtest/gtest.h>

class RecordedPairTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvStateInit();
        table = zvtest::Recorder::table();
        zvStateDiffAPI(&table);
        a = zvStateCreateContext(nullptr, 0, nullptr);
        b = zvStateCreateContext(nullptr, 0, nullptr);
        // Bring every group up to date for both contexts.
        for (ZVContext *c : {a, b})
            zvStateDiffContext(c, c);
        rec.clear();
    }
    void TearDown() override
    {
        zvStateDestroy();
        zvtestFreeCopies(&table);
    }

    zvtest::Recorder rec;
    ZVDispatchTable table{};
    ZVContext *a = nullptr;
    ZVContext *b = nullptr;
};
