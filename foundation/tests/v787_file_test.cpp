/*
 * Tests that drive V787_FILE against real files in the test folder and check the result twice
 * over: through the object's own calls, and through the raw bytes or a second object opened on the
 * same path. The usual path is create, edit or append a page, give it back with freePage, commit,
 * close, then reopen. Other tests build or damage the header bytes by hand and expect a refusal or
 * a clean "not found". Failures arrive in a shared pending-error state, so a test checks it after
 * a step, and takes an expected error with takeError before going on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "foundation/page.h"
#include "foundation/os_file.h"
#include "foundation/page_cache.h"
#include "foundation/tests/container_test_support.h"
#include "foundation/v787_file.h"
#include "foundation/bbox.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The helpers keep one rule for their callers: a page obtained from the file is given back with
// freePage before the helper returns. The file from created() is already open, so a test works on
// it at once and owes it one close.
class V787Test : public ContainerTest {
protected:
    // A new sub-file at offset 0 of its own disk file.
    std::unique_ptr<V787_FILE> created(const char *name, int32_t length, int32_t size, int32_t count,
                                       const char *pattern = nullptr, int32_t patternLength = 0)
    {
        TY_PATH path = pathOf(name);
        auto file = std::make_unique<V787_FILE>(&path, 0);
        // The cast drops const because create takes a plain char pointer. Without a pattern the
        // new pages read as zeros, which the commit test relies on for its untouched page 0.
        file->create(length, size, count, patternLength, (char *)pattern);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return file;
    }

    // A failed ASSERT leaves only this helper, not the test that called it. Callers that must stop
    // therefore wrap the call in ASSERT_NO_FATAL_FAILURE.
    void fillPage(V787_FILE *file, int32_t n, unsigned char value)
    {
        PAGE *page = nullptr;
        file->editPage(n, &page);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(page, nullptr);
        std::memset(page->data, value, size_t(file->viewPageSize()));
        file->freePage(page);
    }

    // Returns the first byte of the page, which is enough because fillPage gives all bytes of a
    // page the same value. It uses EXPECT since gtest's ASSERT macros need a function returning
    // void.
    unsigned char pageByte(V787_FILE *file, int32_t n)
    {
        PAGE *page = nullptr;
        file->viewPage(n, &page);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        // With no page there is nothing to read or free. 0xEE differs from all the values the
        // tests expect, so the comparison in the caller fails as well.
        if (page == nullptr)
            return 0xEE;
        // The byte is copied out first because the page is not to be touched after freePage.
        unsigned char value = page->data[0];
        file->freePage(page);
        return value;
    }
};

TEST_F(V787Test, NewSubFileHasTheFormatsHeader)
{
    auto file = created("a.v", 76, 4096, 0);
    file->close();
    Bytes b = fileBytes("a.v");
    // With no pages the file is the 1024-byte header block alone; page data starts right after it.
    ASSERT_EQ(b.size(), 1024u);
    EXPECT_EQ(std::memcmp(b.data(), "V787FILE", 8), 0);
    EXPECT_EQ(getInt32(b.data(), 8), 1);
    EXPECT_EQ(getInt32(b.data(), 16), 0);
    EXPECT_EQ(getInt32(b.data(), 20), 4096);
    EXPECT_EQ(getInt32(b.data(), 24), 76);
    // The page count at 40 and the writing mark at 48 lie in this range, so both must start at
    // zero.
    for (int i = 28; i < 54; ++i)
        EXPECT_EQ(b[i], 0) << "byte " << i;
    EXPECT_EQ(getInt16(b.data(), 54), 0);
    // A single new sub-file is also the last one of its file, so its last flag is set.
    EXPECT_EQ(getInt16(b.data(), 56), 1);
    // The range takes in the sub-file's offset at 58, its stored length at 62 and the application
    // header from 66 on. A stored length of 0 means that the length follows from page size and
    // page count.
    for (int i = 58; i < 1024; ++i)
        ASSERT_EQ(b[i], 0) << "byte " << i;
}

TEST_F(V787Test, PatternFillsEveryPage)
{
    const char pattern[4] = {1, 2, 3, 4};
    auto file = created("p.v", 0, 512, 3, pattern, 4);
    EXPECT_EQ(file->viewLength(), 1024 + 3 * 512);
    file->close();
    Bytes b = fileBytes("p.v");
    ASSERT_EQ(b.size(), size_t(1024 + 3 * 512));
    // Byte 1030, for example, is 6 bytes into the pages, and 6 % 4 = 2 selects the value 3. As 512
    // is a multiple of 4, the formula holds whether the pattern starts afresh in each page or runs
    // on.
    for (size_t i = 1024; i < b.size(); ++i)
        ASSERT_EQ(b[i], pattern[(i - 1024) % 4]) << "byte " << i;
    EXPECT_EQ(getInt32(b.data(), 40), 3);
}

TEST_F(V787Test, CommitWritesPagesAndReopenSeesThem)
{
    auto file = created("c.v", 8, 256, 2);
    ASSERT_NO_FATAL_FAILURE(fillPage(file.get(), 1, 0x5A));
    PAGE *added = nullptr;
    file->appendPage(&added);
    ASSERT_NE(added, nullptr);
    // Pages are numbered from 0, so the page added to a file of two gets number 2.
    EXPECT_EQ(added->viewPageNo(), 2);
    added->data[0] = 0x77;
    file->freePage(added);
    file->writeApplHeader(0, 4, "HEAD", FALSE);
    file->commit();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(file->viewCommitStamp(), 1);
    file->close();

    TY_PATH path = pathOf("c.v");
    // A second object shares no memory with the first, so what it sees must have come from the
    // disk.
    V787_FILE again(&path, 0);
    again.openForBrowsing();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(again.viewPageCount(), 3);
    EXPECT_EQ(again.viewCommitStamp(), 1);
    EXPECT_EQ(pageByte(&again, 0), 0);
    EXPECT_EQ(pageByte(&again, 1), 0x5A);
    EXPECT_EQ(pageByte(&again, 2), 0x77);
    char head[4];
    again.readApplHeader(0, 4, head);
    EXPECT_EQ(std::memcmp(head, "HEAD", 4), 0);
    again.close();
}

// The commit stamp counts only commits that write pages: it stays 0 here, while the page commit in
// the test before takes it to 1. The header still reaches the disk and the file no longer counts
// as modified.
TEST_F(V787Test, CommitWithoutPagesRewritesOnlyTheApplicationHeader)
{
    auto file = created("h.v", 8, 256, 1);
    file->writeApplHeader(0, 2, "xy", FALSE);
    Boolean modified = FALSE;
    file->isModified(&modified);
    EXPECT_TRUE(modified);
    file->commit();
    EXPECT_EQ(file->viewCommitStamp(), 0);
    file->isModified(&modified);
    EXPECT_FALSE(modified);
    file->close();
    Bytes b = fileBytes("h.v");
    // The application header begins right behind the 66 bytes of fixed fields, so its offset 0 is
    // file byte 66.
    EXPECT_EQ(b[66], 'x');
    EXPECT_EQ(getInt32(b.data(), 44), 0);
}

TEST_F(V787Test, RollbackRestoresCountAndContent)
{
    auto file = created("r.v", 8, 256, 2);
    ASSERT_NO_FATAL_FAILURE(fillPage(file.get(), 0, 1));
    file->commit();
    // Page 0 now holds 2 in memory over a committed 1, and three appended pages take the count
    // from 2 to 5. The rollback has to take back both kinds of change.
    ASSERT_NO_FATAL_FAILURE(fillPage(file.get(), 0, 2));
    PAGE *page = nullptr;
    for (int i = 0; i < 3; ++i) {
        file->appendPage(&page);
        file->freePage(page);
    }
    EXPECT_EQ(file->viewPageCount(), 5);
    file->rollback();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(file->viewPageCount(), 2);
    EXPECT_EQ(pageByte(file.get(), 0), 1);
    file->close();
    TY_PATH path = pathOf("r.v");
    // Reopening shows that nothing of the state rolled back reached the disk either.
    V787_FILE again(&path, 0);
    again.openForBrowsing();
    EXPECT_EQ(again.viewPageCount(), 2);
    EXPECT_EQ(pageByte(&again, 0), 1);
    again.close();
}

TEST_F(V787Test, UndoAndRedoMoveCountAndHeader)
{
    auto file = created("u.v", 4, 256, 1);
    file->writeApplHeader(0, 4, "one.", FALSE);
    // The commit makes one page and "one." the state that undo returns to. Without it the header
    // "one." would belong to the same step as "two.".
    file->commit();
    PAGE *page = nullptr;
    file->appendPage(&page);
    file->freePage(page);
    file->writeApplHeader(0, 4, "two.", FALSE);
    EXPECT_EQ(file->viewPageCount(), 2);
    Boolean moved = FALSE;
    file->undo(&moved);
    EXPECT_TRUE(moved);
    EXPECT_EQ(file->viewPageCount(), 1);
    // readApplHeader fills just the four bytes asked for; the zeroed fifth ends the string for
    // EXPECT_STREQ.
    char head[5] = {};
    file->readApplHeader(0, 4, head);
    EXPECT_STREQ(head, "one.");
    file->redo(&moved);
    EXPECT_TRUE(moved);
    EXPECT_EQ(file->viewPageCount(), 2);
    file->readApplHeader(0, 4, head);
    EXPECT_STREQ(head, "two.");
    file->close();
}

// With one undo step kept, each soft commit drops the oldest step; undo
// still finds the count and header of the state before the newest step.
TEST_F(V787Test, SoftCommitsKeepTheNewestStep)
{
    auto file = created("s.v", 2, 256, 1);
    PAGE *page = nullptr;
    const char *heads[] = {"a.", "b.", "c."};
    for (int step = 0; step < 3; ++step) {
        file->appendPage(&page);
        file->freePage(page);
        file->writeApplHeader(0, 2, heads[step], FALSE);
        // The third step is left without a soft commit, so it is the newest one and the first that
        // undo takes back. The page count goes 1, 2, 3, 4 along with the headers "a.", "b." and
        // "c.".
        if (step < 2)
            file->softCommit();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    EXPECT_EQ(file->viewPageCount(), 4);
    Boolean moved = FALSE;
    file->undo(&moved);
    EXPECT_TRUE(moved);
    EXPECT_EQ(file->viewPageCount(), 3);
    char head[3] = {};
    file->readApplHeader(0, 2, head);
    EXPECT_STREQ(head, "b.");
    // The next undo does not stop at two pages and "a.". It goes back to the file as created, with
    // one page and a header of zeros.
    file->undo(&moved);
    EXPECT_EQ(file->viewPageCount(), 1);
    file->readApplHeader(0, 2, head);
    EXPECT_EQ(std::memcmp(head, "\0\0", 2), 0);
    file->redo(&moved);
    EXPECT_EQ(file->viewPageCount(), 4);
    file->close();
}

TEST_F(V787Test, OpensNestAndWarnWhenClosedTwice)
{
    auto file = created("n.v", 0, 256, 1);
    // create itself counts as an open, so this close brings the count back to 0 before the nesting
    // starts.
    file->close();
    file->openForBrowsing();
    file->openForBrowsing();
    file->close();
    EXPECT_TRUE(file->viewOsFile()->isOpen());
    file->close();
    EXPECT_FALSE(file->viewOsFile()->isOpen());
    // One close too many only writes a warning that names the file to the console. It leaves no
    // pending error.
    file->close();
    EXPECT_NE(console.find("is not open"), std::string::npos);
    EXPECT_NE(console.find(dataFolder + "n.v"), std::string::npos);
    EXPECT_FALSE(errorPending());
}

// How many of this process's file descriptors lead to the file.
int32_t descriptorsOn(const std::string &file)
{
    std::vector<FOLDER_ENTRY> entries;
    listFolder("/proc/self/fd/", &entries);
    int32_t count = 0;
    for (const FOLDER_ENTRY &e : entries) {
        char target[4096];
        // readlink writes no terminating zero, so the string is built from the returned length. A
        // result of 0 or less skips an entry that cannot be resolved, such as a descriptor closed
        // since the folder was listed.
        const ssize_t n = ::readlink(("/proc/self/fd/" + e.name).c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, size_t(n)) == file)
            ++count;
    }
    return count;
}

// A container closed for the last time holds nothing of its disk file, nor
// does one whose acquire was refused: another program may delete or
// replace the file meanwhile.
TEST_F(V787Test, NoDescriptorOutlivesTheLastCloseOrARefusedAcquire)
{
    const std::string disk = dataFolder + "fd.v";
    auto file = created("fd.v", 16, 256, 2);
    // Only a lower bound is checked, as the file may be held through more than one descriptor.
    EXPECT_GE(descriptorsOn(disk), 1);
    fillPage(file.get(), 0, 7);
    file->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    file->close();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(descriptorsOn(disk), 0) << "after the last close";

    // Browsed here, committed by another writer, then refused for writing.
    file->openForBrowsing();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The page is read before the other writer commits, so this object has seen the older state,
    // and its later acquire must be refused.
    EXPECT_EQ(pageByte(file.get(), 0), 7);
    {
        TY_PATH path = pathOf("fd.v");
        V787_FILE other(&path, 0);
        other.acquire();
        fillPage(&other, 0, 9);
        other.commit();
        other.close();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    file->acquire();
    EXPECT_EQ(takeError(), v787::ERR_IN_USE) << "committed elsewhere since it was browsed";
    // One close matches the one openForBrowsing: the refused acquire has not added to the open
    // count.
    file->close();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(descriptorsOn(disk), 0) << "after a refused acquire and the last close";

    // Refused while another writer holds the file.
    TY_PATH path = pathOf("fd.v");
    V787_FILE writer(&path, 0);
    writer.acquire();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The writer's own descriptors are the baseline. At this point `file` is closed, so any
    // surplus after its refused acquire would be a descriptor left behind by that call.
    const int32_t writers = descriptorsOn(disk);
    file->acquire();
    EXPECT_EQ(takeError(), v787::ERR_IN_USE) << "another writer holds it";
    EXPECT_EQ(descriptorsOn(disk), writers) << "after an acquire refused for another writer";
    writer.close();
    EXPECT_EQ(descriptorsOn(disk), 0);
    file.reset();
}

// Writes the 66-byte header of a sub-file into a byte image.
void putSubFile(Bytes *image, int32_t at, int16_t id, int16_t last, int32_t pageSize, int32_t pages,
                int32_t length)
{
    // A length of 0 stands for "derive it from the pages": two pages of 256 bytes give 512 + 1024
    // = 1536, where the next sub-file starts. The product is formed in 64 bits so that large sizes
    // do not overflow.
    int64_t extent = length != 0 ? length : int64_t(pageSize) * pages + 1024;
    // The image only ever grows, so sub-files written earlier stay as they are.
    if (image->size() < size_t(at + extent))
        image->resize(size_t(at + extent), 0);
    // The pointer is taken after the resize, which may move the bytes.
    unsigned char *h = image->data() + at;
    std::memcpy(h, "V787FILE", 8);
    putInt32(h, 8, 1);
    putInt32(h, 20, pageSize);
    putInt32(h, 24, 0);
    putInt32(h, 40, pages);
    putInt16(h, 54, id);
    putInt16(h, 56, last);
    putInt32(h, 58, at);
    // The length is stored as given, so a 0 stays 0 and the reader has to work out the extent by
    // itself.
    putInt32(h, 62, length);
}

TEST_F(V787Test, ChainWalkFindsSubFiles)
{
    // Sub-file 1 (fixed, length from its pages), sub-file 2 (fixed, stored
    // length), sub-file 3 (last).
    Bytes image;
    // The walk steps from 0 to 1536 by the page sum, then by the stored 2000 to 3536. The pages of
    // sub-file 2 alone would give 1280 and a wrong offset of 2816, so the stored length must take
    // precedence.
    putSubFile(&image, 0, 1, 0, 256, 2, 0);
    putSubFile(&image, 1536, 2, 0, 256, 1, 2000);
    putSubFile(&image, 3536, 3, 1, 256, 1, 0);
    ASSERT_NO_FATAL_FAILURE(writeFileBytes("chain.v", image));
    struct Case {
        int32_t id;
        bool found;
        int32_t offset;
    } cases[] = {{1, true, 0}, {2, true, 1536}, {3, true, 3536}, {4, false, -1}, {0, false, -1}};
    // Ids 4 and 0 are in no header. An id that is not found is an ordinary answer without an
    // error, and 0 does not match just any sub-file.
    for (const Case &c : cases) {
        TY_PATH path = pathOf("chain.v");
        V787_FILE file(&path, c.id);
        Boolean found = FALSE;
        file.verifyFile(&found);
        ASSERT_FALSE(errorPending()) << c.id << ": " << errorMessage[errorLevel];
        EXPECT_EQ(found != 0, c.found) << c.id;
        if (c.found) {
            file.openForBrowsing();
            ASSERT_FALSE(errorPending()) << c.id << ": " << errorMessage[errorLevel];
            EXPECT_EQ(file.viewFileOffset(), c.offset);
            file.close();
        }
    }
    // A last-sub-file flag ends the walk; a header without the magic too.
    putInt16(image.data(), 56, 1);
    ASSERT_NO_FATAL_FAILURE(writeFileBytes("chain.v", image));
    TY_PATH path = pathOf("chain.v");
    V787_FILE second(&path, 2);
    // Starting from TRUE proves that verifyFile itself writes the FALSE.
    Boolean found = TRUE;
    second.verifyFile(&found);
    EXPECT_FALSE(found);
    image[0] = 'X';
    ASSERT_NO_FATAL_FAILURE(writeFileBytes("chain.v", image));
    V787_FILE first(&path, 1);
    first.verifyFile(&found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(errorPending());
}

TEST_F(V787Test, CreatingALaterSubFileKeepsTheOnesBefore)
{
    TY_PATH path = pathOf("pic.v");
    V787_FILE raster(&path, 1);
    raster.setFixed(TRUE);
    const char pattern[1] = {9};
    raster.create(0, 256, 2, 1, (char *)pattern);
    ASSERT_FALSE(errorPending());
    raster.close();

    V787_FILE store(&path, 3);
    // The store is placed right behind the raster: 1024 header bytes and two pages of 256 make
    // 1536.
    store.setFileOffset(1024 + 2 * 256);
    store.create(4, 256, 1, 0, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    store.close();

    Bytes b = fileBytes("pic.v");
    ASSERT_EQ(b.size(), size_t(1536 + 1024 + 256));
    EXPECT_EQ(b[1024], 9);
    EXPECT_EQ(b[1535], 9);
    V787_FILE again(&path, 1);
    again.openForBrowsing();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(pageByte(&again, 1), 9);
    again.close();
    // No offset is set here, so the open has to find id 3 by walking past the raster. That works
    // only if creating the store left the raster's header and its place in the chain intact.
    V787_FILE last(&path, 3);
    last.openForBrowsing();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(last.viewFileOffset(), 1536);
    last.close();
}

// Damaged and hostile headers: each gives a clear error naming the file,
// never a crash or a hang.
TEST_F(V787Test, DamagedHeadersAreRefused)
{
    // Each row spoils one field. For "pages past 2 GiB", 0x7FFFFF pages of 256 bytes are
    // 2147483392 bytes, which still fit a signed 32-bit number; the 1024 header bytes push the sum
    // over. For "pages past the end", five pages need 2304 bytes and the file has 1536.
    struct Case {
        const char *what;
        size_t offset;
        int32_t value;
        int width;
        int32_t code;
    } cases[] = {
        {"writing mark", 48, 99, 1, v787::ERR_DAMAGED},
        {"version", 8, 2, 4, v787::ERR_DAMAGED},
        {"page size 0", 20, 0, 4, v787::ERR_DAMAGED},
        {"header length", 24, 2000, 4, v787::ERR_DAMAGED},
        {"negative page count", 40, -1, 4, v787::ERR_DAMAGED},
        {"pages past 2 GiB", 40, 0x7FFFFF, 4, v787::ERR_DAMAGED},
        {"pages past the end", 40, 5, 4, v787::ERR_DAMAGED},
        {"offset field", 58, 512, 4, v787::ERR_DAMAGED},
        {"short stored length", 62, 100, 4, v787::ERR_DAMAGED},
    };
    auto file = created("d.v", 4, 256, 2);
    file->close();
    Bytes good = fileBytes("d.v");
    TY_PATH path = pathOf("d.v");
    for (const Case &c : cases) {
        // Starting from the good bytes each time leaves exactly one field wrong, so the error can
        // only come from that one.
        Bytes bad = good;
        if (c.width == 1)
            bad[c.offset] = (unsigned char)c.value;
        else
            putInt32(bad.data(), c.offset, c.value);
        ASSERT_NO_FATAL_FAILURE(writeFileBytes("d.v", bad));
        V787_FILE probe(&path, 0);
        probe.openForBrowsing();
        std::string message;
        EXPECT_EQ(takeError(&message), c.code) << c.what;
        EXPECT_NE(message.find(dataFolder + "d.v"), std::string::npos) << c.what << ": " << message;
        // A refused open must leave the object as if it had not been opened: no open counted and
        // no disk file held.
        EXPECT_EQ(probe.viewOpenCount(), 0) << c.what;
        EXPECT_FALSE(probe.viewOsFile()->isOpen()) << c.what;
    }
    // A looping chain: the first header's length leads back to itself.
    Bytes loop = good;
    // With the last flag cleared and an id that is not in the first header, the walk has to go on
    // and use the length field.
    putInt16(loop.data(), 56, 0);
    putInt32(loop.data(), 62, 0);
    putInt32(loop.data(), 40, 0);
    putInt32(loop.data(), 20, 1);
    // This replaces the 0 stored above. Adding -1024 to the offset would lead the walk backwards,
    // to before the start of the file.
    putInt32(loop.data(), 62, -1024);
    ASSERT_NO_FATAL_FAILURE(writeFileBytes("d.v", loop));
    V787_FILE other(&path, 5);
    other.openForBrowsing();
    EXPECT_NE(takeError(), 0);
}

// The application header may take what the 1024-byte block leaves after the 66 fixed bytes, 958
// bytes, so 959 is one too many. In the last row 65536 * 40000 is 2621440000 bytes, beyond a
// signed 32-bit length.
TEST_F(V787Test, CreateRefusesShapesBeyondTheFormat)
{
    struct Case {
        int32_t length, size, count;
        int32_t code;
    } cases[] = {
        {959, 256, 1, v787::ERR_BAD_ARGUMENT},
        {-1, 256, 1, v787::ERR_BAD_ARGUMENT},
        {0, 0, 1, v787::ERR_BAD_ARGUMENT},
        {0, 256, -1, v787::ERR_BAD_ARGUMENT},
        {0, 65536, 40000, v787::ERR_TOO_LARGE},
    };
    TY_PATH path = pathOf("x.v");
    for (const Case &c : cases) {
        V787_FILE file(&path, 0);
        file.create(c.length, c.size, c.count, 0, nullptr);
        EXPECT_EQ(takeError(), c.code) << c.length << " " << c.size << " " << c.count;
        EXPECT_EQ(file.viewOpenCount(), 0);
    }
}

TEST_F(V787Test, CreateFromCopiesPages)
{
    const char pattern[2] = {3, 4};
    auto source = created("s.v", 16, 128, 4, pattern, 2);
    source->writeApplHeader(0, 4, "abcd", TRUE);
    TY_PATH path = pathOf("t.v");
    V787_FILE copy(&path, 0);
    copy.createFrom(source.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(copy.viewPageCount(), 4);
    EXPECT_EQ(copy.viewCommitStamp(), 0);
    char head[4];
    copy.readApplHeader(0, 4, head);
    // The pages are copied but the application header is not: the source holds "abcd" and the copy
    // starts with zeros, and with a commit stamp of 0.
    EXPECT_EQ(std::memcmp(head, "\0\0\0\0", 4), 0);
    copy.close();
    source->close();
    Bytes a = fileBytes("s.v"), b = fileBytes("t.v");
    ASSERT_EQ(a.size(), b.size());
    // The comparison starts behind the header blocks, which differ by design. The equal sizes
    // checked before keep std::equal within the second buffer.
    EXPECT_TRUE(std::equal(a.begin() + 1024, a.end(), b.begin() + 1024));
}

TEST_F(V787Test, LinkedFileTakesOverDataAtCommit)
{
    auto base = created("base.v", 0, 128, 3);
    for (int n = 0; n < 3; ++n)
        ASSERT_NO_FATAL_FAILURE(fillPage(base.get(), n, (unsigned char)(10 + n)));
    base->commit();
    auto linked = created("linked.v", 0, 128, 3);
    // The linked file's own pages are zeros, so the 12 read next can only come from the base file.
    linked->linkTo(base.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(pageByte(linked.get(), 2), 12);
    ASSERT_NO_FATAL_FAILURE(fillPage(linked.get(), 1, 99));
    linked->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The commit ends the link, and from then on the file stands alone. Its disk file must hold
    // page 1 as changed here and also pages 0 and 2, which were only read or not touched through
    // it.
    EXPECT_EQ(linked->viewLinkedFile(), nullptr);
    linked->close();
    base->close();
    Bytes b = fileBytes("linked.v");
    EXPECT_EQ(b[1024], 10);
    EXPECT_EQ(b[1024 + 128], 99);
    EXPECT_EQ(b[1024 + 256], 12);
}

// Pages the file it is linked to has not in memory come from that file's
// disk, whichever of the two asks first, and both see the same bytes.
TEST_F(V787Test, LinkedFileReadsPagesItHasNotWrittenFromTheOtherFile)
{
    {
        auto written = created("base.v", 0, 128, 3);
        for (int n = 0; n < 3; ++n)
            ASSERT_NO_FATAL_FAILURE(fillPage(written.get(), n, (unsigned char)(20 + n)));
        written->commit();
        written->close();
    }
    TY_PATH path = pathOf("base.v");
    // A fresh object has none of the pages in memory, which forces the reads below to go to the
    // disk.
    V787_FILE base(&path, 0);
    base.openForBrowsing();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto linked = created("linked.v", 0, 128, 3);
    linked->commit();
    linked->linkTo(&base);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Page 1 is asked for through the linked file first and page 2 through the base first, so both
    // orders are covered.
    EXPECT_EQ(pageByte(linked.get(), 1), 21);
    EXPECT_EQ(pageByte(&base, 1), 21);
    EXPECT_EQ(pageByte(&base, 2), 22);
    EXPECT_EQ(pageByte(linked.get(), 2), 22);
    // Writing through the linked file gives it a page of its own; the base must go on showing 20.
    ASSERT_NO_FATAL_FAILURE(fillPage(linked.get(), 0, 99));
    EXPECT_EQ(pageByte(linked.get(), 0), 99);
    EXPECT_EQ(pageByte(&base, 0), 20);
    linked->close();
    base.close();
}

// A raster store bound for the raw form: 2 x 2 tiles of 2 x 2 pixels of 4
// bytes, with a box of 3 x 3 pixels.
class TwoByTwoTiles : public V787_RAW_OWNER {
public:
    void viewPageLayout(int32_t page, int32_t *offset, int32_t *width, int32_t *height,
                        int32_t *colourBytes, BBOX *tileBox) override
    {
        // The box covers the full tile even where it passes the picture's edge; only width and
        // height are cut to the 3 x 3 pixels.
        int32_t left = (page % 2) * 2, top = (page / 2) * 2;
        *tileBox = BBOX(top, left, left + 1, top + 1);
        *width = left + 2 <= 3 ? 2 : 1;
        *height = top + 2 <= 3 ? 2 : 1;
        *colourBytes = 3;
        *offset = 3 * (top * 3 + left * *height);
    }
};

TEST_F(V787Test, RawFormPacksAndExpandsTiles)
{
    // The layout is declared before the file so that it outlives it, as the file is given only a
    // pointer to it.
    TwoByTwoTiles layout;
    TY_PATH path = pathOf("raw.v");
    V787_FILE file(&path, 1);
    file.setRawOwner(&layout);
    file.setFixed(TRUE);
    const char pixel[4] = {0, 7, 8, 9};
    file.create(0, 16, 4, 4, (char *)pixel);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The length counts the packed 27 bytes, not the 4 * 16 bytes that the pages take in memory.
    EXPECT_EQ(file.viewLength(), 3 * 3 * 3 + 1024);
    PAGE *page = nullptr;
    file.editPage(3, &page);
    ASSERT_NE(page, nullptr);
    // The first byte of a pixel has no place in the raw form. It was created as 0 and comes back
    // as 255, while the other three bytes keep their values.
    EXPECT_EQ(page->data[0], 255);
    EXPECT_EQ(page->data[1], 7);
    page->data[1] = 42;
    file.freePage(page);
    file.commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    file.close();
    Bytes b = fileBytes("raw.v");
    ASSERT_EQ(b.size(), size_t(1024 + 27));
    // Page size times page count would give the wrong length for packed tiles, so the real one is
    // stored in the header.
    EXPECT_EQ(getInt32(b.data(), 62), 1024 + 27);
    // Tile 3 starts at raw byte 24, and its byte 1 in memory is the first one stored, so the 42
    // lands there, followed by the unchanged 8.
    EXPECT_EQ(b[1024 + 24], 42);
    EXPECT_EQ(b[1024 + 25], 8);
}

// A sub-file bound to a raster holds one page a tile of a picture whose
// sides fit 16 bits.  A damaged count beyond that is refused before the
// raster is asked for a single page layout (fuzzing found a four-byte
// input that asked for billions of them).
TEST_F(V787Test, ARawSubFileRefusesAPageCountBeyondAnyPicturesTiles)
{
    class COUNTING_TILES : public TwoByTwoTiles {
    public:
        void viewPageLayout(int32_t page, int32_t *offset, int32_t *width, int32_t *height,
                            int32_t *colourBytes, BBOX *tileBox) override
        {
            // Counted before the work is passed on, so that even a single request for a layout
            // shows up in the test.
            ++asked;
            TwoByTwoTiles::viewPageLayout(page, offset, width, height, colourBytes, tileBox);
        }
        int64_t asked = 0;
    };
    TY_PATH path = pathOf("raw.v");
    {
        TwoByTwoTiles layout;
        V787_FILE file(&path, 1);
        file.setRawOwner(&layout);
        file.setFixed(TRUE);
        const char pixel[4] = {0, 7, 8, 9};
        file.create(0, 16, 4, 4, (char *)pixel);
        file.close();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    const Bytes good = fileBytes("raw.v");
    // The counts are 4194305, one more than 1 << 22, and the largest signed 32-bit number. Both
    // must be refused from the header alone, with no layout asked for.
    for (int32_t count : {(1 << 22) + 1, 0x7FFFFFFF}) {
        Bytes bad = good;
        putInt32(bad.data(), 40, count);
        ASSERT_NO_FATAL_FAILURE(writeFileBytes("raw.v", bad));
        COUNTING_TILES layout;
        V787_FILE probe(&path, 1);
        probe.setRawOwner(&layout);
        probe.openForBrowsing();
        std::string message;
        EXPECT_EQ(takeError(&message), v787::ERR_DAMAGED) << count;
        EXPECT_NE(message.find("invalid sizes"), std::string::npos) << message;
        EXPECT_EQ(layout.asked, 0) << count;
        EXPECT_EQ(probe.viewOpenCount(), 0) << count;
    }
}

// For every write of a commit, a failure there leaves a file that opens
// with the old content, the new content, or the damaged-file error.
TEST_F(V787Test, InterruptedCommitNeverOpensAsMixedContent)
{
    int32_t damagedCount = 0, oldCount = 0;
    // Each round makes a fresh file and lets the commit fail at a later write than the round
    // before. The loop has no bound of its own: it ends with the first commit that goes through
    // without an error.
    for (int32_t n = 0;; ++n) {
        std::string name = "f" + std::to_string(n) + ".v";
        auto file = created(name.c_str(), 4, 256, 4);
        for (int p = 0; p < 4; ++p)
            ASSERT_NO_FATAL_FAILURE(fillPage(file.get(), p, 1));
        file->writeApplHeader(0, 4, "old.", FALSE);
        file->commit();
        for (int p = 0; p < 4; ++p)
            ASSERT_NO_FATAL_FAILURE(fillPage(file.get(), p, 2));
        PAGE *page = nullptr;
        file->appendPage(&page);
        std::memset(page->data, 2, 256);
        file->freePage(page);
        file->writeApplHeader(0, 4, "new.", FALSE);
        setWriteFailureAfter(n);
        file->commit();
        // The outcome is noted before the error state is reset, since it decides whether the loop
        // ends.
        bool failed = errorPending();
        setWriteFailureAfter(-1);
        resetErrorState();
        // The object is dropped without a close, as after a crash. Errors raised on the way are
        // cleared so that they do not count against the reopen.
        file.reset();
        resetErrorState();

        TY_PATH path = pathOf(name.c_str());
        V787_FILE again(&path, 0);
        again.openForBrowsing();
        if (errorPending()) {
            EXPECT_EQ(takeError(), v787::ERR_DAMAGED) << "write " << n;
            ++damagedCount;
        } else {
            char head[5] = {};
            again.readApplHeader(0, 4, head);
            // The header tells which state the file claims to be in, and the rest must agree with
            // it: "new." needs five pages of 2, "old." four pages of 1. Any mixture fails.
            unsigned char expect = std::strcmp(head, "new.") == 0 ? 2 : 1;
            oldCount += expect == 1 ? 1 : 0;
            EXPECT_TRUE(std::strcmp(head, "new.") == 0 || std::strcmp(head, "old.") == 0) << n;
            EXPECT_EQ(again.viewPageCount(), expect == 2 ? 5 : 4) << "write " << n;
            for (int p = 0; p < again.viewPageCount(); ++p)
                EXPECT_EQ(pageByte(&again, p), expect) << "write " << n << " page " << p;
            again.close();
        }
        if (!failed)
            break;
    }
    // The commit's writes (the journal, the extension of the file, the mark,
    // five pages, the record, the header and the mark again) fail one by
    // one; the journal brings every interrupted commit back to the old
    // state, and none is refused.
    EXPECT_EQ(damagedCount, 0);
    EXPECT_GE(oldCount, 10);
}

TEST_F(V787Test, TransferOfModifiedPagesIsNotSupported)
{
    auto file = created("t.v", 0, 128, 1);
    file->transferModifiedPages(nullptr);
    // The refusal arrives as a pending error, which is taken here before the close.
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    file->close();
}

} // namespace

namespace {

// A commit with every step undone writes the state shown, the application
// header with it, and copies that header into every level.  A redo kept
// past it would bring back the step's pages under the header of the state
// before the step (an entity store's free lists and indexes naming pages
// that hold other bytes): the commit ends the undone steps, so that a redo
// moves nothing and pages and header always belong together.
TEST_F(V787Test, ACommitWithEveryStepUndoneEndsTheUndoneSteps)
{
    auto file = created("u.v", 4, 512, 1);
    file->writeApplHeader(0, 4, "AAAA", FALSE);
    fillPage(file.get(), 0, 1);
    file->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    file->softCommit();
    file->writeApplHeader(0, 4, "BBBB", FALSE);
    fillPage(file.get(), 0, 2);
    file->softCommit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The committed state, page 1 under "AAAA", is shown again, while the step with page 2 and
    // "BBBB" is undone but could still be redone.
    file->undoAll();
    ASSERT_EQ(pageByte(file.get(), 0), 1);
    file->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Starting from TRUE proves that redo itself reports that nothing moved.
    Boolean moved = TRUE;
    file->redo(&moved);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(moved);
    char header[5] = {};
    file->readApplHeader(0, 4, header);
    const unsigned char page = pageByte(file.get(), 0);
    // Either matching pair is accepted. What must not appear is the page of one state under the
    // header of the other.
    EXPECT_TRUE((page == 1 && std::string(header) == "AAAA") || (page == 2 && std::string(header) == "BBBB"))
        << "page " << int(page) << " under header " << header;
    file->close();
}

} // namespace

namespace {

// Pages reserved and committed without being made stay the file's: the
// reopened file counts them, and a commit that also writes a page keeps
// them likewise.
TEST_F(V787Test, ReservedPagesOutliveACommitAndAReopen)
{
    struct CASE {
        const char *name;
        bool alsoWritePage;
    };
    for (const CASE &c : {CASE{"nothing else changed", false}, CASE{"a page written too", true}}) {
        SCOPED_TRACE(c.name);
        {
            // The inner block destroys this object before the reopen, so the count below can only
            // come from the disk.
            auto file = created("r.v", 0, 512, 2);
            int32_t first = -1;
            file->reservePages(3, &first);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            // Reserved pages follow the two that exist, so the first is number 2 and the count
            // becomes 5.
            EXPECT_EQ(first, 2);
            if (c.alsoWritePage)
                fillPage(file.get(), 0, 7);
            file->commit();
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            file->close();
        }
        TY_PATH path = pathOf("r.v");
        V787_FILE reopened(&path, 0);
        reopened.openForBrowsing();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(reopened.viewPageCount(), 5);
        // The length includes the reserved pages: 1024 + 5 * 512 = 3584 bytes.
        EXPECT_EQ(reopened.viewLength(), 1024 + 5 * 512);
        reopened.close();
        // Both cases use the same name, so the file is removed to let the second one start afresh.
        deleteFile((dataFolder + "r.v").c_str());
    }
}

} // namespace
