// Persistent object files through crashes: a root list of small arrays is
// changed (values rewritten, arrays appended) and committed, with a power
// cut at every event of the commit and a failing write at every write; the
// file must then load as exactly the old or the new list.  The appended
// arrays mark themselves when saved, as a raster records its pages: the
// new list holds the marks, or the commit did not happen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/pers_linked_list.h"
#include "foundation/persd_array.h"
#include "foundation/tests/crash_test_support.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/v787_file_journal.h"
#include "platform/crash_simulator.h"

namespace {

using VALUES = std::vector<int32_t>;

// An array of a value and a saved mark: saving sets the mark and writes the
// array again, a change the file's commit must keep with the rest.
class SAVE_MARKED_ARRAY : public PERSD_ARRAY {
public:
    explicit SAVE_MARKED_ARRAY(int32_t value) : PERSD_ARRAY(4, 2, PERSD_ARRAY::newArgs())
    {
        putInt32(viewData(), 0, value);
    }
    void noteSaved(PERS_OBJECT_FILE *file) override
    {
        if (getInt32(viewData(), 4) != 0)
            return;
        putInt32(viewData(), 4, 1);
        file->writeObject(this);
    }
};

// The list as the save leaves it: each appended array followed by its mark.
VALUES savedForm(const VALUES &before, const VALUES &after)
{
    VALUES saved;
    for (size_t i = 0; i < after.size(); ++i) {
        saved.push_back(after[i]);
        if (i >= before.size())
            saved.push_back(1);
    }
    return saved;
}

class ObjectFileCrashTest : public CrashTableTest {
protected:
    std::string fileName() const { return dataFolder + "o.pof"; }

    PERS_LINKED_LIST *rootList(PERS_OBJECT_FILE &file)
    {
        PERS_OBJECT *root = nullptr;
        file.viewRoot(&root);
        return dynamic_cast<PERS_LINKED_LIST *>(root);
    }

    // A new file holding `values`, open for writing with its list turned
    // into `next`, not yet committed.
    std::unique_ptr<NUMBERED_PERS_FILE> staged(const VALUES &values, const VALUES &next)
    {
        deleteFile(fileName().c_str());
        deleteFile(V787_JOURNAL::pathFor(fileName()).c_str());
        TY_PATH path(fileName().c_str());
        {
            NUMBERED_PERS_FILE file(&path);
            file.create(0);
            PERS_OBJECT_LIST *list = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
            for (int32_t v : values) {
                PERSD_ARRAY *a = new PERSD_ARRAY(4, 1, PERSD_ARRAY::newArgs());
                putInt32(a->viewData(), 0, v);
                list->addAtEnd(a);
            }
            file.addObject(list);
            file.setRoot(list);
            file.commit();
            file.release(FALSE);
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
        auto file = std::make_unique<NUMBERED_PERS_FILE>(&path);
        file->acquire(FALSE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        PERS_LINKED_LIST *list = rootList(*file);
        for (size_t i = 0; i < next.size(); ++i) {
            if (i < values.size()) {
                PERS_OBJECT *member = nullptr;
                list->viewAt(int32_t(i), &member);
                putInt32(static_cast<PERSD_ARRAY *>(member)->viewData(), 0, next[i]);
            } else {
                list->addAtEnd(new SAVE_MARKED_ARRAY(next[i]));
            }
        }
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return file;
    }

    // The list as a reader loads it; false with the error when refused.
    bool loaded(VALUES *values, std::string *error)
    {
        TY_PATH path(fileName().c_str());
        NUMBERED_PERS_FILE file(&path);
        file.acquire(TRUE);
        values->clear();
        if (!errorPending()) {
            PERS_LINKED_LIST *list = rootList(file);
            PERS_OBJECT *m = nullptr;
            Boolean found = FALSE;
            for (list->viewFirst(&m, &found); found && !errorPending(); list->viewNext(&m, &found)) {
                PERSD_ARRAY *array = static_cast<PERSD_ARRAY *>(m);
                for (int32_t word = 0; word < array->viewElementCount(); ++word)
                    values->push_back(getInt32(array->viewData(), size_t(word) * 4));
            }
        }
        if (errorPending()) {
            *error = std::to_string(errorCode[errorLevel]) + " " + errorMessage[errorLevel];
            resetErrorState();
            return false;
        }
        file.release(TRUE);
        resetErrorState();
        return true;
    }

    static void planOf(uint32_t seed, VALUES *before, VALUES *after)
    {
        uint32_t random = seed * 747796405u + 1u;
        before->assign(3 + crashRandomStep(&random) % 4, 0);
        for (int32_t &v : *before)
            v = int32_t(crashRandomStep(&random));
        *after = *before;
        (*after)[crashRandomStep(&random) % after->size()] = -1;
        const uint32_t appended = crashRandomStep(&random) % 3;
        for (uint32_t a = 0; a < appended; ++a)
            after->push_back(int32_t(crashRandomStep(&random)));
    }
};

TEST_F(ObjectFileCrashTest, PowerCutOrWriteFailureInACommitLeavesTheOldOrTheNewObjects)
{
    int32_t powerTrials = 0, failureTrials = 0;
    for (int32_t round = 0; round < crashRounds(3); ++round) {
        const uint32_t seed = 6000u + uint32_t(round);
        VALUES before, planned;
        planOf(seed, &before, &planned);
        const VALUES after = savedForm(before, planned);
        int64_t events = 0;
        {
            auto file = staged(before, planned);
            events = eventsOfCommit(file.get());
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            file->release(FALSE);
        }
        for (int64_t cut = 0; cut <= events; ++cut, ++powerTrials) {
            const std::string trial = "seed " + std::to_string(seed) + " cut at event " + std::to_string(cut);
            auto file = staged(before, planned);
            const bool committed = commitThroughPowerCut(file, cut < events ? cut : -1, seed + uint32_t(cut) * 17u);
            VALUES got;
            std::string error;
            ASSERT_TRUE(loaded(&got, &error)) << trial << ": refused: " << error;
            if (committed)
                ASSERT_EQ(got, after) << trial;
            else
                ASSERT_TRUE(got == before || got == after) << trial;
        }
        for (int32_t n = 0;; ++n, ++failureTrials) {
            const std::string trial = "seed " + std::to_string(seed) + " failing write " + std::to_string(n);
            auto file = staged(before, planned);
            const bool committed = commitWithWritesFailingAfter(file, n);
            VALUES got;
            std::string error;
            ASSERT_TRUE(loaded(&got, &error)) << trial << ": refused: " << error;
            ASSERT_TRUE(got == before || got == after) << trial;
            if (committed) {
                ASSERT_EQ(got, after) << trial;
                break;
            }
        }
    }
    std::cout << "object-file power-cut trials: " << powerTrials << ", write-failure trials: " << failureTrials
              << "\n";
}

} // namespace
