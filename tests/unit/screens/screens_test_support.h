// A one-record window-field table for the pure layout functions.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "task/task_tables.h"

namespace screens_test {

// Publishes one window-field record through the task globals, so layout functions can run without
// a session, and clears those globals after the test.
class TableTest : public ::testing::Test {
  protected:
    ~TableTest() override {
        task::pWindowFields = nullptr;
        task::Directory[task::SLOT_WINDOW_FIELDS] = task::_DIRECTORY{};
    }
    void setRecord(float x, float y, float w, float h, std::uint16_t style, char place, float split) {
        // assign wipes the previous record. The second entry stays default-filled and uncounted.
        records_.assign(2, task::_WindowFields{});
        records_[0].Pos = {x, y};
        records_[0].Dimensions = {w, h};
        records_[0].cStyle = style;
        records_[0].cTitPlace = place;
        records_[0].fSplitLinePos = split;
        task::pWindowFields = records_.data();
        task::Directory[task::SLOT_WINDOW_FIELDS].usTimes = 1;
    }

  private:
    std::vector<task::_WindowFields> records_;
};

}  // namespace screens_test
