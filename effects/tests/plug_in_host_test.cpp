// The plug-in host against the test plug-in modules built beside the tests:
// discovery and the menu, the callbacks and movable memory, and filter runs
// over memory stores.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/plug_in_callbacks.h"
#include "effects/plug_in_effect_manager.h"
#include "effects/plug_in_export_manager.h"
#include "effects/plug_in_manager.h"
#include "effects/tests/plug_ins/test_plug_in_script.h"
#include "editor/session.h"
#include "effects/tests/point_fixtures.h"
#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "kernels/otype.h"
#include "platform/menu.h"
#include "platform/message_host.h"
#include "platform/plug_in_module.h"
#include "platform/tests/temp_dir.h"
#include "pixels/color.h"

namespace {

// The build passes this root without a closing slash. The folders below add one at both ends,
// because module paths are made by appending a bare file name to them.
const std::string PLUG_IN_ROOT = LW_TEST_PLUG_IN_ROOT;
const std::string FILTERS = PLUG_IN_ROOT + "/filters/";
const std::string MENU_FOLDER = PLUG_IN_ROOT + "/menu/";

// A copy of what the discovery tests compare, so that it doesn't depend on how long the manager
// keeps its own info records. The module is held as a bare file name, which keeps the expected
// values free of the build's folder.
struct LISTED {
    std::string name;
    std::string module;
    // The entry's place in its own module, counted from 1: the filters module gives 1, 2 and 3,
    // and the next module starts again at 1.
    int16_t index;
};

// Walks the manager's list from first to last. Asking for the first entry also rebuilds a stale
// list, so a call made after a change of folder or kind returns the new entries without any
// further step.
std::vector<LISTED> listed(PLUG_IN_MANAGER &manager)
{
    std::vector<LISTED> out;
    PLUG_IN_INFO *info = nullptr;
    Boolean found = FALSE;
    for (manager.viewFirstInfo(&info, &found); found; manager.viewNextInfo(&info, &found)) {
        // Keeps what follows the last slash, so "/a/b.so" gives "b.so". With no slash, rfind gives
        // npos, adding 1 wraps to 0 and the whole string is kept.
        const std::string path = info->modulePath;
        out.push_back({info->name, path.substr(path.rfind('/') + 1), info->index});
    }
    return out;
}

// A menu bar with an Effects menu whose first item is some other command
// and, when asked for, a Plug-ins popup holding a stale item.
MENU menuBar(bool withPlugIns)
{
    // Items own their popups through unique_ptr and can't be copied, so the bar is built from the
    // inside out and each finished item is moved into its list.
    MENU bar;
    MENU_ITEM effects;
    effects.text = "Effec&ts";
    effects.popup = std::make_unique<MENU>();
    MENU_ITEM first;
    first.text = "Last Effect";
    first.id = 100;
    // Greyed on purpose: a test can then see that building the menu enabled it.
    first.enabled = false;
    effects.popup->items.push_back(std::move(first));
    if (withPlugIns) {
        MENU_ITEM plugIns;
        plugIns.text = "Plug-&ins";
        plugIns.popup = std::make_unique<MENU>();
        MENU_ITEM stale;
        stale.text = "Gone";
        // Lies outside the ids 56001 to 56003 that the menu folder's three entries receive, so
        // this leftover can't be mistaken for one of them.
        stale.id = 56009;
        plugIns.popup->items.push_back(std::move(stale));
        effects.popup->items.push_back(std::move(plugIns));
    }
    bar.items.push_back(std::move(effects));
    return bar;
}

}  // namespace

// Compares both kinds over the same folder. A manager lists filters unless told otherwise, so the
// first one sets only a folder, while the second must be given the export kind.
TEST(PlugInDiscovery, ListsTheDescriptorEntriesOfItsKindInFolderAndEntryOrder)
{
    resetErrorState();
    PLUG_IN_MANAGER filters;
    filters.setPlugInFolder(FILTERS);
    // The export module's filter entry follows export entries: not listed.
    // Files without a valid descriptor, and the text file, are skipped.
    const std::vector<LISTED> expected = {{"Invert", "lw_test_filters.so", 1},
                                          {"Pass Through", "lw_test_filters.so", 2},
                                          {"Scripted", "lw_test_filters.so", 3},
                                          {"No Entry Point", "lw_test_no_entry_point.so", 1}};
    const std::vector<LISTED> got = listed(filters);
    // Stops the test on a wrong count, because the loop below indexes the expected list by the
    // size of the list found.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, expected[i].name) << i;
        EXPECT_EQ(got[i].module, expected[i].module) << i;
        EXPECT_EQ(got[i].index, expected[i].index) << i;
    }
    EXPECT_FALSE(errorPending());

    PLUG_IN_MANAGER exports;
    exports.setPlugInType(LW_PLUG_IN_KIND_EXPORT);
    exports.setPlugInFolder(FILTERS);
    const std::vector<LISTED> exported = listed(exports);
    ASSERT_EQ(exported.size(), 2u);
    EXPECT_EQ(exported[0].name, "Export Old");
    EXPECT_EQ(exported[1].name, "Export New");
    PLUG_IN_INFO *info = nullptr;
    Boolean found = FALSE;
    exports.viewFirstInfo(&info, &found);
    // The version decides which calls an export plug-in gets: "Export Old", at version 2, is never
    // sent the prepare call that "Export New" receives in the export tests below.
    EXPECT_EQ(info->viewVersionWord(), 2);
    EXPECT_EQ(info->type, LW_PLUG_IN_KIND_EXPORT);
}

// An empty name, a missing folder, relative paths and a plain file are all treated as a folder
// with nothing in it. None of them raises an error, so a wrong setting leaves the program usable.
TEST(PlugInDiscovery, FoldersThatOfferNothing)
{
    resetErrorState();
    for (const std::string &folder : {std::string(""), PLUG_IN_ROOT + "/missing/", std::string("filters/"),
                                     std::string("./"), PLUG_IN_ROOT + "/filters/notes.txt"}) {
        PLUG_IN_MANAGER manager;
        manager.setPlugInFolder(folder);
        EXPECT_TRUE(listed(manager).empty()) << folder;
        EXPECT_FALSE(errorPending()) << folder;
    }
}

// Setting a folder or a kind only marks the list as stale, and the next listing does the work and
// clears the mark. The flag is therefore checked before each listing as well as after the first
// one.
TEST(PlugInDiscovery, ChangingTheFolderOrKindRebuildsTheList)
{
    resetErrorState();
    PLUG_IN_MANAGER manager;
    manager.setPlugInFolder(MENU_FOLDER);
    EXPECT_TRUE(manager.isListStale());
    EXPECT_EQ(listed(manager).size(), 3u);
    EXPECT_FALSE(manager.isListStale());
    manager.setPlugInFolder(FILTERS);
    EXPECT_TRUE(manager.isListStale());
    EXPECT_EQ(listed(manager).front().name, "Invert");
    manager.setPlugInType(LW_PLUG_IN_KIND_EXPORT);
    EXPECT_TRUE(manager.isListStale());
    EXPECT_EQ(listed(manager).front().name, "Export Old");
}

// Covers the loader beneath the manager. A bare or relative name is refused even though the same
// file loads by its full path, so a module can't be picked up through the system's library search
// or the current folder.
TEST(PlugInDiscovery, ModulesOpenOnlyByFullPathWithAValidDescriptor)
{
    struct CASE {
        std::string path;
        bool loads;
    };
    const CASE cases[] = {
        {FILTERS + "lw_test_filters.so", true},      {FILTERS + "lw_test_no_descriptor.so", false},
        {FILTERS + "lw_test_bad_layout.so", false},  {FILTERS + "notes.txt", false},
        {"lw_test_filters.so", false},                {"filters/lw_test_filters.so", false},
        {FILTERS + "absent.so", false},
    };
    for (const CASE &c : cases) {
        PLUG_IN_MODULE module;
        EXPECT_EQ(module.load(c.path.c_str()), c.loads) << c.path;
        EXPECT_EQ(module.isLoaded(), c.loads) << c.path;
        // A refused load must leave a reason to show the user, whichever of the checks turned the
        // file away.
        if (!c.loads) {
            EXPECT_FALSE(module.viewLoadError().empty()) << c.path;
        }
    }
    PLUG_IN_MODULE menu;
    ASSERT_TRUE(menu.load((MENU_FOLDER + "lw_test_menu.so").c_str()));
    // The entry whose name fills its field without a terminator is left out.
    EXPECT_EQ(menu.viewEntries().size(), 3u);
}

// Ids follow the listing and not the sorted menu. Wave is listed first and takes 56001, Blur 56002
// and Sharpen 56003; sorting by name then puts Wave last without changing its id.
TEST(PlugInMenu, SortedByNameWithIdsInListingOrder)
{
    resetErrorState();
    PLUG_IN_MANAGER manager;
    manager.setPlugInFolder(MENU_FOLDER);
    // Starts with a stale item in the popup, so the count of three below also shows that building
    // replaces the old items instead of adding to them.
    MENU bar = menuBar(true);
    manager.buildPlugInMenu(&bar);
    MENU *effects = bar.findPopup("Effec&ts");
    MENU *plugIns = effects->findPopup("Plug-&ins");
    ASSERT_EQ(plugIns->items.size(), 3u);
    const std::pair<const char *, int32_t> expected[] = {{"Blur", 56002}, {"Sharpen", 56003}, {"Wave", 56001}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(plugIns->items[i].text, expected[i].first);
        EXPECT_EQ(plugIns->items[i].id, expected[i].second);
    }
    EXPECT_TRUE(effects->items.front().enabled);
}

// The first effect is greyed in three situations: the folder is missing, no folder is set, or the
// folder has plug-ins but the menu bar has no popup to put them in.
TEST(PlugInMenu, NoPlugInsEmptiesThePopupAndGreysTheFirstEffect)
{
    resetErrorState();
    struct CASE {
        std::string folder;
        bool withPlugIns;
    };
    for (const CASE &c : {CASE{PLUG_IN_ROOT + "/missing/", true}, CASE{"", true}, CASE{MENU_FOLDER, false}}) {
        PLUG_IN_MANAGER manager;
        manager.setPlugInFolder(c.folder);
        MENU bar = menuBar(c.withPlugIns);
        // Turned on first, since menuBar makes it greyed and the check below would otherwise pass
        // even if building the menu did nothing.
        bar.items.front().popup->items.front().enabled = true;
        manager.buildPlugInMenu(&bar);
        MENU *effects = bar.findPopup("Effec&ts");
        // The third case has no popup to look up, so its contents are checked only where one was
        // made.
        if (c.withPlugIns) {
            EXPECT_TRUE(effects->findPopup("Plug-&ins")->items.empty()) << c.folder;
        }
        EXPECT_FALSE(effects->items.front().enabled) << c.folder;
    }
    // A menu bar without an Effects menu is left alone.
    PLUG_IN_MANAGER manager;
    manager.setPlugInFolder(MENU_FOLDER);
    MENU bare;
    // An item without a popup, so building the menu must cope with a null popup while it searches
    // the bar.
    bare.items.emplace_back();
    bare.items.front().text = "File";
    manager.buildPlugInMenu(&bare);
    EXPECT_EQ(bare.items.size(), 1u);
    EXPECT_EQ(bare.items.front().popup, nullptr);
}

// Tells two failures apart. A name that no listed entry bears gives ERR_PLUG_IN_NO_MODULE, while
// an entry that is listed but can't be made ready to call gives ERR_PLUG_IN_FILE.
TEST(PlugInExecute, TheChosenEntryIsLoadedOrTheFailureReported)
{
    struct CASE {
        const char *name;
        int32_t code;
    };
    const CASE cases[] = {{"Pass Through", 0}, {"Invert", 0}, {"Unknown", ERR_PLUG_IN_NO_MODULE},
                          {"No Entry Point", ERR_PLUG_IN_FILE}};
    for (const CASE &c : cases) {
        // Errors stay pending until they are cleared, so each case begins with a reset and can't
        // be judged by the error of the one before.
        resetErrorState();
        PLUG_IN_MANAGER manager;
        manager.setPlugInFolder(FILTERS);
        manager.initForExecute(c.name);
        EXPECT_EQ(errorCode[errorLevel], c.code) << c.name;
        EXPECT_EQ(manager.isLoaded(), c.code == 0) << c.name;
        if (c.code == 0) {
            ASSERT_NE(manager.viewCurrentEntry(), nullptr);
            EXPECT_EQ(manager.viewCurrentEntry()->name, c.name);
            // The data word is the plug-in's own storage between calls, so a newly loaded plug-in
            // must find it at zero and not at a value left by another.
            EXPECT_EQ(*manager.viewDataWord(), 0);
        }
        // Nothing loaded is never called.
        resetErrorState();
        // Calling without a loaded plug-in reports ERR_PLUG_IN_FILE, even for "Unknown", whose
        // loading failed with a different code.
        if (c.code != 0) {
            int16_t result = 0;
            manager.callPlugIn(LW_FILTER_START, nullptr, manager.viewDataWord(), &result);
            EXPECT_EQ(errorCode[errorLevel], ERR_PLUG_IN_FILE) << c.name;
        }
        // Runs after failed loads as well as good ones: releasing must be harmless when nothing is
        // held.
        manager.releasePlugIn();
        EXPECT_FALSE(manager.isLoaded());
        EXPECT_EQ(manager.viewCurrentEntry(), nullptr);
        resetErrorState();
    }
}

// The memory error belongs to the latest handle call, successful or not, so it has to be read
// straight after the call in question. A size of 0 alone is ambiguous: a null handle and an empty
// one both give it, and only the error tells them apart.
TEST(PlugInMemory, HandlesAnswerWithTheMemoryErrors)
{
    EXPECT_EQ(getHandleSize(nullptr), 0);
    EXPECT_EQ(viewMemoryError(), LW_NIL_HANDLE);
    // Resizing a null handle gives LW_MEM_WZ, unlike asking its size or disposing of it, which
    // give LW_NIL_HANDLE.
    setHandleSize(nullptr, 10);
    EXPECT_EQ(viewMemoryError(), LW_MEM_WZ);
    disposeHandle(nullptr);
    EXPECT_EQ(viewMemoryError(), LW_NIL_HANDLE);
    EXPECT_EQ(newHandle(-1), nullptr);
    EXPECT_EQ(viewMemoryError(), LW_MEM_FULL);

    // Zero bytes is a valid request: the handle is real and must be disposed of like any other.
    LW_HANDLE empty = newHandle(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(viewMemoryError(), 0);
    EXPECT_EQ(getHandleSize(empty), 0);
    disposeHandle(empty);
    EXPECT_EQ(viewMemoryError(), 0);

    LW_HANDLE h = newHandle(4);
    ASSERT_NE(h, nullptr);
    // New memory arrives zeroed, and a plug-in may rely on that.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((*h)[i], 0) << i;
    std::memcpy(*h, "abcd", 4);
    // Growing may move the block, so the bytes are always reached again through *h and never
    // through a pointer kept from before. The four old bytes survive and the added 4092 are zero.
    setHandleSize(h, 4096);
    EXPECT_EQ(viewMemoryError(), 0);
    EXPECT_EQ(getHandleSize(h), 4096);
    EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);
    for (int i = 4; i < 4096; ++i)
        ASSERT_EQ((*h)[i], 0) << i;
    setHandleSize(h, 2);
    EXPECT_EQ(getHandleSize(h), 2);
    EXPECT_EQ(std::memcmp(*h, "ab", 2), 0);
    // A refused resize leaves the handle as it was, still two bytes long and still the caller's to
    // dispose of.
    setHandleSize(h, -5);
    EXPECT_EQ(viewMemoryError(), LW_MEM_FULL);
    EXPECT_EQ(getHandleSize(h), 2);
    disposeHandle(h);
}

// A plug-in reads a suite's version and count before it uses the procedures, so a change to either
// number here changes what existing plug-ins see.
TEST(PlugInMemory, SuitesCarryTheirVersionsAndCounts)
{
    // Zeroed first, so a field that its fill function forgets shows up as 0 in the comparison
    // below.
    LW_BUFFER_PROCS buffers{};
    LW_HANDLE_PROCS handles{};
    LW_RESOURCE_PROCS resources{};
    LW_PROPERTY_PROCS properties{};
    LW_IMAGE_SERVICES_PROCS images{};
    fillBufferProcs(&buffers);
    fillHandleProcs(&handles);
    fillResourceProcs(&resources);
    fillPropertyProcs(&properties);
    fillImageServicesProcs(&images);
    const int16_t got[][2] = {{buffers.version, buffers.count},     {handles.version, handles.count},
                              {resources.version, resources.count}, {properties.version, properties.count},
                              {images.version, images.count}};
    const int16_t expected[][2] = {{2, 5}, {1, 7}, {3, 4}, {1, 2}, {1, 2}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(got[i][0], expected[i][0]) << i;
        EXPECT_EQ(got[i][1], expected[i][1]) << i;
    }
    // A buffer is a handle: allocated, locked to its bytes, disposed.
    LW_BUFFER_ID id = nullptr;
    // Allocation returns an error code and hands the buffer back through its second argument.
    ASSERT_EQ(buffers.allocate(16, &id), 0);
    char *bytes = buffers.lock(id, 1);
    // Locking gives the address the handle points to, not a copy, so what is written through it
    // lands in the buffer itself.
    ASSERT_EQ(bytes, *id);
    bytes[15] = 7;
    buffers.unlock(id);
    buffers.dispose(id);
    // A failed allocation also clears the id, so the caller isn't left with the one disposed of
    // just above.
    EXPECT_EQ(buffers.allocate(-1, &id), LW_MEM_FULL);
    EXPECT_EQ(id, nullptr);
    LW_HANDLE h = handles.newHandle(3);
    EXPECT_EQ(handles.setSize(h, 8), 0);
    EXPECT_EQ(handles.setSize(nullptr, 8), LW_MEM_WZ);
    EXPECT_EQ(handles.getSize(h), 8);
    handles.dispose(h);
    // Resources are neither kept nor found.
    EXPECT_EQ(resources.addResource(0x54455354u, nullptr), 0);
    EXPECT_EQ(resources.countResources(0x54455354u), 0);
    EXPECT_EQ(resources.getResource(0x54455354u, 1), nullptr);
}

// The flag is used up by the call that reports it, so one request to stop is answered once and
// can't also end a later run.
TEST(PlugInCallbacks, AbortAnswersTrueOnceAfterTheFlag)
{
    EXPECT_EQ(plugInAbortProc(), 0);
    setPlugInAbortFlag(true);
    EXPECT_EQ(plugInAbortProc(), 1);
    EXPECT_EQ(plugInAbortProc(), 0);
}

// Known and unknown keys both return 0 and write neither result. They differ only in the message
// box, which appears for the unknown key.
TEST(PlugInCallbacks, PropertiesAnswerWithoutWritingAndFlagUnknownKeys)
{
    SCRIPTED_MESSAGE_HOST host;
    installMessageHost(&host);
    // A recognisable value, so that any write by the callback would show at the end.
    intptr_t simple = 1234;
    LW_HANDLE complex = nullptr;
    EXPECT_EQ(plugInPropertyProc(0x3842494Du, 0x7469746Cu /* titl */, 0, &simple, &complex), 0);
    EXPECT_EQ(plugInPropertyProc(0x3842494Du, 0x0055524Cu, 0, &simple, &complex), 0);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(plugInPropertyProc(0x3842494Du, 0x41424344u, 0, &simple, &complex), 0);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, "PLUG_IN_MANAGER::setPropertyProc, illegal key.");
    EXPECT_EQ(simple, 1234);
    EXPECT_EQ(complex, nullptr);
    // The host is a local object, so it is uninstalled before it goes out of scope.
    installMessageHost(nullptr);
}

// Each case converts in place: the components go in and come out of the same four fields, with the
// gamut flag beside them. The call returns 0 even for a space it refuses, so the message count is
// what shows the refusal.
TEST(PlugInCallbacks, ColourConversionsBetweenTheSpaces)
{
    SCRIPTED_MESSAGE_HOST host;
    installMessageHost(&host);
    struct CASE {
        int16_t from, to;
        int16_t in[4];
        int16_t out[4];
        uint8_t gamutValid;
        size_t messages;
    };
    // Red to grey weighs the channels by luminance: 0.299 times 255 is 76.2, stored as 76.
    const CASE cases[] = {
        // Red to grey: one component, the luminance.
        {LW_SPACE_RGB, LW_SPACE_GREY, {255, 0, 0, 0}, {76, 0, 0, 0}, 0, 0},
        // Grey to RGB: the level in all three.
        {LW_SPACE_GREY, LW_SPACE_RGB, {90, 0, 0, 0}, {90, 90, 90, 0}, 0, 0},
        // The same space, or the chosen one (-1), changes nothing.
        {LW_SPACE_RGB, LW_SPACE_RGB, {1, 2, 3, 4}, {1, 2, 3, 4}, 0, 0},
        {LW_SPACE_HSB, LW_SPACE_CHOSEN, {1, 2, 3, 4}, {1, 2, 3, 4}, 0, 0},
        // White into CMYK: no ink, and the gamut flag set.
        {LW_SPACE_RGB, LW_SPACE_CMYK, {255, 255, 255, 0}, {0, 0, 0, 0}, 1, 0},
        // A space of no model is refused with the box, unchanged.
        {LW_SPACE_RGB, 7, {9, 9, 9, 9}, {9, 9, 9, 9}, 0, 1},
    };
    for (const CASE &c : cases) {
        // The host gathers messages across calls, so the list is emptied to count those of this
        // case alone.
        host.shown.clear();
        LW_COLOR_SERVICES_INFO info{};
        info.selector = LW_COLOR_CONVERT;
        info.sourceSpace = c.from;
        info.resultSpace = c.to;
        std::memcpy(info.components, c.in, sizeof info.components);
        EXPECT_EQ(plugInColorServices(&info), 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(info.components[i], c.out[i]) << c.from << "->" << c.to << " component " << i;
        EXPECT_EQ(info.resultGamutValid, c.gamutValid) << c.from << "->" << c.to;
        EXPECT_EQ(host.shown.size(), c.messages) << c.from << "->" << c.to;
    }
    LW_COLOR_SERVICES_INFO sample{};
    // Sampling a point is answered by a message alone, whatever else the record holds.
    sample.selector = LW_COLOR_SAMPLE_POINT;
    host.shown.clear();
    plugInColorServices(&sample);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, "Not implemented. PLUG_IN_MANAGER::colorServices, case plugIncolorServicesSamplePoint");
    installMessageHost(nullptr);
}

// ---- Filter runs over memory stores.

class PlugInRunTest : public PointEffectTest {
protected:
    // Opens the module before the manager does, so both share one loaded copy and its global
    // variables. What a test writes to the script is then what the running plug-in reads, and the
    // log can still be read after the manager has unloaded its plug-in.
    void SetUp() override
    {
        PointEffectTest::SetUp();
        // The same module the host loads: its script and log stay put while
        // the test holds it open.
        module = dlopen((FILTERS + "lw_test_filters.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        script = static_cast<TEST_FILTER_SCRIPT *>(dlsym(module, "lwTestFilterScript"));
        log = static_cast<TEST_FILTER_LOG *>(dlsym(module, "lwTestFilterLog"));
        ASSERT_NE(script, nullptr);
        ASSERT_NE(log, nullptr);
        *script = TEST_FILTER_SCRIPT{};
        *log = TEST_FILTER_LOG{};
        // With the low planes at 0, this asks for planes 0 to 2 as input and output: the three
        // colours of an RGB picture. Tests that need another request change these fields before
        // running.
        script->askIn = script->askOut = 1;
        script->inHi = script->outHi = 2;
        run = new PLUG_IN_EFFECT_MANAGER();
        run->setPlugInFolder(FILTERS);
    }
    void TearDown() override
    {
        // The manager goes first, while the module is still open. Deleting a null pointer does
        // nothing, so this also serves when SetUp stopped early.
        delete run;
        if (module != nullptr)
            dlclose(module);
        PointEffectTest::TearDown();
    }
    // Bytes are stored alpha first, then red, green and blue. Pixel (5, 5) is 200, 15, 25, 10, and
    // the largest colour value in a 20 x 12 store is 57, so nothing wraps and alpha stands apart
    // from every colour.
    static BYTES rgbaAt(int32_t x, int32_t y) { return {200, uint8_t(x * 3), uint8_t(y * 5), uint8_t(x + y)}; }
    MEMORY_TEST_STORE *rgbaStore() { return paintedStore(W, H, OTYPE_RGBA, 16, 16, rgbaAt); }
    // Runs the named plug-in over the whole store.
    void runOver(PIX_STORE *store, const char *name)
    {
        Otype type = OTYPE_NONE;
        store->viewPixelType(&type);
        run->setPlugInName(name);
        run->initEffect(store, type);
        // The box is inclusive, running to column 19 and row 11. The plug-in is given a rectangle
        // whose right and bottom lie one past the end, 20 and 12.
        run->setArea(BBOX(0, 0, W - 1, H - 1));
        run->applyToStore(store);
    }

    static constexpr int32_t W = 20;
    static constexpr int32_t H = 12;
    void *module = nullptr;
    TEST_FILTER_SCRIPT *script = nullptr;
    TEST_FILTER_LOG *log = nullptr;
    PLUG_IN_EFFECT_MANAGER *run = nullptr;
};

// Runs two entries of one module through the same manager, so the second run fails if the entry
// point of the first is kept.
TEST_F(PlugInRunTest, EachEntryRunsItsOwnEntryPointInBands)
{
    MEMORY_TEST_STORE *store = rgbaStore();
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << errorMessage[errorLevel];
    const BYTES before = storeBytes(store, W, H);
    runOver(store, "Pass Through");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(storeBytes(store, W, H), before);
    runOver(store, "Invert");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const BYTES after = storeBytes(store, W, H);
    // Each pixel takes four bytes with alpha at the front, so every index divisible by four must
    // be unchanged. A red of 3 becomes 252, while the alpha of 200 stays.
    for (size_t i = 0; i < after.size(); ++i) {
        // Colours inverted, alpha kept.
        EXPECT_EQ(after[i], i % 4 == 0 ? before[i] : uint8_t(255 - before[i])) << i;
    }
    // The run unloads its plug-in when it is done, so the manager holds no module between runs.
    EXPECT_FALSE(run->viewManager()->isLoaded());
}

TEST_F(PlugInRunTest, TheRecordDescribesTheStoreAndTheArea)
{
    MEMORY_TEST_STORE *store = rgbaStore();
    runOver(store, "Scripted");
    ASSERT_FALSE(errorPending());
    // Alpha isn't counted among the planes, although the plug-in can still ask for it as the plane
    // after the colours.
    EXPECT_EQ(log->planes, 3);
    EXPECT_EQ(log->imageMode, LW_MODE_RGB);
    EXPECT_EQ(log->filterRect.top, 0);
    EXPECT_EQ(log->filterRect.left, 0);
    EXPECT_EQ(log->filterRect.bottom, H);
    EXPECT_EQ(log->filterRect.right, W);
    const LW_FILTER_RECORD &record = run->viewRecord();
    EXPECT_EQ(record.imageSize.h, W);
    EXPECT_EQ(record.imageSize.v, H);
    EXPECT_EQ(record.maxSpace, 0x400000);
    // The resolution is a fixed-point number with 72 in its upper sixteen bits.
    EXPECT_EQ(record.imageHRes, 72 * 65536);
    EXPECT_EQ(record.hostSig, 0u);
    EXPECT_EQ(record.handleProcs->count, 7);
    // The record outlives the run but the pixel buffers don't, so the output pointer and its row
    // size are cleared afterwards.
    EXPECT_EQ(record.outData, nullptr);
    EXPECT_EQ(record.outRowBytes, 0);
}

TEST_F(PlugInRunTest, PlanesAskedForDecideTheBuffer)
{
    struct CASE {
        int16_t lo, hi;
        int32_t rowBytes;
        uint8_t first;  // the first byte handed over, at pixel (0, 0)
    };
    const BYTES p00 = rgbaAt(0, 0);
    // A row is 60 bytes for three planes and 20 for one. Pixel (0, 0) holds 200, 0, 0, 0, so a
    // first byte of 200 marks alpha. A range that reaches past the colours is cut back to them,
    // while one that starts beyond every plane falls to alpha.
    const CASE cases[] = {
        {0, 2, 3 * W, p00[1]},  // the colour planes
        {3, 3, W, p00[0]},      // the plane after the colours: alpha
        {1, 1, W, p00[2]},      // green alone
        {0, 3, 3 * W, p00[1]},  // more planes than colours: the colour planes
        {9, 9, W, p00[0]},      // beyond every plane: held to alpha
    };
    for (const CASE &c : cases) {
        MEMORY_TEST_STORE *store = rgbaStore();
        const BYTES before = storeBytes(store, W, H);
        *log = TEST_FILTER_LOG{};
        // Input and output ask for the same planes because the plug-in copies one to the other,
        // which is what lets the store be compared with its earlier bytes.
        script->inLo = script->outLo = c.lo;
        script->inHi = script->outHi = c.hi;
        runOver(store, "Scripted");
        ASSERT_FALSE(errorPending()) << c.lo << "-" << c.hi << ": " << errorMessage[errorLevel];
        EXPECT_EQ(log->inRowBytes, c.rowBytes) << c.lo << "-" << c.hi;
        EXPECT_EQ(log->outRowBytes, c.rowBytes) << c.lo << "-" << c.hi;
        EXPECT_EQ(log->firstIn[0], c.first) << c.lo << "-" << c.hi;
        // The output copies the input: the store is as it was.
        EXPECT_EQ(storeBytes(store, W, H), before) << c.lo << "-" << c.hi;
    }
}

TEST_F(PlugInRunTest, OneChannelWrittenBackLeavesTheOthers)
{
    MEMORY_TEST_STORE *store = rgbaStore();
    const BYTES before = storeBytes(store, W, H);
    // With no input requested, the output buffer is filled from the script alone.
    script->askIn = 0;
    script->outLo = script->outHi = 1;
    script->outputMode = 2;
    script->fillValue = 9;
    runOver(store, "Scripted");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const BYTES after = storeBytes(store, W, H);
    // Plane 1 is green, the third byte of each pixel after alpha and red, so only indexes with
    // remainder 2 may turn into 9.
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], i % 4 == 2 ? 9 : before[i]) << i;
}

// The plug-in asks for more than the picture holds, yet its rows stay 60 bytes wide for three
// planes and 20 for the mask. The unchanged store shows that the clipped output went back to the
// right place.
TEST_F(PlugInRunTest, RequestsBeyondTheImageAreClipped)
{
    MEMORY_TEST_STORE *store = rgbaStore();
    const BYTES before = storeBytes(store, W, H);
    script->oversize = 1;
    script->askMask = 1;
    runOver(store, "Scripted");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(log->inRowBytes, 3 * W);
    EXPECT_EQ(log->outRowBytes, 3 * W);
    EXPECT_EQ(log->maskRowBytes, W);
    // Without a picture the whole area is selected.
    EXPECT_EQ(log->firstMask, 255);
    EXPECT_EQ(storeBytes(store, W, H), before);
}

// Plug-ins expect CMYK with 255 as no ink, while the store keeps 255 as full ink, so bytes are
// turned over on the way in and again on the way out. Doing it in one direction only would leave a
// plain copy as a negative.
TEST_F(PlugInRunTest, CmykBytesAreInvertedBothWays)
{
    auto cmykAt = [](int32_t x, int32_t y) { return BYTES{255, uint8_t(10 + x), uint8_t(20 + y), 30, 40}; };
    MEMORY_TEST_STORE *store = paintedStore(W, H, OTYPE_CMYKA, 16, 16, cmykAt);
    script->inHi = script->outHi = 3;
    runOver(store, "Scripted");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(log->imageMode, LW_MODE_CMYK);
    EXPECT_EQ(log->planes, 4);
    EXPECT_EQ(log->inRowBytes, 4 * W);
    // For the first pixel these are 245, 235, 225 and 215: the four inks turned over, with the
    // alpha byte left out.
    const uint8_t seen[4] = {255 - 10, 255 - 20, 255 - 30, 255 - 40};
    EXPECT_EQ(std::memcmp(log->firstIn, seen, 4), 0);
    // A copy of the input comes back as the ink it was.
    EXPECT_EQ(pixelAt(store, 3, 2), cmykAt(3, 2));
    script->outputMode = 2;
    script->fillValue = 55;
    runOver(store, "Scripted");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The plug-in writes 55 and the store receives 255 - 55 = 200 in each ink. Alpha isn't part of
    // the request and keeps its 255.
    EXPECT_EQ(pixelAt(store, 3, 2), (BYTES{255, 200, 200, 200, 200}));
}

// The session's back and fore colours reach the record's 4-byte fields as
// the picture's pixel: a CMYK colour as its four inks (inverted like the
// pixels, the black ink last), any other type as its first four bytes.
TEST_F(PlugInRunTest, SessionColoursFillTheirFourByteFields)
{
    // Kept so that the services in force before this test can be put back once its own session is
    // gone.
    SESSION_SERVICES *services = SESSION_SERVICES::current();
    TEMP_DIR folder;
    // Set before the session is made, so the session starts with this temporary folder.
    SESSION::setScratchFolder(folder.path("").c_str());
    auto colours = std::make_unique<SESSION>();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    RGB_COLOR back(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    back.setRGB(0.2f, 0.4f, 0.6f);
    RGB_COLOR fore(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    fore.setRGB(0.1f, 0.1f, 0.1f);
    colours->setBackgroundColor(&back);
    colours->setForegroundColor(&fore);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    // Works out the expected field from the colour's own pixel value, so the test needs no
    // conversion of its own. For CMYK it skips the alpha byte and turns the inks over, an ink of
    // 40 becoming 215; for RGB the four bytes are taken as they are, alpha first.
    auto field = [](COLOR &colour, Otype type) {
        char *pixel = nullptr;
        colour.viewValue(type, &pixel);
        std::vector<uint8_t> bytes(4, 0);
        if (type == OTYPE_CMYKA)
            for (int b = 0; b < 4; ++b) bytes[size_t(b)] = uint8_t(255 - uint8_t(pixel[b + 1]));
        else
            std::memcpy(bytes.data(), pixel, 4);
        return bytes;
    };
    for (Otype type : {OTYPE_CMYKA, OTYPE_RGBA}) {
        SCOPED_TRACE(int(type));
        MEMORY_TEST_STORE *store = paintedStore(W, H, type, 16, 16, [type](int32_t, int32_t) {
            return BYTES(size_t(type == OTYPE_CMYKA ? 5 : 4), 255);
        });
        *log = TEST_FILTER_LOG{};
        runOver(store, "Scripted");
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(std::vector<uint8_t>(log->backColor, log->backColor + 4), field(back, type));
        EXPECT_EQ(std::vector<uint8_t>(log->foreColor, log->foreColor + 4), field(fore, type));
    }
    // A dark grey needs black ink: the last byte of the CMYK field shows it.
    MEMORY_TEST_STORE *cmyk = paintedStore(W, H, OTYPE_CMYKA, 16, 16, [](int32_t, int32_t) { return BYTES(5, 0); });
    runOver(cmyk, "Scripted");
    // Because the inks are turned over, a value below 200 means more than 55 of black ink.
    EXPECT_LT(log->foreColor[3], 200);
    resetErrorState();
    // The session is destroyed before the scratch folder is cleared and the earlier services are
    // installed again.
    colours.reset();
    SESSION::setScratchFolder(nullptr);
    SESSION_SERVICES::install(services);
}

// Checks how a failure steers the later calls. In the log 2 is prepare, 3 start, 4 continue and 5
// finish. A failed prepare or start ends the run without a finish, but once start has succeeded
// finish is sent even when continue fails.
TEST_F(PlugInRunTest, ResultsOfEachSelectorAndWhatFollows)
{
    struct CASE {
        const char *what;
        int16_t selector;
        int16_t code;
        int32_t error;
        const char *selectors;
    };
    const CASE cases[] = {
        {"all succeed", 0, 0, 0, "2345"},
        {"prepare fails", LW_FILTER_PREPARE, 1, ERR_SILENT_ABORT, "2"},
        {"start fails", LW_FILTER_START, 1, ERR_SILENT_ABORT, "23"},
        {"start refuses the parameters", LW_FILTER_START, LW_PLUG_IN_BAD_PARAMETERS, ERR_SILENT_ABORT, "23"},
        {"continue fails", LW_FILTER_CONTINUE, LW_PLUG_IN_BAD_PARAMETERS, ERR_SILENT_ABORT, "2345"},
        {"finish fails", LW_FILTER_FINISH, -1, ERR_SILENT_ABORT, "2345"},
        {"finish refuses", LW_FILTER_FINISH, LW_PLUG_IN_BAD_PARAMETERS, ERR_SILENT_ABORT, "2345"},
    };
    for (const CASE &c : cases) {
        resetErrorState();
        MEMORY_TEST_STORE *store = rgbaStore();
        const BYTES before = storeBytes(store, W, H);
        *script = TEST_FILTER_SCRIPT{};
        // The fresh script above drops the request made in SetUp, so it is made again here.
        // Without it there would be no continue call in any case.
        script->askIn = script->askOut = 1;
        script->inHi = script->outHi = 2;
        script->outputMode = 2;
        // Selector 0 in the first case stands for no failure, and its code of 0 changes nothing.
        script->results[c.selector] = c.code;
        *log = TEST_FILTER_LOG{};
        runOver(store, "Scripted");
        // Whatever code the plug-in returns, the host turns it into a silent abort.
        EXPECT_EQ(errorCode[errorLevel], c.error) << c.what;
        resetErrorState();
        EXPECT_EQ(std::string(log->selectors), c.selectors) << c.what;
        // Output is stored only after a successful continue.
        const bool written = std::string(c.selectors).find('4') != std::string::npos &&
                             !(c.selector == LW_FILTER_CONTINUE && c.code != 0);
        EXPECT_EQ(storeBytes(store, W, H) != before, written) << c.what;
        EXPECT_FALSE(run->viewManager()->isLoaded()) << c.what;
        resetErrorState();
    }
}

// Continue is sent only while the plug-in has rectangles outstanding, so an empty request goes
// straight from start to finish.
TEST_F(PlugInRunTest, NoRequestMeansNoContinue)
{
    MEMORY_TEST_STORE *store = rgbaStore();
    script->askIn = script->askOut = 0;
    runOver(store, "Scripted");
    EXPECT_FALSE(errorPending());
    EXPECT_STREQ(log->selectors, "235");
}

// The plug-in fetches and returns its data through the host's callback instead of waiting for
// continue, which is why no 4 is logged. Output written that way must still reach the store: pixel
// (5, 5) goes from 200, 15, 25, 10 to 200, 77, 77, 77.
TEST_F(PlugInRunTest, AdvanceStateServesAndTheOutputIsKept)
{
    MEMORY_TEST_STORE *store = rgbaStore();
    script->useAdvanceState = 1;
    script->outputMode = 2;
    script->fillValue = 77;
    runOver(store, "Scripted");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_STREQ(log->selectors, "235");
    EXPECT_EQ(log->advanceResult, 0);
    EXPECT_EQ(log->inRowBytes, 3 * W);
    EXPECT_EQ(pixelAt(store, 5, 5), (BYTES{200, 77, 77, 77}));
}

TEST_F(PlugInRunTest, AStoreThatCannotTakeTheOutputFailsTheRun)
{
    MEMORY_TEST_STORE *store = rgbaStore();
    script->outputMode = 2;
    script->askIn = 0;
    // Makes the store's page operations fail from the first one on. The value is set after the
    // store is painted, and -1 at the end turns the failure off again.
    store->failPageOpAfter = 0;
    runOver(store, "Scripted");
    EXPECT_TRUE(errorPending());
    EXPECT_NE(errorCode[errorLevel], 0);
    // The plug-in was started, so it got its finish.
    const std::string selectors = log->selectors;
    // Only the beginning and the end of the log are fixed, since the store's failure may strike
    // before or after a continue call.
    EXPECT_EQ(selectors.substr(0, 2), "23");
    EXPECT_EQ(selectors.back(), '5');
    resetErrorState();
    store->failPageOpAfter = -1;
}

// A run reports an unlisted name as ERR_PLUG_IN_NOT_FOUND, unlike initForExecute on the plain
// manager, which gives ERR_PLUG_IN_NO_MODULE for it.
TEST_F(PlugInRunTest, MissingPlugInsAndModules)
{
    MEMORY_TEST_STORE *store = rgbaStore();
    runOver(store, "Not There");
    EXPECT_EQ(errorCode[errorLevel], ERR_PLUG_IN_NOT_FOUND);
    resetErrorState();
    runOver(store, "No Entry Point");
    EXPECT_EQ(errorCode[errorLevel], ERR_PLUG_IN_FILE);
    resetErrorState();
}

// Follows one parameter block through setting, replacing, copying, use in a run and discarding.
TEST_F(PlugInRunTest, ParameterBlocks)
{
    run->setPlugInName("Scripted");
    // No bytes is still a valid set of parameters. Size can't show this, being 0 here and after
    // discardParams alike, so the valid flag is what tells them apart.
    run->setParamBlock(nullptr, 0);
    EXPECT_TRUE(run->viewParametersValid());
    EXPECT_EQ(run->viewRecord().parameters, nullptr);
    int32_t size = -1;
    run->viewParamSize(&size);
    EXPECT_EQ(size, 0);
    const char bytes[5] = {1, 2, 3, 4, 5};
    run->setParamBlock(bytes, 5);
    // Set twice to show that a new block replaces the old one: the size is 5 afterwards, not 10.
    run->setParamBlock(bytes, 5);
    run->viewParamSize(&size);
    ASSERT_EQ(size, 5);
    char back[5] = {};
    run->copyParams(back);
    EXPECT_EQ(std::memcmp(back, bytes, 5), 0);
    // The plug-in sees them on its next run.
    MEMORY_TEST_STORE *store = rgbaStore();
    Otype type = OTYPE_NONE;
    store->viewPixelType(&type);
    // The steps of runOver, except for setPlugInName, which was called at the start of the test.
    run->initEffect(store, type);
    run->setArea(BBOX(0, 0, W - 1, H - 1));
    run->applyToStore(store);
    EXPECT_EQ(log->sawParameters, 1);
    run->discardParams();
    EXPECT_FALSE(run->viewParametersValid());
    run->viewParamSize(&size);
    EXPECT_EQ(size, 0);
}

// ---- Export runs over memory stores.

class PlugInExportTest : public PointEffectTest {
protected:
    // As in the filter tests, the module is opened here first so that the script and log are
    // shared with the copy the exporter loads, and both are put back to their starting values for
    // each test.
    void SetUp() override
    {
        PointEffectTest::SetUp();
        module = dlopen((FILTERS + "lw_test_export.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        script = static_cast<TEST_EXPORT_SCRIPT *>(dlsym(module, "lwTestExportScript"));
        log = static_cast<TEST_EXPORT_LOG *>(dlsym(module, "lwTestExportLog"));
        ASSERT_NE(script, nullptr);
        ASSERT_NE(log, nullptr);
        *script = TEST_EXPORT_SCRIPT{};
        *log = TEST_EXPORT_LOG{};
        // Asks for planes 0 to 2, the colours of an RGB picture, until a test chooses others.
        script->hiPlane = 2;
        exporter.setPlugInFolder(FILTERS);
    }
    void TearDown() override
    {
        // The exporter is a member and outlives this function, so its plug-in is released by hand
        // before the module is closed.
        exporter.releasePlugIn();
        if (module != nullptr)
            dlclose(module);
        PointEffectTest::TearDown();
    }
    // Alpha first, then the column, the row and a constant, so a byte tells both its channel and
    // its position.
    static BYTES pixel(int32_t x, int32_t y) { return {250, uint8_t(x), uint8_t(y), 7}; }
    // Loads the named plug-in, exports the store and returns the resulting error code, 0 on
    // success. The code is read before the error state is cleared, and clearing it lets the next
    // case start afresh.
    int32_t exportWith(const char *name, PIX_STORE *store)
    {
        exporter.initForExecute(name);
        // A failed load leaves nothing to run, and its own code is the one to return.
        if (!errorPending())
            exporter.excuteOn(store);
        const int32_t code = errorCode[errorLevel];
        resetErrorState();
        return code;
    }

    void *module = nullptr;
    TEST_EXPORT_SCRIPT *script = nullptr;
    TEST_EXPORT_LOG *log = nullptr;
    PLUG_IN_EXPORT_MANAGER exporter;
};

// In the log 4 is prepare, 1 start, 2 continue and 3 finish, after a first call logged as 0.
// Unlike a filter, an export plug-in whose start fails still gets its finish. A prepare result of
// 1 ends the export quietly, with no error and no further calls.
TEST_F(PlugInExportTest, SelectorsByVersionAndResults)
{
    struct CASE {
        const char *what;
        const char *name;
        int16_t prepare, start, finish;
        uint8_t noRect;
        int32_t error;
        const char *selectors;
    };
    const CASE cases[] = {
        {"version 2 is not prepared", "Export Old", 0, 0, 0, 0, 0, "0123"},
        {"version 3 is prepared", "Export New", 0, 0, 0, 0, 0, "04123"},
        {"prepare 1 stops", "Export New", 1, 0, 0, 0, 0, "04"},
        {"prepare 2 goes on", "Export New", 2, 0, 0, 0, 0, "04123"},
        {"start fails", "Export Old", 0, 5, 0, 0, ERR_SILENT_ABORT, "013"},
        {"finish fails", "Export Old", 0, 0, 5, 0, ERR_SILENT_ABORT, "0123"},
        {"no rectangle", "Export Old", 0, 0, 0, 1, 0, "013"},
    };
    for (const CASE &c : cases) {
        MEMORY_TEST_STORE *store = paintedStore(6, 4, OTYPE_RGBA, 8, 8, pixel);
        *log = TEST_EXPORT_LOG{};
        // All four script fields are written in each round, so no result from the previous case
        // carries over.
        script->prepareResult = c.prepare;
        script->startResult = c.start;
        script->finishResult = c.finish;
        script->noRect = c.noRect;
        EXPECT_EQ(exportWith(c.name, store), c.error) << c.what;
        EXPECT_STREQ(log->selectors, c.selectors) << c.what;
    }
}

// Export data is packed by the planes asked for: all the colours give three bytes a pixel, a
// single plane gives one, and any other range gives whole four-byte pixels with alpha in front.
TEST_F(PlugInExportTest, TheRecordAndTheDataOfEachPlaneRequest)
{
    struct CASE {
        int16_t lo, hi;
        int32_t rowBytes;
        uint8_t first[2];
    };
    const BYTES p = pixel(0, 0);
    // Rows of the six-pixel store are 18, 24, 6 and 6 bytes long. A plane number past the end
    // falls to the last colour here, blue with its constant 7, whereas a filter's request falls to
    // alpha.
    const CASE cases[] = {
        {0, 2, 3 * 6, {p[1], p[2]}},  // the colour planes
        {0, 1, 4 * 6, {p[0], p[1]}},  // some planes: whole pixels
        {1, 1, 6, {p[2], uint8_t(pixel(1, 0)[2])}},  // one plane
        {7, 7, 6, {p[3], uint8_t(pixel(1, 0)[3])}},  // beyond the planes: held to the last
    };
    for (const CASE &c : cases) {
        MEMORY_TEST_STORE *store = paintedStore(6, 4, OTYPE_RGBA, 8, 8, pixel);
        *log = TEST_EXPORT_LOG{};
        script->loPlane = c.lo;
        script->hiPlane = c.hi;
        EXPECT_EQ(exportWith("Export Old", store), 0) << c.lo << "-" << c.hi;
        EXPECT_EQ(log->rowBytes, c.rowBytes) << c.lo << "-" << c.hi;
        EXPECT_EQ(log->firstData[0], c.first[0]) << c.lo << "-" << c.hi;
        EXPECT_EQ(log->firstData[1], c.first[1]) << c.lo << "-" << c.hi;
    }
    // The log was cleared before each round, so these values describe the last run, and they don't
    // depend on the planes it asked for.
    EXPECT_EQ(log->imageMode, LW_MODE_RGB);
    EXPECT_EQ(log->imageSize.h, 6);
    EXPECT_EQ(log->imageSize.v, 4);
    EXPECT_EQ(log->planes, 3);
    // The name starts with its length, 7, followed by the seven characters, hence the eight bytes
    // compared.
    EXPECT_EQ(std::memcmp(log->filename, "\x07no name", 8), 0);
    EXPECT_EQ(exporter.viewRecord().hostSig, LW_PLUG_IN_HOST_SIG);
    EXPECT_EQ(exporter.viewRecord().maxData, 0x18000);
    // The data pointer is cleared when the export ends, since the record can still be viewed
    // afterwards.
    EXPECT_EQ(exporter.viewRecord().data, nullptr);
}

// A store of an unsupported pixel type is passed over without an error, and the plug-in isn't
// called even once: not even the first call, logged as 0, appears.
TEST_F(PlugInExportTest, OtherPixelTypesSendNothing)
{
    MEMORY_TEST_STORE *store = memoryStore(4, 4, OTYPE_MASK, 8, 8);
    EXPECT_EQ(exportWith("Export New", store), 0);
    EXPECT_STREQ(log->selectors, "");
}
