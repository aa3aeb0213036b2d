// A session and a folder of data files of the test's own, for the tests of
// the paged container and the entity store, with helpers that read and
// patch the bytes on disk.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/tests/page_test_support.h"
#include "foundation/ty_path.h"
#include "platform/binary_stream.h"

template <class SESSION_TYPE>
class ContainerTestOf : public PageSessionTestOf<SESSION_TYPE> {
protected:
    void SetUp() override
    {
        PageSessionTestOf<SESSION_TYPE>::SetUp();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char &ch : name)
            ch = std::isalnum((unsigned char)ch) ? ch : '_';
        dataFolder = systemTempFolder() + "lw-files-test-" + std::to_string(currentProcessId()) + "-" + name + "/";
        createFolder(dataFolder.c_str());
    }
    void TearDown() override
    {
        setWriteFailureAfter(-1);
        std::vector<FOLDER_ENTRY> entries;
        listFolder(dataFolder.c_str(), &entries);
        for (const FOLDER_ENTRY &e : entries)
            deleteFile((dataFolder + e.name).c_str());
        removeFolderIfEmpty(dataFolder.c_str());
        PageSessionTestOf<SESSION_TYPE>::TearDown();
    }

    TY_PATH pathOf(const char *name) const { return TY_PATH((dataFolder + name).c_str()); }

    std::vector<unsigned char> fileBytes(const char *name) const
    {
        std::vector<unsigned char> bytes;
        FILE *f = std::fopen((dataFolder + name).c_str(), "rb");
        if (f == nullptr)
            return bytes;
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back((unsigned char)c);
        std::fclose(f);
        return bytes;
    }

    void writeFileBytes(const char *name, const std::vector<unsigned char> &bytes) const
    {
        FILE *f = std::fopen((dataFolder + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // The code of the pending error and its message, then a clear state.
    int32_t takeError(std::string *message = nullptr)
    {
        int32_t code = errorCode[errorLevel];
        if (message != nullptr)
            *message = errorMessage[errorLevel];
        resetErrorState();
        return code;
    }

    std::string dataFolder;
};

using ContainerTest = ContainerTestOf<TEST_SESSION>;
