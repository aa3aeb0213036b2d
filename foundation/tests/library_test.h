// Fixture for tests of library code: a clear error state before and after
// each test, and the console captured.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/error_slots.h"
#include "platform/console.h"

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        setConsoleCapture(&console);
    }
    void TearDown() override
    {
        EXPECT_EQ(callDepth, 0);
        setConsoleCapture(nullptr);
        resetErrorState();
    }
    // The code of the current slot, then clears the whole state.
    int32_t takeError()
    {
        int32_t code = errorCode[errorLevel];
        resetErrorState();
        return code;
    }
    std::string console;
};
