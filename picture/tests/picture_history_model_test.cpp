// Random sequences of editing operations, cancelled tools, undo, redo and
// saves on a picture, checked after every operation against a plain model:
// the list of states its steps show (pixels of the work and mask stores,
// the values of its objects) and the step being shown.  Every soft commit
// opens a step, empty or not; undo and redo move between steps; a save
// keeps only the state shown.  The seed of a failing run is printed;
// LW_PICTURE_HISTORY_SEED replays it.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <sstream>

#include "foundation/tests/model_test_support.h"
#include "picture/tests/history_picture.h"

namespace {

class PictureHistoryModel : public HistoryPictureTest {
protected:
    // A state as the model keeps it: whole pages are cheap at this size.
    struct STATE {
        std::map<int32_t, unsigned char> work, mask; // (page * 4096 + byte) -> value
        std::vector<int32_t> values;
        bool operator==(const STATE &o) const { return work == o.work && mask == o.mask && values == o.values; }
    };
    struct MODEL {
        std::vector<STATE> steps{STATE()};
        size_t shown = 0;
    };

    bool run(uint64_t seed, int32_t count);
    bool check(const MODEL &model, const char *after);
    void note(const std::string &op)
    {
        recent.push_back(op);
        if (recent.size() > 12)
            recent.pop_front();
    }

    std::mt19937_64 random;
    std::deque<std::string> recent;
    std::string failure;
};

// The picture's state read back in the model's form.
bool PictureHistoryModel::check(const MODEL &model, const char *after)
{
    if (errorPending()) {
        failure = std::string("error after ") + after + ": " + errorMessage[errorLevel];
        return false;
    }
    const STATE &want = model.steps[model.shown];
    auto same = [](FAILING_RASTER *store, const std::map<int32_t, unsigned char> &bytes) {
        for (int32_t n = 0; n < 4; ++n) {
            PAGE *page = nullptr;
            store->viewPage(n, &page);
            if (page == nullptr)
                return false;
            bool ok = true;
            for (int32_t i = 0; i < 4096 && ok; ++i) {
                auto at = bytes.find(n * 4096 + i);
                ok = page->data[i] == (at == bytes.end() ? 0 : at->second);
            }
            store->freePage(page);
            if (!ok)
                return false;
        }
        return true;
    };
    if (!same(work, want.work)) {
        failure = std::string("work store differs after ") + after;
        return false;
    }
    if (!same(mask, want.mask)) {
        failure = std::string("mask store differs after ") + after;
        return false;
    }
    if (values() != want.values) {
        failure = std::string("objects differ after ") + after;
        return false;
    }
    return true;
}

bool PictureHistoryModel::run(uint64_t seed, int32_t count)
{
    random.seed(seed);
    recent.clear();
    dropPicture();
    makePicture();
    if (errorPending())
        return false;
    MODEL model;
    const int32_t kept = undoLevels;
    // A soft commit opens a step over the state shown; redo is gone.
    auto openStep = [&] {
        picture->softCommit();
        model.steps.resize(model.shown + 1);
        model.steps.push_back(model.steps[model.shown]);
        if (int32_t(model.steps.size()) > kept + 1)
            model.steps.erase(model.steps.begin());
        model.shown = model.steps.size() - 1;
    };
    auto edits = [&](STATE &state) {
        const int n = 1 + int(random() % 3);
        for (int i = 0; i < n; ++i) {
            const int32_t page = int32_t(random() % 4), at = int32_t(random() % 4096);
            const unsigned char value = (unsigned char)(1 + random() % 255);
            FAILING_RASTER *store = random() % 2 ? work : mask;
            paint(*store, page, at, value);
            (store == work ? state.work : state.mask)[page * 4096 + at] = value;
        }
        if (random() % 3 == 0) {
            const int32_t value = int32_t(random() % 1000);
            if (!state.values.empty() && random() % 2) {
                changeLastValue(value);
                state.values.back() = value;
            } else {
                addValue(value);
                state.values.push_back(value);
            }
        }
    };
    enum OP { EDIT, CANCEL, UNDO, REDO, SAVE };
    struct PICK {
        OP op;
        int weight;
    };
    const PICK picks[] = {{EDIT, 6}, {CANCEL, 2}, {UNDO, 5}, {REDO, 3}, {SAVE, 1}};
    const int total = modelTotalWeight(picks);
    for (int32_t i = 0; i < count; ++i) {
        const OP op = modelPick(picks, int(random() % uint64_t(total)))->op;
        switch (op) {
        case EDIT:
            note("edit");
            openStep();
            edits(model.steps[model.shown]);
            break;
        case CANCEL: {
            // The step the tool opened goes with its edits; redo was
            // ended by its opening.
            note("cancelled tool");
            picture->softCommit();
            STATE scratch = model.steps[model.shown];
            edits(scratch);
            picture->softRollback();
            model.steps.resize(model.shown + 1);
            break;
        }
        // A step that one container cannot take is taken by none: the
        // picture says whether it moved, and never beyond the model's ends.
        case UNDO: {
            note("undo");
            Boolean moved = FALSE;
            picture->undo(&moved);
            if (moved && model.shown == 0) {
                failure = "undo moved past the first step";
                return false;
            }
            if (moved)
                --model.shown;
            break;
        }
        case REDO: {
            note("redo");
            Boolean moved = FALSE;
            picture->redo(&moved);
            if (moved && model.shown + 1 >= model.steps.size()) {
                failure = "redo moved past the last step";
                return false;
            }
            if (moved)
                ++model.shown;
            break;
        }
        case SAVE:
            note("save");
            picture->save(FALSE);
            model.steps = {model.steps[model.shown]};
            model.shown = 0;
            break;
        }
        if (!check(model, recent.back().c_str()))
            return false;
    }
    return true;
}

TEST_F(PictureHistoryModel, RandomEditsUndoRedoAndSavesMatchTheModel)
{
    runModelSeeds(
        "LW_PICTURE_HISTORY", 12, 80, [this](uint64_t seed, int32_t steps) { return run(seed, steps); }, failure,
        recent, [] {});
}

} // namespace
