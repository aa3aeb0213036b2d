// Media presets over the session's medium library and over libraries
// made for the test: the menu's presets, a medium with too few presets or
// too many entries, and the brush stored into the current entry.
#include "app/panels/palettes/media_presets.h"
#include "app/panels/tests/brush_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "paint/brush_box.h"
#include "paint/brush_settings.h"
#include "picture/libraries/element_lists.h"
#include "picture/libraries/library_files.h"

#include <memory>

namespace panels_test {
namespace {

std::string nameOf(MEDIUM *medium)
{
    // The extra byte leaves room for the terminating zero.
    char name[MEDIUM_NAME_BYTES + 1];
    medium->viewName(name);
    return name;
}

// Returns a copy, so a brush read before an edit can be compared with the entry after it.
MEDIUM_BRUSH brushOf(MEDIUM *medium)
{
    MEDIUM_BRUSH brush;
    medium->viewCurrentBrush(&brush);
    return brush;
}

// A library holds MEDIA groups, each with a list of MEDIUM entries. CMediaPresets calls the group
// a medium and its MEDIUM objects entries, so SelectMedium takes the name of a group.
class MediaPresets : public BrushFixture {
protected:
    // A library of media, each with that many entries named "<media> <i>"
    // whose column is i % 12.
    MEDIUM_LIBRARY *makeLibrary(const std::vector<std::pair<std::string, int>> &media)
    {
        const std::string path = std::string(SESSION::viewLibraryFolder()) + "Test Media";
        TY_PATH at(path.c_str());
        library = std::make_unique<MEDIUM_LIBRARY>(&at);
        library->create();
        for (const auto &[name, count] : media) {
            MEDIA *group = new MEDIA(name.c_str(), MEDIA::newArgs());
            for (int i = 0; i < count; ++i) {
                MEDIUM *medium = new MEDIUM(MEDIUM::newArgs());
                const std::string entry = name + " " + std::to_string(i);
                medium->setParams(entry.c_str(), "Rough", "Papers", int16_t(i % 12), 0, int16_t(i), 10, FALSE, FALSE,
                                  FALSE, FALSE, 0, 0, int16_t(i % 3), int16_t(i % 5), FALSE, FALSE);
                group->viewMediumList()->addAtEnd(medium);
            }
            library->addMedia(group);
        }
        library->commit();
        // One check after the commit catches an error that any of the building steps left pending.
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return library.get();
    }
    void TearDown() override
    {
        // The CMediaPresets objects are locals of the test bodies and already gone here. The
        // library is released only if something acquired it, and destroyed before the base fixture
        // is taken down.
        if (library != nullptr && library->isAcquired())
            library->release(FALSE);
        library.reset();
        BrushFixture::TearDown();
    }
    std::unique_ptr<MEDIUM_LIBRARY> library;
};

TEST_F(MediaPresets, TheMenusPresetsGiveTheWorkingEntryTheirBrush)
{
    CMediaPresets presets;
    presets.Load();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_STREQ(presets.MediumName(), "Default");
    ASSERT_EQ(presets.EntryCount(), 5);
    // Entry 0 is the working entry and 1 to 4 are the presets, so the highest preset used below,
    // 4, needs all five entries.
    EXPECT_EQ(presets.CurrentEntry(), presets.Entry(0));
    const struct {
        uint32_t command;
        int preset;
    } cases[] = {{CMediaPresets::ID_STANDARD, 1}, {CMediaPresets::ID_SINGLE_PIXEL, 4}, {CMediaPresets::ID_THICKER, 2}};
    for (const auto &c : cases) {
        ASSERT_EQ(CMediaPresets::PresetOfCommand(c.command), c.preset);
        // Brush and name are read before the call, because ApplyPreset writes to the entries.
        const MEDIUM_BRUSH wanted = brushOf(presets.Entry(c.preset));
        const std::string name = nameOf(presets.Entry(c.preset));
        // Applying stores the palette's brush in the working entry first;
        // the current entry is the working one, so the preset wins.
        BOOL applied = FALSE;
        presets.ApplyPreset(c.preset, &applied);
        EXPECT_TRUE(applied) << c.preset;
        EXPECT_EQ(nameOf(presets.Entry(0)), name);
        const MEDIUM_BRUSH now = brushOf(presets.Entry(0));
        EXPECT_EQ(now.column, wanted.column);
        EXPECT_EQ(now.transparency, wanted.transparency);
        EXPECT_EQ(now.row, wanted.row);
    }
    // A command without a preset gives 0, the index of the working entry, which is never a preset
    // itself.
    EXPECT_EQ(CMediaPresets::PresetOfCommand(32816), 0);
}

TEST_F(MediaPresets, TooFewPresetsApplyNothingAndTooManyEntriesStopAt32)
{
    CMediaPresets presets;
    presets.Load(makeLibrary({{"Default", 4}, {"Many", 40}}));
    // Four entries are the working one and three presets, so index 4 lies just past the end.
    ASSERT_EQ(presets.EntryCount(), 4);
    const std::string before = nameOf(presets.Entry(0));
    // Starts as TRUE so that the FALSE below has to come from the call.
    BOOL applied = TRUE;
    presets.ApplyPreset(4, &applied);
    EXPECT_FALSE(applied) << "Single Pixel with three presets";
    EXPECT_EQ(nameOf(presets.Entry(0)), before);
    presets.SelectMedium("Many", FALSE);
    // Of the 40 entries the first 32 are kept, with indices 0 to 31. Index 32 gives null, not one
    // of the eight left out.
    EXPECT_EQ(presets.EntryCount(), 32);
    EXPECT_EQ(nameOf(presets.Entry(31)), "Many 31");
    EXPECT_EQ(presets.Entry(32), nullptr);
    // An unknown name empties the selection; the entries of "Many" do not stay behind.
    presets.SelectMedium("Nothing", FALSE);
    EXPECT_EQ(presets.EntryCount(), 0);
    EXPECT_EQ(presets.CurrentEntry(), nullptr);
}

TEST_F(MediaPresets, TheBrushGoesIntoTheCurrentEntry)
{
    CMediaPresets presets;
    presets.Load(makeLibrary({{"Default", 2}, {"Other", 3}}));
    settings().SetShape(1);
    settings().SetRow(3);
    settings().SetColumn(9);
    // Opacity is a fraction, while the entry keeps transparency in percent: 0.75 is stored as 100
    // - 75 = 25. The level of 40 becomes the spacing unchanged.
    CBrushBox::instance().setCurrentOpacity(0.75f);
    CBrushBox::instance().setCurrentLevel(40);
    presets.StoreBrush();
    // makeLibrary gave this entry no numbers but 0 and 10, so the 25, 1, 3, 9 and 40 checked here
    // can only come from StoreBrush.
    const MEDIUM_BRUSH stored = brushOf(presets.Entry(0));
    EXPECT_EQ(stored.transparency, 25);
    EXPECT_EQ(stored.category, 1);
    EXPECT_EQ(stored.row, 3);
    EXPECT_EQ(stored.column, 9);
    EXPECT_EQ(stored.spacing, 40);
    // Another medium keeping the shape: its first entry takes shape 1.
    presets.SelectMedium("Other", TRUE);
    // "Other 0" was also made without a 1 among its numbers, so the category was carried over by
    // the TRUE in SelectMedium.
    EXPECT_EQ(brushOf(presets.CurrentEntry()).category, 1);
    CMediaPresets::ENTRY_RECORD *record = nullptr;
    BOOL found = FALSE;
    presets.GetCurrentEntry(&record, &found);
    // Checked first with ASSERT, because record may still be null when nothing was found.
    ASSERT_TRUE(found);
    // The record names both levels: the group as mediumName and the entry within it as brushName.
    EXPECT_EQ(record->mediumName, "Other");
    EXPECT_EQ(record->brushName, "Other 0");
}

} // namespace
} // namespace panels_test
