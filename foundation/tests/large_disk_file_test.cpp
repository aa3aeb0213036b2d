// A disk file longer than 2 GiB (bytes after the sub-files, sparse here):
// its length reads whole, and a container at its start opens, commits and
// rolls a failed commit back to exactly that length.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "foundation/os_file.h"
#include "foundation/page.h"
#include "foundation/tests/crash_test_support.h"
#include "foundation/v787_file.h"
#include "platform/file_system.h"

namespace {

class LargeDiskFileTest : public CrashTableTest {
protected:
    std::string fileName() const { return dataFolder + "big.v"; }

    // A container of two pages of 0x11, the disk file then made `length`
    // bytes long without writing them.  False when the file system here
    // cannot hold such a file.
    bool makeLong(int64_t length)
    {
        TY_PATH path(fileName().c_str());
        {
            V787_FILE file(&path, 0);
            file.create(0, 512, 2, 1, const_cast<char *>("\x11"));
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
            file.close();
        }
        return ::truncate(fileName().c_str(), off_t(length)) == 0;
    }

    int64_t diskLength()
    {
        uint64_t size = 0;
        return pathSize(fileName().c_str(), &size) ? int64_t(size) : -1;
    }

    unsigned char firstByte(int32_t page)
    {
        TY_PATH path(fileName().c_str());
        V787_FILE file(&path, 0);
        file.openForBrowsing();
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        PAGE *p = nullptr;
        file.viewPage(page, &p);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        const unsigned char value = p != nullptr ? (unsigned char)p->data[0] : 0xEE;
        if (p != nullptr)
            file.freePage(p);
        file.close();
        resetErrorState();
        return value;
    }

    std::unique_ptr<V787_FILE> staged(unsigned char value)
    {
        TY_PATH path(fileName().c_str());
        auto file = std::make_unique<V787_FILE>(&path, 0);
        file->acquire();
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        PAGE *p = nullptr;
        file->editPage(1, &p);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        if (p != nullptr) {
            std::memset(p->data, value, 512);
            file->freePage(p);
        }
        return file;
    }
};

TEST_F(LargeDiskFileTest, LengthsPastTwoGigabytes)
{
    const int64_t lengths[] = {(int64_t(1) << 31) + 4096, int64_t(5) << 30};
    for (int64_t length : lengths) {
        SCOPED_TRACE("disk file of " + std::to_string(length) + " bytes");
        if (!makeLong(length))
            GTEST_SKIP() << "no sparse file of this size here";
        {
            TY_PATH path(fileName().c_str());
            OS_FILE file(&path);
            file.openRead();
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_EQ(file.viewLength64(), length);
            EXPECT_EQ(file.viewLength(), -1) << "the 32-bit length has no room for it";
            file.close();
        }
        // A commit of the container at the start keeps the bytes after it.
        auto writer = staged(0x22);
        writer->commit();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        writer.reset();
        EXPECT_EQ(firstByte(1), 0x22);
        EXPECT_EQ(diskLength(), length);
        // A commit whose writes fail after its journal is out rolls back to
        // the last commit at the next open, the disk file's length with it.
        bool rolledBack = false;
        for (int32_t writes = 1; writes < 12 && !rolledBack; ++writes) {
            writer = staged(0x33);
            if (commitWithWritesFailingAfter(writer, writes))
                break;
            const unsigned char seen = firstByte(1);
            ASSERT_EQ(seen, 0x22) << "after " << writes << " writes";
            EXPECT_EQ(diskLength(), length);
            rolledBack = true;
        }
        EXPECT_TRUE(rolledBack);
        deleteFile(fileName().c_str());
    }
}

} // namespace
