// One idle sync of the Operation List palette against the idle slice: a
// picture of 50 lenses of 100 operations each (5,000 operations) fully
// listed in the real palette (its tree control, hidden), then the lens
// editor's scan restarted ('SELc') and run to rest, as the idle loop does
// after a selection change.  Every object is looked up in the palette on
// the way; the palette finds it by its map.  In the same process, over the
// same picture and palette, the same sync runs with the lookup replaced by
// a walk over every item of the tree (how a palette without the map would
// find it).  Rounds take the two sides in turn (which one first
// alternates); the figures are the medians of the rounds and the median of
// the per-round ratios walk / map; building and the first listing are not
// timed.  Floors: no idle step of the map sync over the 10 ms idle slice,
// and the whole sync (every step together) within one slice.  The load
// (/proc/loadavg) is printed: on a loaded machine the whole sync grows with
// the preemptions it suffers.
#include "app/afx/afx_wnd.h"
#include "app/lens_editor/lens_editor.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/shell/shell_palettes.h"
#include "bench/bench_measure.h"
#include "bench/bench_user_folders.h"
#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/byte_fields.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"

#include <QApplication>

#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kLenses = 50;
constexpr int kOpsPerLens = 100;
constexpr int kRounds = 7;
constexpr double kSliceMs = 10.0;

class SYNC_OP : public TEST_OP {
public:
    explicit SYNC_OP(int32_t kind = 0) : TEST_OP(newArgs()) { putInt16(body, 70, int16_t(kind)); }
    int32_t viewKind() override { return getInt16(body, 70); }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        auto *copy = new SYNC_OP(viewKind());
        std::memcpy(copy->viewBody() + 44, body + 44, size_t(TEST_OP_BODY - 44));
        _copyTo(copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
};

// The same palette, finding an object's item by walking the whole tree.
class WALK_PALETTE : public SHELL_OP_LIST_PALETTE {
public:
    explicit WALK_PALETTE(COpListPalette *palette) : SHELL_OP_LIST_PALETTE(palette), m_palette(palette) {}
    bool HasItem(INT_OBJECT *object) override
    {
        return Walk(m_palette->Tree().GetChildItem(SECTreeCtrl::Root()), object);
    }

private:
    bool Walk(HSECNODE first, INT_OBJECT *object)
    {
        COpListTree &tree = m_palette->Tree();
        for (HSECNODE node = first; node != nullptr; node = tree.GetNextSiblingItem(node))
            if (tree.GetItemData(node) == LPARAM(object) || Walk(tree.GetChildItem(node), object))
                return true;
        return false;
    }

    COpListPalette *m_palette;
};

class BENCH_SHELL : public LENS_EDITOR_SHELL {
public:
    OP_LIST_PALETTE *viewOpListPalette() override { return palette; }
    bool isActiveFrameVisible() override { return true; }
    bool isMainWindowVisible() override { return true; }
    OP_LIST_PALETTE *palette = nullptr;
};

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct SYNC {
    double totalMs = 0.0;
    double longestStepMs = 0.0;
    int64_t steps = 0;
};

// Lists the picture fully, then times one sync after a selection change.
SYNC syncOnce(CLensEditor &editor)
{
    editor.RestartIdleScan(CHANGE_FLATTENED);
    while (editor.DoIdleStep()) {
    }
    SYNC sync;
    editor.RestartIdleScan(CHANGE_SELECTION);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto stepStart = std::chrono::steady_clock::now();
        const BOOL more = editor.DoIdleStep();
        sync.longestStepMs = std::max(sync.longestStepMs, msSince(stepStart));
        if (!more)
            break;
        ++sync.steps;
    }
    sync.totalMs = msSince(start);
    return sync;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication qt(argc, argv);
    CWinApp app;
    BENCH_FOLDER folder("op-list-sync");
    registerPictureTestTypes();
    SESSION session;
    TY_PATH path((folder.path + "sync.tsy").c_str());
    PICTURE picture(&path);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1, 1, 1);
    picture.create(400, 300, OTYPE_RGBA, 72.0f, &white);
    BRED bred(&picture);
    session.setCurrentBred(&bred);
    OP_RASTER_MGR *mgr = nullptr;
    picture.viewOpRasterMgr(&mgr);
    for (int l = 0; l < kLenses; ++l) {
        LENS *lens = nullptr;
        picture.PICTURE::addLens(new REGION(new RECTANGLE(LONG_POINT(l, l), LONG_POINT(l + 50, l + 50),
                                                          RECTANGLE::newArgs()),
                                            REGION::newArgs()),
                                 &lens);
        for (int o = 0; o < kOpsPerLens; ++o) {
            SYNC_OP op(1 + (l + o) % 108);
            BRED_OP *copy = nullptr;
            lens->recordOp(&op, mgr, &copy);
        }
    }
    failIfPending("building the picture");

    CWnd owner;
    owner.Create(nullptr, CRect{0, 0, 800, 600}, 0);
    {
        COpListPalette palette;
        palette.Create(&owner);
        SHELL_OP_LIST_PALETTE byMap(&palette);
        WALK_PALETTE byWalk(&palette);
        BENCH_SHELL shell;
        CLensEditor editor;
        editor.SetShell(&shell);

        std::printf("Operation List idle sync, %d lenses x %d operations, load %s\n", kLenses, kOpsPerLens,
                    load().c_str());
        std::vector<double> mapMs, walkMs, ratios, mapSteps;
        int64_t steps = 0;
        for (int round = 0; round < kRounds; ++round) {
            double map = 0.0, walk = 0.0;
            for (int side = 0; side < 2; ++side) {
                const bool mapSide = (side == 0) == (round % 2 == 0);
                shell.palette = mapSide ? static_cast<OP_LIST_PALETTE *>(&byMap) : &byWalk;
                const SYNC sync = syncOnce(editor);
                (mapSide ? map : walk) = sync.totalMs;
                if (mapSide) {
                    mapSteps.push_back(sync.longestStepMs);
                    steps = sync.steps;
                }
            }
            mapMs.push_back(map);
            walkMs.push_back(walk);
            ratios.push_back(walk / map);
        }
        editor.SetShell(nullptr);
        const double mapMedian = median(mapMs);
        const double longest = median(mapSteps);
        std::printf("  map: one sync %.2f ms over %lld idle steps = %.0f %% of a %.0f ms idle slice (floor: within one "
                    "slice) %s; longest step %.3f ms (floor: within the slice) %s\n",
                    mapMedian, static_cast<long long>(steps), 100.0 * mapMedian / kSliceMs, kSliceMs, mapMedian <= kSliceMs ? "met" : "MISSED",
                    longest, longest <= kSliceMs ? "met" : "MISSED");
        std::printf("  walk: one sync %.2f ms; walk / map %.1f (median of %d rounds)\n", median(walkMs),
                    median(ratios), kRounds);
        palette.EmptyTree();
    }
    std::printf("  load after: %s\n", load().c_str());
    owner.DestroyWindow();
    session.setCurrentBred(nullptr);
    picture.flush();
    picture.forceClose();
    return 0;
}
