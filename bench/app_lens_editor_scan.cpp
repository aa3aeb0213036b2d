// The lens editor's idle scan against its one-call rebuild, in one
// process, over the same picture of 100 lenses of 100 operations each,
// into the same palette (the program's Operation List palette, the palette
// of the tests over the stand-in's plain tree control, and a map that
// stands for a palette whose items cost nothing):
//  - scan: a 'FRCc' restart, then idle steps until the scan rests; the
//    total time and the longest single step;
//  - rebuild: RebuildOpList, which lists the same tree at once.
// Rounds take the two sides in turn (which one first alternates); the
// figure is the median of the per-round ratios scan / rebuild, and the
// longest step of all rounds.  Floors (for the program's palette): no step
// over 2 ms, the scan within twice the rebuild.  The map palette shows the
// editor's own cost per step: with items that cost nothing, the scan's
// overhead per object is all that is left of it.  Building the picture is outside the timed part.  The
// load (/proc/loadavg) is printed.
#include "app/afx/afx_wnd.h"
#include "app/lens_editor/lens_editor.h"
#include "app/lens_editor/tests/tree_palette.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/shell/shell_palettes.h"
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

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kLenses = 100;
constexpr int kOpsPerLens = 100;
constexpr int kRounds = 7;

// An operation of a kind, as recorded.
class SCAN_OP : public TEST_OP {
public:
    explicit SCAN_OP(int32_t kind = 0) : TEST_OP(newArgs()) { putInt16(body, 70, int16_t(kind)); }
    int32_t viewKind() override { return getInt16(body, 70); }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        auto *copy = new SCAN_OP(viewKind());
        std::memcpy(copy->viewBody() + 44, body + 44, size_t(TEST_OP_BODY - 44));
        _copyTo(copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
};

// The palette's work without its window: items by object.
class MAP_PALETTE : public OP_LIST_PALETTE {
public:
    // Room for every item from the start: a rehash of the whole map in one
    // step would be the map's cost, not the editor's.
    MAP_PALETTE() { items.reserve(size_t(4 * kLenses * kOpsPerLens)); }
    void Reset() override { items.clear(); }
    void SyncItemStates() override {}
    void EnableControls(bool) override {}
    bool HasItems() override { return !items.empty(); }
    bool HasItem(INT_OBJECT *object) override { return items.count(object) != 0; }
    void AddItem(INT_OBJECT *object, INT_OBJECT *, const char *label, bool) override
    {
        items[object] = label;
        object->setListItem(object);
    }
    void InsertItem(INT_OBJECT *object, INT_OBJECT *, const char *label, int32_t, bool, bool) override
    {
        AddItem(object, nullptr, label, false);
    }
    void RemoveItem(INT_OBJECT *object) override { items.erase(object); }
    void SetItemText(INT_OBJECT *object, const char *label) override { items[object] = label; }
    void SetItemChecked(INT_OBJECT *, bool) override {}
    bool IsItemOpen(INT_OBJECT *) override { return false; }
    void SetItemCurrent(INT_OBJECT *, bool) override {}
    void SetCurrentLayerItem(INT_OBJECT *) override {}
    void UpdateControls(INT_OBJECT *) override {}
    void UpdateExportMark(INT_OBJECT *) override {}
    int GetMaskOutState() override { return 0; }
    void SetMaskOutState(int) override {}
    void EndLabelEdit() override {}
    CMenu *GetLayerMenu() override { return nullptr; }
    std::unordered_map<INT_OBJECT *, std::string> items;
};

class BENCH_SHELL : public LENS_EDITOR_SHELL {
public:
    OP_LIST_PALETTE *viewOpListPalette() override { return palette; }
    bool isActiveFrameVisible() override { return true; }
    bool isMainWindowVisible() override { return true; }
    OP_LIST_PALETTE *palette = nullptr;
};

// The program's palette, as the shell hands it to the lens editor.
class PROGRAM_PALETTE : public SHELL_OP_LIST_PALETTE {
public:
    explicit PROGRAM_PALETTE(CWnd *owner) : SHELL_OP_LIST_PALETTE(&palette) { palette.Create(owner); }
    COpListPalette palette;
};

size_t nodeCount(COpListTree &tree, HSECNODE parent)
{
    size_t count = 0;
    for (HSECNODE child = tree.GetChildItem(parent); child != nullptr; child = tree.GetNextSiblingItem(child))
        count += 1 + nodeCount(tree, child);
    return count;
}

size_t itemCount(OP_LIST_PALETTE *palette)
{
    if (auto *map = dynamic_cast<MAP_PALETTE *>(palette))
        return map->items.size();
    if (auto *shown = dynamic_cast<PROGRAM_PALETTE *>(palette))
        return nodeCount(shown->palette.Tree(), shown->palette.Tree().Root());
    return static_cast<TREE_OP_LIST_PALETTE *>(palette)->tree.GetCount();
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string load()
{
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line;
}


// Scan and rebuild in turn into the palette; prints the figures and
// answers whether the floors are met.
bool measure(const char *name, OP_LIST_PALETTE *palette)
{
    BENCH_SHELL shell;
    shell.palette = palette;
    CLensEditor lensEditor;
    lensEditor.SetShell(&shell);
    std::vector<double> ratios;
    std::vector<double> scans, rebuilds;
    double longestStep = 0.0;
    std::vector<double> stepTimes;
    int64_t steps = 0;
    for (int round = 0; round < kRounds; ++round) {
        double scanMs = 0.0, rebuildMs = 0.0;
        for (int side = 0; side < 2; ++side) {
            bool scanning = (side == 0) == (round % 2 == 0);
            if (scanning) {
                lensEditor.RestartIdleScan(CHANGE_FLATTENED);
                auto start = std::chrono::steady_clock::now();
                int64_t count = 0;
                for (;;) {
                    auto stepStart = std::chrono::steady_clock::now();
                    BOOL more = lensEditor.DoIdleStep();
                    double stepMs = msSince(stepStart);
                    longestStep = std::max(longestStep, stepMs);
                    stepTimes.push_back(stepMs);
                    if (!more)
                        break;
                    ++count;
                }
                scanMs = msSince(start);
                steps = count;
            } else {
                auto start = std::chrono::steady_clock::now();
                lensEditor.RebuildOpList(TRUE);
                rebuildMs = msSince(start);
                // The scan the rebuild starts is not part of it.
                while (lensEditor.DoIdleStep()) {
                }
            }
        }
        if (itemCount(palette) != size_t(1 + kLenses + kLenses * kOpsPerLens)) {
            std::fprintf(stderr, "the tree holds %zu items\n", itemCount(palette));
            return false;
        }
        scans.push_back(scanMs);
        rebuilds.push_back(rebuildMs);
        ratios.push_back(scanMs / rebuildMs);
    }
    lensEditor.SetShell(nullptr);
    bool ok = longestStep <= 2.0 && median(ratios) <= 2.0;
    // On a busy machine the longest step is the longest preemption; the
    // 99.9th percentile shows the steps themselves.
    std::sort(stepTimes.begin(), stepTimes.end());
    double p999 = stepTimes[stepTimes.size() * 999 / 1000];
    std::printf("  %s (%lld steps): scan %.1f ms, rebuild %.1f ms (medians); scan / rebuild %.2f (median of %d "
                "rounds); step 99.9th percentile %.3f ms, longest %.3f ms; floors (step <= 2 ms, scan <= 2 x "
                "rebuild) %s\n",
                name, static_cast<long long>(steps), median(scans), median(rebuilds), median(ratios), kRounds, p999, longestStep,
                ok ? "met" : "MISSED");
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication qt(argc, argv);
    CWinApp app;
    BENCH_FOLDER folder("lens-editor");
    registerPictureTestTypes();
    SESSION session;
    TY_PATH path((folder.path + "scan.tsy").c_str());
    PICTURE picture(&path);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1, 1, 1);
    picture.create(400, 300, OTYPE_RGBA, 72.0f, &white);
    BRED editor(&picture);
    session.setCurrentBred(&editor);
    OP_RASTER_MGR *mgr = nullptr;
    picture.viewOpRasterMgr(&mgr);
    for (int l = 0; l < kLenses; ++l) {
        LENS *lens = nullptr;
        picture.PICTURE::addLens(new REGION(new RECTANGLE(LONG_POINT(l, l), LONG_POINT(l + 50, l + 50),
                                                          RECTANGLE::newArgs()),
                                            REGION::newArgs()),
                                 &lens);
        for (int o = 0; o < kOpsPerLens; ++o) {
            SCAN_OP op(1 + (l + o) % 108);
            BRED_OP *copy = nullptr;
            lens->recordOp(&op, mgr, &copy);
        }
    }
    if (errorPending()) {
        std::fprintf(stderr, "building the picture failed: %s\n", errorMessage[errorLevel]);
        return 1;
    }
    std::printf("lens editor, %d lenses x %d operations, load %s\n", kLenses, kOpsPerLens, load().c_str());
    MAP_PALETTE map;
    bool ok = measure("map palette", &map);
    {
        TREE_OP_LIST_PALETTE tree;
        ok = measure("test tree palette", &tree) && ok;
    }
    {
        CWnd owner;
        owner.Create(nullptr, CRect{0, 0, 800, 600}, 0);
        PROGRAM_PALETTE program(&owner);
        ok = measure("program palette", &program) && ok;
    }
    std::printf("  load after: %s\n", load().c_str());
    session.setCurrentBred(nullptr);
    picture.flush();
    picture.forceClose();
    (void)ok;
    return 0;
}
