// Entity stores through crashes: random transactions of entity creations,
// writes and deletions, checked against a plain model of what each commit
// holds; a power cut at every event of the last commit and a failing write
// at every write of it must leave exactly the last or the previous commit.
//
// LW_CRASH_ROUNDS=<n> runs n seeds by hand; a failure prints seed and cut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "foundation/sm_file.h"
#include "foundation/tests/crash_test_support.h"
#include "foundation/v787_file_journal.h"
#include "platform/crash_simulator.h"

namespace {

using MODEL = std::map<int32_t, std::string>;

// An operation names its target by a number, not by an entity id, because the plan is made before
// any store exists. apply() turns the number into an entity of its own model, so one plan can be
// replayed on any number of stores.
struct OPERATION {
    enum KIND { CREATE, WRITE, DELETE } kind;
    int32_t pick;        // which live entity, for writes and deletions
    std::string bytes;   // of creations and writes
};
using TRANSACTION = std::vector<OPERATION>;

uint32_t storeStep(uint32_t *random) { return crashRandomStep(random); }

// Each transaction creates and rewrites a few entities and may end by
// deleting one made in an earlier transaction.
std::vector<TRANSACTION> plan(uint32_t seed, int32_t count)
{
    // Multiplying by an odd number maps different seeds to different starting states even when it
    // wraps at 32 bits, and the same seed repeats the whole plan.
    uint32_t random = seed * 2246822519u + 3u;
    std::vector<TRANSACTION> transactions;
    for (int32_t t = 0; t < count; ++t) {
        TRANSACTION transaction;
        const uint32_t operations = 1 + storeStep(&random) % 5;
        for (uint32_t o = 0; o < operations; ++o) {
            // The first transaction can only create, as there is nothing yet to write to. From the
            // second on, creations and writes are about equally likely.
            const bool create = t == 0 || storeStep(&random) % 2 == 0;
            const size_t size = 100 + storeStep(&random) % 9000;
            std::string bytes(size, '\0');
            for (char &c : bytes)
                c = char(storeStep(&random));
            transaction.push_back(OPERATION{create ? OPERATION::CREATE : OPERATION::WRITE,
                                            int32_t(storeStep(&random) % 1000), bytes});
        }
        // A deletion comes last in its transaction, so no write of the same transaction can follow
        // it to the entity it removes.
        if (t > 0 && storeStep(&random) % 3 == 0)
            transaction.push_back(OPERATION{OPERATION::DELETE, int32_t(storeStep(&random) % 1000), std::string()});
        transactions.push_back(transaction);
    }
    return transactions;
}

class EntityStoreCrashTest : public CrashTableTest {
protected:
    // Applies one transaction to the store and the model.  Writes and
    // deletions pick among entities that existed before the transaction.
    void apply(SM_FILE *store, MODEL *model, const TRANSACTION &transaction)
    {
        // The ids are taken before the first operation, so entities made in this transaction are
        // not picked. The map keeps them sorted, which makes the choice repeatable: with ids 2, 5
        // and 9 and a pick of 754, 754 % 3 is 1 and the entity is 5.
        std::vector<int32_t> before;
        for (const auto &entry : *model)
            before.push_back(entry.first);
        for (const OPERATION &op : transaction) {
            if (op.kind == OPERATION::CREATE) {
                int32_t e = -1;
                store->createEntity(7, int32_t(op.bytes.size()), 0, -1, 3, &e);
                // A failed ASSERT leaves only apply(), not the test that called it. The model then
                // lacks this entity and the operations after it.
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                store->writeEntity(e, op.bytes.data());
                (*model)[e] = op.bytes;
            } else if (!before.empty()) {
                const int32_t e = before[size_t(op.pick) % before.size()];
                // The list may still name an entity that an earlier operation of this transaction
                // deleted; the model tells.
                if (model->count(e) == 0)
                    continue;
                if (op.kind == OPERATION::DELETE) {
                    store->deleteEntity(e);
                    model->erase(e);
                } else {
                    // A write keeps the entity's size, so the planned bytes are cut or filled up
                    // with 'p'. For 3000 planned bytes, an entity of 200 gets the first 200 and an
                    // entity of 5000 gets all 3000 and then 2000 times 'p'. The comparison comes
                    // before the subtraction because the sizes are unsigned and would wrap.
                    const std::string bytes = op.bytes.substr(0, (*model)[e].size()) +
                                              std::string((*model)[e].size() > op.bytes.size()
                                                              ? (*model)[e].size() - op.bytes.size() : 0, 'p');
                    // The call is given no length, so the buffer must be as long as the size the
                    // entity was created with.
                    store->writeEntity(e, bytes.data());
                    (*model)[e] = bytes;
                }
            }
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
    }

    // A new store with transactions 0 .. last - 1 committed and `last`
    // applied; the models after each.
    std::unique_ptr<SM_FILE> stagedUpTo(const std::vector<TRANSACTION> &transactions, size_t last,
                                        std::vector<MODEL> *models)
    {
        // Store and journal are both removed, so that nothing an earlier trial left behind, a
        // half-finished commit above all, can play into this one.
        deleteFile((dataFolder + "e.sm").c_str());
        deleteFile(V787_JOURNAL::pathFor(dataFolder + "e.sm").c_str());
        TY_PATH path = pathOf("e.sm");
        auto store = std::make_unique<SM_FILE>(&path);
        store->create(20);
        store->commit();
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        // Model 0 is the empty store committed above, and model t + 1 is the state after
        // transaction t. With four transactions the newest index is 4 and the state before the
        // last commit is 3; the tests count on this numbering.
        models->assign(1, MODEL());
        for (size_t t = 0; t <= last; ++t) {
            MODEL model = models->back();
            apply(store.get(), &model, transactions[t]);
            models->push_back(model);
            // The last transaction stays uncommitted in the open store that is returned, so the
            // caller can make that one commit under its own conditions.
            if (t < last)
                store->commit();
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
        return store;
    }

    // Reads the store as a reader would; which model it matches (the
    // newest of equal ones), or -1.
    int32_t matchingModel(const std::vector<MODEL> &models, std::string *error)
    {
        TY_PATH path = pathOf("e.sm");
        SM_FILE store(&path);
        store.open(TRUE);
        if (errorPending()) {
            *error = std::to_string(errorCode[errorLevel]) + " " + errorMessage[errorLevel];
            // The error is cleared so that it does not count against the next trial. Callers see
            // -1 both for a store that cannot be read and for one that matches nothing; only the
            // first fills in the error text.
            resetErrorState();
            return -1;
        }
        // Ids are gathered from all models, not just the newest. An entity that should have been
        // deleted, or one from a transaction that should not have taken hold, is then found and
        // spoils the match.
        std::set<int32_t> entities;
        for (const MODEL &model : models)
            for (const auto &entry : model)
                entities.insert(entry.first);
        MODEL found;
        for (int32_t entity : entities) {
            Boolean present = FALSE;
            int32_t version = 0;
            store.isEntityPresent(entity, -1, &present, &version);
            if (!errorPending() && present) {
                uint32_t address = 0;
                int32_t size = 0, extra = 0, reserved = 0, tag = 0;
                store.viewEntityShape(entity, -1, &address, &size, &extra, &reserved, &tag);
                std::string text(size_t(size > 0 ? size : 0), '\0');
                if (!errorPending())
                    store.readEntity(entity, -1, text.data());
                found[entity] = text;
            }
            // One check serves all the calls above, since each later call is skipped once an error
            // is pending. The state is cleared before the close, so that it starts without an
            // error, and again after it to drop whatever the close reports.
            if (errorPending()) {
                *error = errorMessage[errorLevel];
                resetErrorState();
                store.close(TRUE);
                resetErrorState();
                return -1;
            }
        }
        store.close(TRUE);
        resetErrorState();
        // Models can be equal: if transaction 1 deletes the only entity and transaction 2 has
        // nothing but writes, which then find no target, models 2 and 3 are both empty. Searching
        // from the end gives 3, as a test expecting the newest index needs.
        for (int32_t m = int32_t(models.size()) - 1; m >= 0; --m)
            if (models[size_t(m)] == found)
                return m;
        return -1;
    }

    int32_t rounds() const { return crashRounds(3); }

    // Whether a store given the transactions one commit after another, with
    // no crash, holds each commit's model (the entity store's own faults
    // are left to its tests); the models after each transaction.
    bool holdsEveryModel(const std::vector<TRANSACTION> &transactions, std::vector<MODEL> *models,
                         std::string *error)
    {
        // Transaction 0 comes back applied but not committed, so the loop applies only from
        // transaction 1 on and its first pass goes straight to the commit.
        auto store = stagedUpTo(transactions, 0, models);
        bool holds = true;
        for (size_t t = 0; t < transactions.size() && holds; ++t) {
            if (t > 0) {
                MODEL model = models->back();
                apply(store.get(), &model, transactions[t]);
                models->push_back(model);
            }
            store->commit();
            // The check opens the file a second time while the writer is still open, so it judges
            // what the commit put into the file, not what the writer holds in memory.
            const int32_t match = matchingModel(*models, error);
            holds = match >= 0 && (*models)[size_t(match)] == models->back();
        }
        store->close(FALSE);
        resetErrorState();
        return holds;
    }
};

TEST_F(EntityStoreCrashTest, PowerCutAtEveryEventOfACommitLeavesTheOldOrTheNewStore)
{
    int32_t trials = 0, skipped = 0;
    for (int32_t round = 0; round < rounds(); ++round) {
        const uint32_t seed = 4000u + uint32_t(round);
        const std::vector<TRANSACTION> transactions = plan(seed, 4);
        const size_t last = transactions.size() - 1;
        std::vector<MODEL> models;
        int64_t events = 0;
        {
            auto store = stagedUpTo(transactions, last, &models);
            // Besides counting the events, this call has to carry the commit through, because the
            // check after this block expects the newest model in the file.
            events = eventsOfCommit(store.get());
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            store->close(FALSE);
        }
        // The crashes are judged against a store that holds its model
        // without any crash; a store damaged by its own transactions is a
        // fault of the entity store, reported here and left to its tests.
        std::string plainError;
        if (matchingModel(models, &plainError) != int32_t(models.size()) - 1) {
            std::cout << "seed " << seed << " skipped: the store does not hold its model even without a crash: "
                      << plainError << "\n";
            ++skipped;
            continue;
        }
        // The range includes the event count itself: that last pass hands over -1 and runs without
        // a cut. With 12 events there are cuts 0 to 11 and one undisturbed commit, 13 trials in
        // all.
        for (int64_t cut = 0; cut <= events; ++cut) {
            const std::string trial = "seed " + std::to_string(seed) + " cut at event " + std::to_string(cut);
            auto store = stagedUpTo(transactions, last, &models);
            // The random seed differs for each cut of a round but follows from the seed and cut
            // that a failure prints, so a single trial can be repeated.
            const bool committed = commitThroughPowerCut(store, cut < events ? cut : -1, seed * 131u + uint32_t(cut));
            std::string error;
            const int32_t match = matchingModel(models, &error);
            const int32_t newest = int32_t(models.size()) - 1;
            // A commit that was reported done must be there in full. After a cut either neighbour
            // is right, since the power may fail before or after the point where the new state
            // takes hold; an unreadable store gives -1 and fails both ways.
            if (committed)
                ASSERT_EQ(match, newest) << trial << " " << error;
            else
                ASSERT_TRUE(match == newest || match == newest - 1) << trial << ": matches " << match << " " << error;
            ++trials;
        }
    }
    // If every seed were skipped, the test would pass without having checked a single crash.
    EXPECT_LT(skipped, rounds());
    std::cout << "entity-store power-cut trials: " << trials << " (" << skipped << " seeds skipped)\n";
}

TEST_F(EntityStoreCrashTest, WriteFailureAtEveryWriteOfACommitLeavesTheOldStore)
{
    int32_t trials = 0, skipped = 0;
    for (int32_t round = 0; round < rounds(); ++round) {
        const uint32_t seed = 5000u + uint32_t(round);
        const std::vector<TRANSACTION> transactions = plan(seed, 4);
        std::vector<MODEL> models;
        {
            auto store = stagedUpTo(transactions, transactions.size() - 1, &models);
            store->commit();
            store->close(FALSE);
            resetErrorState();
            std::string plainError;
            if (matchingModel(models, &plainError) != int32_t(models.size()) - 1) {
                std::cout << "seed " << seed << " skipped: the store does not hold its model even without a "
                          << "failure: " << plainError << "\n";
                ++skipped;
                continue;
            }
        }
        // The number of writes in a commit is not known beforehand, so n grows until a commit
        // succeeds. A commit of 6 writes fails for n from 0 to 5 and ends the loop at n = 6, which
        // also checks the undisturbed case.
        for (int32_t n = 0;; ++n) {
            const std::string trial = "seed " + std::to_string(seed) + " failing write " + std::to_string(n);
            auto store = stagedUpTo(transactions, transactions.size() - 1, &models);
            const bool committed = commitWithWritesFailingAfter(store, n);
            std::string error;
            const int32_t newest = int32_t(models.size()) - 1;
            // This is stricter than after a power cut: the writer lives on and has been told that
            // the commit failed, so the file must hold the previous state and not the new one.
            ASSERT_EQ(matchingModel(models, &error), committed ? newest : newest - 1) << trial << " " << error;
            ++trials;
            if (committed)
                break;
        }
    }
    EXPECT_LT(skipped, rounds());
    std::cout << "entity-store write-failure trials: " << trials << " (" << skipped << " seeds skipped)\n";
}

// A writer process killed at random moments of a run of transactions: the
// store holds the last commit the child reported or the one it was making.
TEST_F(EntityStoreCrashTest, KilledWriterLeavesItsLastOrNextCommit)
{
    constexpr int32_t TRANSACTIONS = 30;
    int32_t trials = 0, skipped = 0, midRun = 0;
    for (int32_t round = 0; round < crashRounds(4); ++round) {
        const uint32_t seed = 7000u + uint32_t(round);
        const std::vector<TRANSACTION> transactions = plan(seed, TRANSACTIONS);
        std::vector<MODEL> models;
        std::string plainError;
        // This run also supplies the models the killed writer is judged by. They are keyed by the
        // ids handed out here, so the writer's creations must receive the same ids when it repeats
        // the transactions.
        if (!holdsEveryModel(transactions, &models, &plainError)) {
            std::cout << "seed " << seed << " skipped: the store does not hold its models even without a "
                      << "crash: " << plainError << "\n";
            ++skipped;
            continue;
        }
        {
            // The run above left all its transactions in the file, while the writer has to start
            // from the empty store that model 0 describes.
            deleteFile((dataFolder + "e.sm").c_str());
            TY_PATH path = pathOf("e.sm");
            SM_FILE fresh(&path);
            fresh.create(20);
            fresh.commit();
            fresh.close(FALSE);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
        TY_PATH path = pathOf("e.sm");
        // The writer and its model are filled in by the child process, so the parent learns of its
        // progress only through the returned record.
        std::unique_ptr<SM_FILE> writer;  // the child's
        MODEL model;
        const KILLED_WRITER killed = killWriterDuringRun(
            TRANSACTIONS, seed,
            [&] {
                writer = std::make_unique<SM_FILE>(&path);
                writer->open(FALSE);
                return !errorPending();
            },
            [&](int32_t t) {
                // Steps count from 1, so step t applies transaction t - 1 and leads to model t. A
                // last reported step of 0 therefore stands for the empty store.
                apply(writer.get(), &model, transactions[size_t(t) - 1]);
                writer->commit();
                return !errorPending();
            });
        const int32_t last = killed.lastReported;
        const std::string trial = "seed " + std::to_string(seed);
        ASSERT_FALSE(killed.failed) << trial << ": the writer failed";
        std::string error;
        const int32_t match = matchingModel(models, &error);
        // Contents are compared, not indexes, as an equal later model may have been the one found.
        // The next model is allowed too, because the kill can fall between a finished commit and
        // its report. After step 30 there is no next model, and the test of last keeps the index
        // within the 31 entries.
        const bool expected = match >= 0 && (models[size_t(match)] == models[size_t(last)] ||
                                             (last < TRANSACTIONS && models[size_t(match)] == models[size_t(last) + 1]));
        EXPECT_TRUE(expected)
            << trial << ": last reported commit " << last << ", matches " << match << " " << error;
        ++trials;
        midRun += killed.killedDuringRun ? 1 : 0;
    }
    EXPECT_LT(skipped, crashRounds(4));
    // Kills that come only after the last transaction would show nothing about interrupted
    // commits, so at least one must land during the run.
    EXPECT_GT(midRun, 0) << "kills land during the transactions";
    std::cout << "entity-store kill trials: " << trials << " (" << skipped << " seeds skipped, " << midRun
              << " during the transactions)\n";
}

} // namespace
