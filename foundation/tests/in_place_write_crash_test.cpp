// The writes a container makes in place outside a commit, each through a
// power cut at every event: the sub-file's record re-stamped where it now
// lies and its link updated.  Afterwards the sub-file opens as it was or
// as the write left it: never refused, never a mix.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/page.h"
#include "foundation/tests/crash_test_support.h"
#include "foundation/v787_file.h"
#include "foundation/v787_file_journal.h"
#include "platform/crash_simulator.h"

namespace {

constexpr int32_t PAGE_BYTES = 256;

class InPlaceWriteCrashTest : public CrashTableTest {
protected:
    std::string fileName() const { return dataFolder + "p.v"; }

    // What sub-file 1 holds: whether a reader opens it, then, from the
    // disk (a page cache of the session may still hold pages of the path),
    // its page count, its pages' first and last bytes and its link; the
    // creation time is left out, a re-stamp changes it.
    std::string holds() { return holdsIn("p.v"); }

    std::string holdsIn(const std::string &name)
    {
        TY_PATH path((dataFolder + name).c_str());
        {
            V787_FILE file(&path, 1);
            file.openForBrowsing();
            if (errorPending()) {
                std::string text =
                    "refused: " + std::to_string(errorCode[errorLevel]) + " " + errorMessage[errorLevel];
                resetErrorState();
                return text;
            }
            file.close();
            resetErrorState();
        }
        const std::vector<unsigned char> bytes = fileBytes(name.c_str());
        const int32_t count = getInt32(bytes.data(), 40);
        std::string text = std::to_string(count) + " pages:";
        for (int32_t n = 0; n < count; ++n) {
            const size_t at = 1024 + size_t(n) * PAGE_BYTES;
            if (at + PAGE_BYTES > bytes.size())
                return text + " short";
            text += " " + std::to_string(int(bytes[at])) + "/" + std::to_string(int(bytes[at + PAGE_BYTES - 1]));
        }
        return text + " link " + std::to_string(getInt16(bytes.data(), 54)) + "/" +
               std::to_string(getInt16(bytes.data(), 56)) + "/" + std::to_string(getInt32(bytes.data(), 62));
    }

    void makeFile(int32_t pages, char fill)
    {
        deleteFile(fileName().c_str());
        deleteFile(V787_JOURNAL::pathFor(fileName()).c_str());
        TY_PATH path(fileName().c_str());
        V787_FILE file(&path, 1);
        const char pattern[1] = {fill};
        file.create(0, PAGE_BYTES, pages, 1, const_cast<char *>(pattern));
        file.close();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }

    // Runs the write once to learn its events and what it leaves, then with
    // the power cut at each event (two seeds of what reaches the disk).
    void cutEveryEvent(const std::function<void()> &setUp, const std::function<void()> &write)
    {
        cutEveryEvent(setUp, write, [this] { return holds(); });
    }

    void cutEveryEvent(const std::function<void()> &setUp, const std::function<void()> &write,
                       const std::function<std::string()> &state)
    {
        ASSERT_NO_FATAL_FAILURE(setUp());
        const std::string before = state();
        simulator.install();
        write();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const int64_t events = simulator.viewEventCount();
        simulator.uninstall();
        const std::string after = state();
        ASSERT_NE(before, after) << "the write changes nothing to see";
        int32_t seen[2] = {0, 0};
        // The last round cuts nothing.
        for (int64_t cut = 0; cut <= events; ++cut) {
            for (uint32_t seed = 1; seed <= uint32_t(crashRounds(2)); ++seed) {
                SCOPED_TRACE("cut at event " + std::to_string(cut) + " of " + std::to_string(events) + ", seed " +
                             std::to_string(seed));
                ASSERT_NO_FATAL_FAILURE(setUp());
                simulator.install();
                simulator.cutPowerAtEvent(cut < events ? cut : -1);
                write();
                resetErrorState();
                simulator.restoreAfterPowerLoss(seed);
                const std::string got = state();
                if (got == before)
                    ++seen[0];
                else if (got == after)
                    ++seen[1];
                else
                    ADD_FAILURE() << "holds " << got << "\nnot " << before << "\nnor " << after;
            }
        }
        EXPECT_GT(seen[0], 0);
        EXPECT_GT(seen[1], 0);
        std::cout << events << " events: " << seen[0] << " old, " << seen[1] << " new\n";
    }
};

TEST_F(InPlaceWriteCrashTest, ALinkUpdateLeavesTheOldOrTheNewLink)
{
    cutEveryEvent([&] { makeFile(2, 3); },
                  [&] {
                      TY_PATH path(fileName().c_str());
                      V787_FILE file(&path, 1);
                      file.acquire();
                      file.setFixed(TRUE);
                      file.updateLinkInfo();
                      file.close();
                  });
}

TEST_F(InPlaceWriteCrashTest, ARestampWhereTheFileNowLiesLeavesItWhole)
{
    // The re-stamp rewrites the whole record; a torn one would lose the
    // sizes.  A moved file is stamped after its move.
    cutEveryEvent([&] { makeFile(2, 3); },
                  [&] {
                      TY_PATH path(fileName().c_str());
                      V787_FILE file(&path, 1);
                      file.acquire();
                      PAGE *page = nullptr;
                      file.editPage(1, &page);
                      if (page != nullptr) {
                          std::memset(page->data, 8, PAGE_BYTES);
                          file.freePage(page);
                      }
                      file.commit();
                      TY_PATH same(fileName().c_str());
                      file.changeTo(&same, FALSE);
                      file.close();
                  });
}

// A soft-acquired file commits into its cache only; a file linked to it
// takes its data over at its own commit, and the soft-acquired file's
// pages are written back into its own disk file first, in place.  The file
// taking over may itself be soft-acquired: its commit then writes nothing
// of its own, but the write-back still goes under a journal.
class TakeOverCrashTest : public InPlaceWriteCrashTest {
protected:
    std::string otherName() const { return dataFolder + "q.v"; }

    void makeBoth()
    {
        makeFile(4, 3);
        deleteFile(otherName().c_str());
        deleteFile(V787_JOURNAL::pathFor(otherName()).c_str());
        TY_PATH path(otherName().c_str());
        V787_FILE file(&path, 1);
        file.create(0, PAGE_BYTES, 4, 0, nullptr);
        file.close();
    }

    void takeOver(bool takerSoft, bool cleanUpWhileLinked = false)
    {
        TY_PATH path(fileName().c_str());
        V787_FILE lazy(&path, 1);
        lazy.softAcquire(1);
        for (int32_t n = 0; n < 4 && !errorPending(); ++n) {
            PAGE *page = nullptr;
            lazy.editPage(n, &page);
            if (page == nullptr)
                return;
            std::memset(page->data, 20 + n, PAGE_BYTES);
            lazy.freePage(page);
        }
        lazy.commit();
        TY_PATH otherPath(otherName().c_str());
        V787_FILE taker(&otherPath, 1);
        if (takerSoft)
            taker.softAcquire(1);
        else
            taker.acquire();
        taker.linkTo(&lazy);
        // A memory clean-up of the taker's cache meanwhile, which holds the
        // lazily committed pages as borrowed.
        if (cleanUpWhileLinked)
            taker.cleanup(0);
        taker.commit();
        taker.close();
        lazy.close();
    }
};

TEST_F(TakeOverCrashTest, WritingBackLazilyCommittedPagesAtATakeOverLeavesTheOldOrTheNewPages)
{
    cutEveryEvent([&] { makeBoth(); }, [&] { takeOver(false); });
}

// The two disk files are written under journals of their own, one after
// the other: a cut between them leaves the lazily committed file new and
// the taker old, each whole.
TEST_F(TakeOverCrashTest, ATakeOverWhileSoftAcquiredLeavesEachFileOldOrNew)
{
    cutEveryEvent([&] { makeBoth(); }, [&] { takeOver(true); }, [&] { return holds(); });
    cutEveryEvent([&] { makeBoth(); }, [&] { takeOver(true); }, [&] { return holdsIn("q.v"); });
}

// The taker's cache borrows the lazily committed pages while it is linked.
// A clean-up of its memory then must not write them into the taker's own
// file nor mark them written: the take-over writes them back into their
// own file and copies them over at its commit (a clean-up that wrote them
// through the taker lost them to both files).  Through a power cut at every
// event, each file is old or new.
TEST_F(TakeOverCrashTest, ACleanUpWhileLinkedLeavesTheLazyPagesToTheTakeOver)
{
    makeBoth();
    takeOver(false, true);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (const char *name : {"p.v", "q.v"})
        EXPECT_EQ(holdsIn(name).substr(0, 32), "4 pages: 20/20 21/21 22/22 23/23") << name;
    cutEveryEvent([&] { makeBoth(); }, [&] { takeOver(false, true); }, [&] { return holds(); });
    cutEveryEvent([&] { makeBoth(); }, [&] { takeOver(false, true); }, [&] { return holdsIn("q.v"); });
}

} // namespace
