// The preference dialogs and the start-up window, driven on their real
// controls: what they open with, what OK stores in the session and the
// settings file (and nothing more), the folder browser, the ruler looks,
// the grid they show and give back, and the start-up window's life.
#include "app/panels/setup/color_setup_dialogs.h"
#include "app/panels/setup/general_prefs_dialog.h"
#include "app/panels/setup/measurements_dialog.h"
#include "app/panels/setup/setup_link.h"
#include "app/panels/setup/startup_dialog.h"
#include "app/panels/tests/modal_steps.h"
#include "app/panels/tests/size_dialog_fixture.h"
#include "editor/display/grid_layer.h"
#include "editor/plug_in_effect_manager_maker.h"
#include "editor/session.h"
#include "platform/settings_file.h"

#include <QAbstractButton>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace panels_test {
namespace {

// A plain global, because the maker's callbacks are bare function pointers that carry no test
// object. SetUp clears it, so entries never carry over from one test to the next.
std::vector<std::string> plugInFolders;

PLUG_IN_EFFECT_MANAGER *makeTestManager(const char *)
{
    // The address of this byte stands in for a manager: unique, not null and valid for the whole
    // run. The callbacks here never look behind it, so it must not be handed to code that uses it
    // as a real manager.
    static char token;
    return reinterpret_cast<PLUG_IN_EFFECT_MANAGER *>(&token);
}
// Copies the text, so the entry outlives the caller's buffer. Folders stay in the order they came,
// which makes back() the latest one.
void setTestManagerFolder(PLUG_IN_EFFECT_MANAGER *, const char *folder) { plugInFolders.emplace_back(folder); }
// Nothing to release, as the token is static.
void endTestManager(PLUG_IN_EFFECT_MANAGER *) {}
const PLUG_IN_EFFECT_MANAGER_MAKER testMaker = {makeTestManager, setTestManagerFolder, endTestManager};

// Keeps the "Apps" values in the settings file as the default link does,
// and records what the dialogs ask of the rest of the program.
class RECORDING_SETUP_LINK : public SETUP_LINK {
public:
    int32_t AppValue(const char *name, int32_t fallback) override
    {
        // Opens the settings file again for each read and caches nothing, so a value that
        // writeSetting() put there just before is the one the dialog gets.
        return SETTINGS_FILE(SETTINGS_FILE::defaultPath()).readInt("Apps", name, fallback);
    }
    void SetAppValue(const char *name, int32_t value) override
    {
        // The value has to reach the file before this local object goes, because setting() reads
        // it back through a SETTINGS_FILE of its own.
        SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
        settings.writeInt("Apps", name, value);
        settings.save();
    }
    // Only counted: SetAppValue has saved each value by then.
    void SaveAppValues() override { ++saves; }
    void NotifyAllDocuments(int32_t code) override { notified.push_back(code); }
    void RebuildPlugInMenu(const char *folder) override { rebuilt.emplace_back(folder); }
    void ApplyRulerTexture(int32_t id) override { textures.push_back(id); }
    // Null unless a test sets the grid field, so the dialogs also run here with no grid to show.
    GRID_LAYER *CurrentGridLayer() override { return grid; }

    int saves = 0;
    std::vector<int32_t> notified;
    std::vector<std::string> rebuilt;
    std::vector<int32_t> textures;
    GRID_LAYER *grid = nullptr;
};

// Listens to the session's OPTIONS changes and keeps the codes in order of arrival, repeats
// included, so a test can check the exact sequence.
class RECORDING_RECEIVER : public SESSION_CHANGE_RECEIVER {
public:
    void noteChange(int32_t code) override { codes.push_back(code); }
    std::vector<int32_t> codes;
};

// Spells a code as its four bytes, highest first, so failures read as text: 0x554E4963 gives 0x55,
// 0x4E, 0x49, 0x63, which is "UNIc". The unsigned cast keeps a code with its top bit set from
// shifting as a negative number.
std::string fourCc(int32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += char((uint32_t(code) >> shift) & 0xFF);
    return text;
}

// Keeps order and repeats, so comparing the result also checks that nothing was sent twice.
std::vector<std::string> fourCcs(const std::vector<int32_t> &codes)
{
    std::vector<std::string> texts;
    for (int32_t code : codes)
        texts.push_back(fourCc(code));
    return texts;
}

// Gives each test a new session, an empty settings file and two real folders, with recorders in
// the places where the dialogs reach the rest of the program. Dialogs are run through run(), and
// results are read back from the session, the file and the recorders.
class SetupDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Goes before the session is made, so no value left by an earlier run can be read.
        std::remove(SETTINGS_FILE::defaultPath().c_str());
        AfxScriptEnable(true);
        AfxScriptReset();
        plugInFolders.clear();
        installPlugInEffectManagerMaker(&testMaker);
        session = std::make_unique<SESSION>();
        session->setChangeReceiver(SESSION::OPTIONS, &receiver);
        installSetupLink(&link);
        // The process id keeps test programs running side by side out of each other's folders. The
        // path has no trailing separator; tests add one where they need a folder in stored form.
        folder = std::filesystem::temp_directory_path().string() + "/lw-setup-" + std::to_string(::getpid());
        std::filesystem::create_directories(folder + "/plug");
        std::filesystem::create_directories(folder + "/scratch");
    }
    void TearDown() override
    {
        installSetupLink(nullptr);
        // The session must let go of the receiver and be destroyed here. It is declared before the
        // receiver, so left to the members' own destruction it would outlive the object it points
        // at.
        session->setChangeReceiver(SESSION::OPTIONS, nullptr);
        session.reset();
        installPlugInEffectManagerMaker(nullptr);
        AfxScriptReset();
        std::filesystem::remove_all(folder);
        std::remove(SETTINGS_FILE::defaultPath().c_str());
    }
    static std::string setting(const char *section, const char *name)
    {
        return SETTINGS_FILE(SETTINGS_FILE::defaultPath()).readString(section, name, "<none>");
    }
    static void writeSetting(const char *section, const char *name, int32_t value)
    {
        SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
        settings.writeInt(section, name, value);
        settings.save();
    }
    // The steps are registered first because DoModal does not return until the dialog ends. They
    // must therefore end it themselves, with a click or Return. The dialog belongs to the caller,
    // who can still look at its fields afterwards.
    template <typename D> INT_PTR run(D &dialog, std::function<void(D &)> steps)
    {
        whenShown<D>(steps);
        return dialog.DoModal();
    }

    std::unique_ptr<SESSION> session;
    RECORDING_RECEIVER receiver;
    RECORDING_SETUP_LINK link;
    GRID_LAYER grid{64.0f, 64.0f};
    std::string folder;
    MODAL_WATCHDOG watchdog;
};

// ---- General Preferences

TEST_F(SetupDialogs, GeneralOkStoresTheSessionAndAppsValuesWithTheirTypes)
{
    // Both folders start as "scratch", so the plug-in name can only become "plug" through the
    // browser. 80 is the reveal percentage and 60 the overlay one.
    session->setPreferences(80.0f, 60.0f, TRUE, FALSE, FALSE, (folder + "/scratch/").c_str(),
                            (folder + "/scratch/").c_str());
    CGeneralPrefsDialog dialog;
    // The doubled separator is deliberate: the stored folder is expected to end in exactly one.
    AfxScriptAnswer("folder", (folder + "/plug//").c_str());
    const INT_PTR answer = run<CGeneralPrefsDialog>(dialog, [](CGeneralPrefsDialog &d) {
        EXPECT_EQ(textOf(&d, IDC_PREFS_OVERLAY), "60");
        EXPECT_EQ(textOf(&d, IDC_PREFS_REVEAL), "80");
        EXPECT_TRUE(isChecked(&d, IDC_PREFS_ANTIALIAS));
        EXPECT_FALSE(isChecked(&d, IDC_PREFS_SOUND));
        EXPECT_EQ(textOf(&d, IDC_PREFS_PLUGIN_NAME), "scratch");
        EXPECT_FALSE(isShown(&d, IDC_PREFS_NOTE));
        retype(&d, IDC_PREFS_OVERLAY, "35");
        retype(&d, IDC_PREFS_REVEAL, "45");
        click(&d, IDC_PREFS_ANTIALIAS);
        click(&d, IDC_PREFS_SOUND);
        click(&d, IDC_PREFS_BRUSH_PREVIEW);
        click(&d, IDC_PREFS_PLUGIN_FOLDER);
        process();
        EXPECT_EQ(textOf(&d, IDC_PREFS_PLUGIN_NAME), "plug");
        click(&d, IDOK);
    });
    ASSERT_EQ(answer, IDOK);
    const std::string plug = folder + "/plug/", scratch = folder + "/scratch/";
    struct STORED {
        const char *section, *name;
        std::string value;
    };
    // Percentages are stored as whole numbers and check boxes as 0 or 1. Antialias was on, so its
    // click gives 0; Sound was off and gives 1. Pressure is never touched and is still written.
    // Sound alone goes to "Apps", through the link.
    const STORED stored[] = {
        {"General", "MaskLayer", "35"},     {"General", "RevealLayer", "45"}, {"General", "Antialias", "0"},
        {"General", "BrushPrev", "1"},      {"General", "Pressure", "0"},     {"General", "PlugInDir", plug},
        {"General", "ScratchDir", scratch}, {"Apps", "Sound", "1"},
    };
    for (const STORED &s : stored)
        EXPECT_EQ(setting(s.section, s.name), s.value) << s.name;
    EXPECT_EQ(session->viewFolder(SESSION::PLUG_IN_DIR), plug);
    // The plug-in manager takes the new folder and the menu is built from it.
    EXPECT_EQ(plugInFolders.back(), plug);
    // Comparing the whole list also proves that the menu was rebuilt just once.
    EXPECT_EQ(link.rebuilt, std::vector<std::string>{plug});
}

TEST_F(SetupDialogs, GeneralCancelledBrowserOrDialogChangesNothing)
{
    session->setPreferences(80.0f, 60.0f, TRUE, FALSE, FALSE, (folder + "/plug/").c_str(),
                            (folder + "/scratch/").c_str());
    std::remove(SETTINGS_FILE::defaultPath().c_str());
    CGeneralPrefsDialog dialog;
    AfxScriptAnswer("folder", "cancel");
    const INT_PTR answer = run<CGeneralPrefsDialog>(dialog, [](CGeneralPrefsDialog &d) {
        click(&d, IDC_PREFS_SCRATCH_FOLDER);
        process();
        EXPECT_EQ(textOf(&d, IDC_PREFS_SCRATCH_NAME), "scratch");
        retype(&d, IDC_PREFS_OVERLAY, "10");
        click(&d, IDCANCEL);
    });
    EXPECT_EQ(answer, IDCANCEL);
    // The static shows only the last part of the path, so the full folder is checked on the
    // dialog's own field.
    EXPECT_EQ(dialog.m_scratchFolder, folder + "/scratch/");
    EXPECT_EQ(setting("General", "MaskLayer"), "<none>");
    EXPECT_EQ(setting("Apps", "Sound"), "<none>");
    EXPECT_EQ(session->viewMaskLayer(), 60);
    EXPECT_TRUE(link.rebuilt.empty());
}

TEST_F(SetupDialogs, GeneralPercentOutOfRangeKeepsTheDialogOpen)
{
    // 101 is the first whole number past the limit, 150 one well beyond it.
    for (const char *typed : {"150", "101"}) {
        CGeneralPrefsDialog dialog;
        const INT_PTR answer = run<CGeneralPrefsDialog>(dialog, [typed](CGeneralPrefsDialog &d) {
            // Forgets the messages of the round before, so the count below covers this value
            // alone.
            AfxScriptReset();
            retype(&d, IDC_PREFS_REVEAL, typed);
            // Return takes the default button without leaving the edit.
            AfxScriptAnswer("dialog", "ok");
            QTest::keyClick(itemOf(&d, IDC_PREFS_REVEAL), Qt::Key_Return);
            process();
            EXPECT_EQ(messagesSaying("100"), 1);
            EXPECT_EQ(textOf(&d, IDC_PREFS_REVEAL), "100");
            click(&d, IDCANCEL);
        });
        EXPECT_EQ(answer, IDCANCEL) << typed;
        // No step here sets preferences: 80 is what the new session starts with, and neither the
        // typed value nor the corrected 100 may replace it.
        EXPECT_EQ(session->viewRevealLayer(), 80);
    }
}

TEST_F(SetupDialogs, FolderNamesAndTrailingSeparators)
{
    struct NAME_CASE {
        const char *folder;
        // Picks the name to show when the folder has no last part: "/" with 5056 gives "Plug-ins",
        // an empty folder with 5057 gives "Temporary Items". It plays no part when there is a
        // name, as with "Loose".
        int32_t emptyId;
        const char *name;
    };
    const NAME_CASE names[] = {
        {"/a/b/Plugs/", 5056, "Plugs"}, {"/a/b//", 5056, "b"},        {"/", 5056, "Plug-ins"},
        {"", 5057, "Temporary Items"},  {"/a/file.txt", 5057, "file.txt"}, {"Loose", 5057, "Loose"},
    };
    for (const NAME_CASE &c : names)
        EXPECT_EQ(CGeneralPrefsDialog::DisplayName(c.folder, c.emptyId), c.name) << c.folder;
    // Any run of trailing separators becomes one, but an empty folder stays empty. Adding a
    // separator there would turn "no folder" into the root.
    const std::pair<const char *, const char *> folders[] = {
        {"/a/b", "/a/b/"}, {"/a/b/", "/a/b/"}, {"/a/b///", "/a/b/"}, {"/", "/"}, {"//", "/"}, {"", ""},
    };
    for (const auto &[in, out] : folders)
        EXPECT_EQ(CGeneralPrefsDialog::AsFolder(in), out) << in;
    // The statics of a dialog whose folders have no names.
    session->setPreferences(80.0f, 60.0f, TRUE, FALSE, FALSE, "/", "/");
    CGeneralPrefsDialog dialog;
    run<CGeneralPrefsDialog>(dialog, [](CGeneralPrefsDialog &d) {
        EXPECT_EQ(textOf(&d, IDC_PREFS_PLUGIN_NAME), "Plug-ins");
        EXPECT_EQ(textOf(&d, IDC_PREFS_SCRATCH_NAME), "Temporary Items");
        click(&d, IDCANCEL);
    });
}

// ---- Measurements

TEST_F(SetupDialogs, MeasurementsInInchesAt72PpiRefusesCellsOutside8To2048Pixels)
{
    writeSetting("Apps", "Unit", 1);
    struct INCH_CASE {
        const char *typed;
        bool accepted;
        const char *width;
    };
    // At 72 pixels per inch, 8 pixels are 0.111 in and 2048 are 28.444 in. So 0.1 (7.2 pixels) and
    // 28.5 (2052) are refused and the width stays 64, while 0.125 gives 9 and 28.4 gives 2044.8,
    // rounded to 2045.
    const INCH_CASE cases[] = {
        {"1", true, "72"}, {"0.1", false, "64"}, {"28.5", false, "64"}, {"0.125", true, "9"}, {"28.4", true, "2045"},
    };
    for (const INCH_CASE &c : cases) {
        session->setGridSize(64.0f, 64.0f);
        CMeasurementsDialog dialog;
        AfxScriptReset();
        const INT_PTR answer = run<CMeasurementsDialog>(dialog, [&c](CMeasurementsDialog &d) {
            EXPECT_EQ(comboSelection(&d, IDC_SIZE_UNITS), 1);
            EXPECT_EQ(textOf(&d, IDC_MEASURE_GRID_GROUP), "Grid Size in Inches:");
            retype(&d, IDC_SIZE_WIDTH, c.typed);
            if (!c.accepted)
                AfxScriptAnswer("dialog", "ok");
            // For an accepted value, Return also closes the dialog with IDOK, so only the refused
            // cases need a click to end it.
            QTest::keyClick(itemOf(&d, IDC_SIZE_WIDTH), Qt::Key_Return);
            process();
            if (!c.accepted) {
                // The message names the lower bound even when the value typed was too large.
                EXPECT_EQ(messagesSaying("0.111"), 1) << c.typed;
                click(&d, IDCANCEL);
            }
        });
        dialog.RestoreGrid();
        EXPECT_EQ(answer, c.accepted ? IDOK : IDCANCEL) << c.typed;
        EXPECT_EQ(session->viewGridWidth(), std::stof(c.width)) << c.typed;
        EXPECT_EQ(session->viewGridHeight(), 64.0f) << c.typed;
        // Checked for accepted values only: the file is not cleared between rounds, so after a
        // refusal it may still hold an earlier width.
        if (c.accepted) {
            EXPECT_EQ(setting("General", "GridWidth"), c.width) << c.typed;
        }
    }
}

TEST_F(SetupDialogs, MeasurementsTextureButtonsAndWhatOkTellsTheProgram)
{
    struct TEXTURE_CASE {
        // Clicked in turn, and the last one counts: 1092 then 1089 ends on the look it began with,
        // so nothing is announced. The looks do not follow the button numbers: 1095 gives 6157 but
        // 1096 gives 6156.
        std::vector<UINT> clicks;
        int unitChoice;  // -1: the unit stays
        int32_t texture;
        // What the session's receiver hears, against what the link is asked to pass to the
        // documents below. A new unit sends "UNIc" to the receiver only, while "RULc" goes to
        // both.
        std::vector<std::string> broadcast;
        std::vector<std::string> documents;
    };
    const TEXTURE_CASE cases[] = {
        {{1095}, -1, 6157, {"PATc", "RULc"}, {"PATc", "RULc"}},
        {{1096}, -1, 6156, {"PATc", "RULc"}, {"PATc", "RULc"}},
        {{1091, 1089}, 2, 6150, {"UNIc", "RULc"}, {"RULc"}},
        {{}, -1, 6150, {}, {}},
        {{1092, 1089}, -1, 6150, {}, {}},
    };
    link.grid = &grid;
    for (const TEXTURE_CASE &c : cases) {
        writeSetting("Apps", "Unit", 0);
        writeSetting("Apps", "RulerID", 6150);
        receiver.codes.clear();
        link.notified.clear();
        session->setGridSize(64.0f, 64.0f);
        CMeasurementsDialog dialog;
        // The grid shows before DoModal is even called. From the second round on this is a real
        // change, since the round before left it hidden.
        EXPECT_TRUE(grid.isShown());
        const INT_PTR answer = run<CMeasurementsDialog>(dialog, [&c](CMeasurementsDialog &d) {
            EXPECT_EQ(d.CurrentTextureButton(), 1089u);
            for (UINT id : c.clicks)
                click(&d, id);
            if (c.unitChoice >= 0) {
                choose(&d, IDC_SIZE_UNITS, c.unitChoice);
                EXPECT_EQ(textOf(&d, IDC_MEASURE_GRID_GROUP), "Grid Size in cm:");
            }
            // Typed after the unit is chosen, so "1" counts as a centimetre: 72 / 2.54 is 28.35,
            // which gives a cell of 28 pixels. In the other cases 32 is already in pixels.
            retype(&d, IDC_SIZE_HEIGHT, c.unitChoice == 2 ? "1" : "32");
            click(&d, IDOK);
        });
        // Called once DoModal is over, on OK and Cancel alike. The test calls it itself and
        // expects the grid hidden afterwards.
        dialog.RestoreGrid();
        ASSERT_EQ(answer, IDOK);
        EXPECT_EQ(dialog.RulerTexture(), c.texture);
        EXPECT_EQ(setting("Apps", "RulerID"), std::to_string(c.texture));
        EXPECT_EQ(fourCcs(receiver.codes), c.broadcast);
        EXPECT_EQ(fourCcs(link.notified), c.documents);
        // The grid takes the new cell whatever changed, and hides again.
        const float height = c.unitChoice == 2 ? 28.0f : 32.0f;
        EXPECT_EQ(session->viewGridHeight(), height);
        EXPECT_EQ(setting("General", "GridHeight"), std::to_string(int(height)));
        EXPECT_FALSE(grid.isShown());
    }
}

TEST_F(SetupDialogs, MeasurementsWithAStoredLookOfNoButtonHasNoneCurrent)
{
    // No button stands for 7000, so the dialog reports 0 as the current one until a button is
    // clicked. Cancel must then leave the odd value in the file instead of replacing it.
    writeSetting("Apps", "RulerID", 7000);
    CMeasurementsDialog dialog;
    const INT_PTR answer = run<CMeasurementsDialog>(dialog, [](CMeasurementsDialog &d) {
        EXPECT_EQ(d.CurrentTextureButton(), 0u);
        click(&d, 1094);
        EXPECT_EQ(d.CurrentTextureButton(), 1094u);
        click(&d, IDCANCEL);
    });
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(setting("Apps", "RulerID"), "7000");
    EXPECT_TRUE(receiver.codes.empty());
}

// ---- Monitor and Printer Setup

TEST_F(SetupDialogs, ColorSetupShowsTheStoredIntentAndWritesOnlyChanges)
{
    struct SETUP_CASE {
        bool printer;
        int32_t storedIntent;
        UINT shownRadio;
        UINT clickRadio;  // 0: none
        // The index to choose in the profile list, or -1 to leave the list alone.
        int profileChoice;
        const char *intentWritten;
        const char *profileWritten;
    };
    // Changing either control writes both values: choosing profile 2 also stores the shown intent
    // 1040, and clicking 1044 also stores profile 0. A stored intent that matches no button, such
    // as -3, shows the first one, 1046 for the printer. The lone "1043" is the value the test
    // itself put there.
    const SETUP_CASE cases[] = {
        {false, 0, 1040, 0, -1, "<none>", "<none>"},
        {false, 1043, 1043, 0, -1, "1043", "<none>"},
        {false, 0, 1040, 1044, -1, "1044", "0"},
        {false, 0, 1040, 0, 2, "1040", "2"},
        {true, 0, 1046, 0, -1, "<none>", "<none>"},
        {true, -3, 1046, 1048, 3, "1048", "3"},
        {false, 0, 1040, 1043, 1, "1043", "1"},
    };
    for (const SETUP_CASE &c : cases) {
        std::remove(SETTINGS_FILE::defaultPath().c_str());
        const COLOR_SETUP_KIND &kind = c.printer ? CPrinterSetupDialog::KIND : CMonitorSetupDialog::KIND;
        // A 0 leaves the entry out of the file altogether, so these rows test the dialog's own
        // fallback.
        if (c.storedIntent != 0)
            writeSetting("Apps", kind.intentValue, c.storedIntent);
        std::unique_ptr<CColorSetupDialog> dialog;
        if (c.printer)
            dialog = std::make_unique<CPrinterSetupDialog>();
        else
            dialog = std::make_unique<CMonitorSetupDialog>();
        whenShown<CColorSetupDialog>([&c, &kind](CColorSetupDialog &d) {
            EXPECT_EQ(comboTexts(&d, kind.comboId), (std::vector<std::string>{"#1", "#2", "#3", "#4"}));
            EXPECT_EQ(comboSelection(&d, kind.comboId), 0);
            for (UINT radio : kind.radios)
                EXPECT_EQ(isChecked(&d, radio), radio == c.shownRadio) << radio;
            if (c.profileChoice >= 0)
                choose(&d, kind.comboId, c.profileChoice);
            // A radio button takes clicks on its mark and its label.
            if (c.clickRadio != 0) {
                QWidget *radio = itemOf(&d, c.clickRadio);
                // Aims near the left edge at mid height, because the centre of a wide radio button
                // can lie to the right of its label, where a click does nothing.
                QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(6, radio->height() / 2));
                process();
            }
            click(&d, IDOK);
        });
        EXPECT_EQ(dialog->DoModal(), IDOK);
        EXPECT_EQ(setting("Apps", kind.intentValue), c.intentWritten) << c.storedIntent;
        EXPECT_EQ(setting("Apps", kind.profileValue), c.profileWritten) << c.storedIntent;
        // Unchanged: not even the session's preferences are written.
        if (std::string(c.profileWritten) == "<none>") {
            EXPECT_EQ(setting("General", "MaskLayer"), "<none>");
        }
    }
}

// ---- The start-up window

class SHOW_COUNTER : public QObject {
public:
    // Counts show events for every object in the program once installed on qApp, child widgets
    // included.
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        // False lets the event go on to its target; true would swallow it and change what is being
        // tested.
        return false;
    }
};

TEST_F(SetupDialogs, TheStartupWindowIsNeverSeenAndGoesOnce)
{
    SHOW_COUNTER counter;
    // Installed before the window opens, so that even a brief show during creation is counted.
    // IsWindowVisible further down only tells about one moment.
    qApp->installEventFilter(&counter);
    // The count is compared with this value and not with zero, so windows already alive do not
    // upset the test.
    const int before = CStartupDialog::LiveCount();
    CStartupDialog *startup = CStartupDialog::Open();
    ASSERT_NE(startup, nullptr);
    process();
    EXPECT_EQ(CStartupDialog::LiveCount(), before + 1);
    EXPECT_FALSE(startup->IsWindowVisible());
    EXPECT_NE(startup->GetDlgItem(IDC_STARTUP_PICTURE), nullptr);
    startup->DestroyWindow();
    process();
    // Qt holds back a deferred delete until control returns to a suitable event loop, so it is
    // sent by hand here. Otherwise the window could still be counted as alive below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CStartupDialog::LiveCount(), before);
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(counter.shows, 0);
}

} // namespace
} // namespace panels_test
