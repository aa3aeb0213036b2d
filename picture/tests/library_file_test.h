// A session over a scratch folder for the tests that make library files in
// it: the files go with the test, and an error's code can be taken and
// cleared.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/error_slots.h"
#include "picture/tests/picture_test_session.h"
#include "platform/file_system.h"

class LibraryFileTest : public PicturePageSessionTest {
protected:
    void TearDown() override
    {
        std::vector<FOLDER_ENTRY> entries;
        listFolder(folder.c_str(), &entries);
        for (const FOLDER_ENTRY &e : entries)
            if (e.kind == PATH_PLAIN_FILE)
                deleteFile((folder + e.name).c_str());
        PicturePageSessionTest::TearDown();
    }
    // The code of the current slot, then clears the whole state.
    static int32_t takeError()
    {
        int32_t code = errorCode[errorLevel];
        resetErrorState();
        return code;
    }
};

#define ASSERT_NO_ERROR() ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel]
