// The text dialogs as models: scale presets, alignments a single-line text
// cannot take, faces missing or typed in any case, OK that stays open, and
// the Replace Text list dialog's groups and what it writes back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "platform/message_host.h"
#include "platform/tests/dejavu_fixture.h"
#include "text/dialogs/replace_text_list_dialog.h"
#include "text/dialogs/text_dialog_base.h"
#include "text/textinfo_list.h"

namespace {

// Drives the text dialogs without any window and checks their fields, return values and the
// messages they raise. A test fills a dialog, then either calls initDialog and the edit methods
// directly, or sets a script on the fixture's host and calls doModal, which hands the dialog to
// that script in place of a user. Messages go to a scripted message host that records them and
// takes queued answers. The list dialog tests also build a record list, let the dialog edit it,
// and read the records back after OK. The hosts and the remembered fit choice are process-wide, so
// the fixture puts them back after each test.
const char JUSTIFY_MARK[] = "\xA5";

class TEXT_SCRIPT_HOST : public TEXT_DIALOG_HOST {
public:
    // Stands in for the user's actions while the dialog is open. It may be left empty: run then
    // only reports the dialog's result.
    std::function<void(CTextDialogBase *)> script;
    int32_t run(CTextDialogBase *dialog) override
    {
        if (script)
            script(dialog);
        // The result is read after the script, so it reflects whatever clickOK did there. A script
        // whose OK was refused must try again or the dialog does not end with OK.
        return dialog->viewResult();
    }
    std::vector<std::string> installedFaces() override
    {
        // Deliberately unsorted, with Arial in two spellings, so that the face list test can see
        // sorting and the merging of names that differ only in case. Wingdings must stay out of
        // it, since the missing face test relies on that.
        return {"Times New Roman", "DejaVu Sans", "Courier New", "Arial", "arial"};
    }
};

class TextDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!dejaVuInstalled())
            GTEST_SKIP() << DEJAVU_MISSING;
        resetErrorState();
        session = std::make_unique<SESSION>();
        installMessageHost(&messages);
        // The host in place before is kept so that TearDown can put it back.
        previousHost = TEXT_DIALOG_HOST::install(&host);
    }
    void TearDown() override
    {
        // Both hosts are members of the fixture and die with it, so the global pointers to them
        // must be withdrawn here.
        TEXT_DIALOG_HOST::install(previousHost);
        installMessageHost(nullptr);
        session.reset();
        // An OK with fit on sets this static, and the next dialog for a new text starts from it.
        // Left set, it would disable the size controls in later tests.
        CDefineTextDialog::lastFit = FALSE;
        resetErrorState();
    }
    std::vector<std::string> shownTitles() const
    {
        std::vector<std::string> titles;
        // A title is the message up to its first line break. Without a break, find gives npos and
        // substr keeps the whole text.
        for (const auto &m : messages.shown)
            titles.push_back(m.text.substr(0, m.text.find('\n')));
        return titles;
    }

    std::unique_ptr<SESSION> session;
    SCRIPTED_MESSAGE_HOST messages;
    TEXT_SCRIPT_HOST host;
    TEXT_DIALOG_HOST *previousHost = nullptr;
};

TEST_F(TextDialogs, ScaleGivesSizeAndPreset)
{
    const struct {
        // The size is base times scale over 100: 24 at 275 gives 66, and 24 at 1 gives 0.24, which
        // becomes 0. A scale need not be a preset to get an index, but one above the last preset,
        // such as 1001, gets -1.
        int32_t scale, base, size, preset;
    } cases[] = {
        {150, 24, 36, 6}, {1, 24, 0, 0}, {100, 24, 24, 5}, {275, 24, 66, 9}, {1000, 10, 100, 14}, {1001, 10, 100, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(CTextDialogBase::fontSizeOf(c.scale, c.base), c.size);
        EXPECT_EQ(CTextDialogBase::presetIndexFor(c.scale), c.preset);
    }

    CDefineTextDialog dialog;
    dialog.setValues(0, "DejaVu Sans", "", 24, "Hello", 0, 0, 0);
    ASSERT_TRUE(dialog.initDialog());
    dialog.editScale(275);
    // 275 is not a preset itself; the list shows 300 for it while the scale stays what was typed.
    EXPECT_EQ(CTextDialogBase::SCALE_PRESETS[dialog.viewPresetSelection()], 300);
    dialog.pickPreset(6);
    EXPECT_EQ(dialog.scale, 150);
    EXPECT_EQ(dialog.scaleText, "150");
    EXPECT_EQ(dialog.viewFontSize(), 36);
    const struct {
        // Scales are held within 1 to 10000, and the text of the field is rewritten to the value
        // kept, so the two cannot disagree.
        int32_t typed, kept;
    } clamps[] = {{0, 1}, {20000, 10000}, {-5, 1}};
    for (const auto &c : clamps) {
        dialog.editScale(c.typed);
        EXPECT_EQ(dialog.scale, c.kept);
        EXPECT_EQ(dialog.scaleText, std::to_string(c.kept));
    }
    // Both spacings are limited to -1000 to 1000.
    dialog.editLetterSpacing(5000);
    dialog.editLineSpacing(-5000);
    EXPECT_EQ(dialog.letterSpacing, 1000);
    EXPECT_EQ(dialog.lineSpacing, -1000);
    EXPECT_TRUE(dialog.changed);
}

TEST_F(TextDialogs, SingleLineTextCannotTakeAJustifyAlignment)
{
    const struct {
        const char *name;
        const char *text;
        int32_t alignment;
        Boolean editing, vertical;
        // The alignment index expected after initDialog. Indices 3 to 5 are the justify kinds,
        // which need more than one line: 4 with "One line" settles at 0, but stays 4 with
        // "One\r\nTwo".
        int32_t settled;
        // Whether the justify entries carry JUSTIFY_MARK and refuse to be picked. That happens for
        // a single line being edited; a new single-line text also falls back to 0, yet its entries
        // stay unmarked and can be picked.
        Boolean marked;
        const char *first;
    } cases[] = {
        {"editing one line falls back to Left", "One line", 4, TRUE, FALSE, 0, TRUE, "Left"},
        {"editing two lines keeps justify", "One\r\nTwo", 4, TRUE, FALSE, 4, FALSE, "Left"},
        {"a new text falls back to Left at initialisation", "One line", 5, FALSE, FALSE, 0, FALSE, "Left"},
        {"vertical relabels and keeps the index", "One\r\nTwo", 2, TRUE, TRUE, 2, FALSE, "Top"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CDefineTextDialog dialog;
        dialog.setValues(0, "DejaVu Sans", "", 24, c.text, c.alignment, 0, 0);
        dialog.setEditing(c.editing);
        dialog.setFlags(c.vertical ? 1 : 0, 7, 8);
        ASSERT_TRUE(dialog.initDialog());
        EXPECT_EQ(dialog.alignment, c.settled);
        const auto &entries = dialog.viewAlignmentEntries();
        ASSERT_EQ(entries.size(), 6u);
        EXPECT_EQ(entries[0], c.first);
        EXPECT_EQ(entries[3], std::string(c.marked ? JUSTIFY_MARK : "") + "Word Justify");
        if (c.marked) {
            // A refused pick must leave no trace: neither the alignment nor the flag that records
            // a user's choice may move.
            EXPECT_FALSE(dialog.pickAlignment(3));
            EXPECT_EQ(dialog.alignment, c.settled);
            EXPECT_FALSE(dialog.alignmentTouched);
        } else {
            EXPECT_TRUE(dialog.pickAlignment(3));
            EXPECT_EQ(dialog.alignment, 3);
        }
    }

    CDefineTextDialog switching;
    switching.setValues(0, "DejaVu Sans", "", 24, "One\r\nTwo", 5, 0, 0);
    switching.setEditing(TRUE);
    ASSERT_TRUE(switching.initDialog());
    // Losing the second line while the dialog is open moves justify to index 1, not to the 0 that
    // initialisation settles on. The entries are marked again at once.
    switching.editText("Now one line");
    EXPECT_EQ(switching.alignment, 1);
    EXPECT_EQ(switching.viewAlignmentEntries()[5], std::string(JUSTIFY_MARK) + "Stretch Justify");
    // Changing direction swaps the labels only; the chosen index keeps its place.
    switching.clickDirection(TRUE);
    EXPECT_EQ(switching.viewAlignmentEntries()[2], "Bottom");
    EXPECT_EQ(switching.alignment, 1);
}

TEST_F(TextDialogs, FacesAreListedOnceFoundByPrefixAndNormalised)
{
    CDefineTextDialog dialog;
    // The lower-case prefix finds the full name, and this tidying does not count as a change by
    // the user. The style name is passed empty and is filled in from style index 2.
    dialog.setValues(2, "dejavu", "", 24, "Hello", 0, 0, 0);
    ASSERT_TRUE(dialog.initDialog());
    EXPECT_EQ(dialog.viewFaceList(),
              (std::vector<std::string>{"Arial", "Courier New", "DejaVu Sans", "Times New Roman"}));
    EXPECT_EQ(dialog.faceName, "DejaVu Sans");
    EXPECT_FALSE(dialog.changed);
    EXPECT_EQ(dialog.styleName, "Bold");

    const struct {
        // A typed name that matches nothing takes the next face in sorted order: no face starts
        // with B, so "B" gives Courier New. "zzz" sorts after them all and gives the last one.
        const char *typed, *kept;
    } cases[] = {{"times new roman", "Times New Roman"}, {"B", "Courier New"}, {"zzz", "Times New Roman"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        dialog.typeFace(c.typed);
        // Index 9 is beyond the styles of these faces, so after OK the style is back at index 0,
        // Regular.
        dialog.selectStyle(9);
        ASSERT_TRUE(dialog.clickOK());
        EXPECT_EQ(dialog.faceName, c.kept);
        EXPECT_EQ(dialog.styleIndex, 0);
        EXPECT_EQ(dialog.styleName, "Regular");
    }
}

TEST_F(TextDialogs, MissingFaceIsReplacedOrCancelsTheDialog)
{
    CDefineTextDialog dialog;
    dialog.setValues(0, "Wingdings", "", 24, "Hello", 0, 0, 0);
    ASSERT_TRUE(dialog.initDialog());
    // Initialisation has its own fallback for a missing face. By the rule for typed names,
    // Wingdings would sort past the end and give Times New Roman instead.
    EXPECT_EQ(dialog.faceName, "Courier New");
    EXPECT_TRUE(dialog.changed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("The font named \"Wingdings\" hasn't been installed"), std::string::npos);

    // Escape on the one-button notice answers the second button's index.
    messages.answers.push_back(1);
    CDefineTextDialog cancelled;
    cancelled.setValues(0, "Wingdings", "", 24, "Hello", 0, 0, 0);
    // With no script set, nothing clicks Cancel here; the queued answer alone leads to this
    // result.
    EXPECT_EQ(cancelled.doModal(), TEXT_DIALOG_CANCEL);
    EXPECT_EQ(cancelled.faceName, "Wingdings") << "initialisation stopped at the message";
}

TEST_F(TextDialogs, OKStaysOpenOnAnEmptyTextOrAFailedOutlineCheck)
{
    std::vector<std::string> steps;
    host.script = [&](CTextDialogBase *d) {
        auto *dialog = static_cast<CDefineTextDialog *>(d);
        dialog->editText("");
        EXPECT_FALSE(dialog->isOKEnabled());
        // clickOK is called although the button is disabled, to show that it checks the text
        // itself. It returns true only when the dialog ends.
        steps.push_back(dialog->clickOK() ? "ended" : "open");
        dialog->editText("Edited");
        // Scale 1 of base 24 gives font size 0, which OK refuses with the font size message.
        dialog->editScale(1);
        steps.push_back(dialog->clickOK() ? "ended" : "open");
        // A refused OK keeps the edits, so the user can correct just the value at fault.
        EXPECT_EQ(dialog->text, "Edited");
        EXPECT_EQ(dialog->scale, 1);
        dialog->editScale(150);
        steps.push_back(dialog->clickOK() ? "ended" : "open");
    };
    CDefineTextDialog dialog;
    dialog.setValues(0, "DejaVu Sans", "", 24, "Hello", 0, 0, 0);
    EXPECT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
    EXPECT_EQ(steps, (std::vector<std::string>{"open", "open", "ended"}));
    // One message for each refusal and none for the OK that succeeds.
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Text", "Font size is too small"}));
    EXPECT_EQ(dialog.viewFontSize(), 36);
    EXPECT_EQ(dialog.text, "Edited");
}

TEST_F(TextDialogs, FitDisablesSizeControlsAndCarriesOverForNewTexts)
{
    host.script = [](CTextDialogBase *dialog) {
        EXPECT_TRUE(dialog->areSizeControlsEnabled());
        dialog->clickFit();
        EXPECT_FALSE(dialog->areSizeControlsEnabled());
        dialog->clickOK();
    };
    CDefineTextDialog first;
    first.setValues(0, "DejaVu Sans", "", 24, "Hello", 0, 0, 0);
    ASSERT_EQ(first.doModal(), TEXT_DIALOG_OK);
    EXPECT_TRUE(CDefineTextDialog::lastFit);

    host.script = [](CTextDialogBase *dialog) {
        EXPECT_TRUE(dialog->fit);
        EXPECT_FALSE(dialog->areSizeControlsEnabled());
        dialog->clickOK();
    };
    CDefineTextDialog second;
    second.setValues(0, "DejaVu Sans", "", 24, "Hello", 0, 0, 0);
    ASSERT_EQ(second.doModal(), TEXT_DIALOG_OK);

    host.script = [](CTextDialogBase *dialog) {
        EXPECT_FALSE(dialog->fit);
        dialog->clickOK();
    };
    CDefineTextDialog editing;
    // The setup differs from the second dialog only in this call: an existing text does not
    // inherit the fit remembered from a new one.
    editing.setEditing(TRUE);
    editing.setValues(0, "DejaVu Sans", "", 24, "Hello", 0, 0, 0);
    ASSERT_EQ(editing.doModal(), TEXT_DIALOG_OK);
    EXPECT_TRUE(editing.isFitShown());
}

// ---- Replace Text list

struct TEXT_ROW {
    uint32_t lens;
    const char *face;
    int32_t size;
    const char *text;
    int32_t letter = 0;
};

// Builds a list the caller owns. The dialogs get only a raw pointer to it, so each test declares
// the list before the dialog and it outlives it. The records start with fitToFrame 1 and replace
// 0.
std::unique_ptr<TEXTINFO_LIST> textRows(const std::vector<TEXT_ROW> &rows)
{
    auto list = std::make_unique<TEXTINFO_LIST>();
    for (const TEXT_ROW &r : rows)
        list->addATextInfo(r.lens, r.face, 0, r.size, 0, 1, r.letter, 0, 0, 1, 0, 0, r.text);
    return list;
}

TEST_F(TextDialogs, UniformGroupTakesTheNewSizeInEveryRecord)
{
    auto list = textRows({{5, "DejaVu Sans", 24, "Title"}, {5, "DejaVu Sans", 24, "Title"},
                          {5, "DejaVu Sans", 24, "Title"}});
    host.script = [](CTextDialogBase *d) {
        auto *dialog = static_cast<CReplaceTextListDialog *>(d);
        // A failed ASSERT in a lambda leaves only the script, not the test; the test then stops at
        // its own check of doModal's result.
        ASSERT_EQ(dialog->viewGroups().size(), 1u);
        EXPECT_TRUE(dialog->viewGroups()[0].uniform);
        // The records start fitted to their frames, so the size controls are off until the fit is
        // clicked away. The scale of 200 then turns size 24 into 48.
        EXPECT_FALSE(dialog->areSizeControlsEnabled());
        dialog->clickFit();
        EXPECT_TRUE(dialog->areSizeControlsEnabled());
        dialog->editScale(200);
        dialog->clickOK();
    };
    CReplaceTextListDialog dialog;
    dialog.setList(list.get());
    ASSERT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
    EXPECT_TRUE(dialog.replaced);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list->viewRecord(i)->size, 48);
        EXPECT_EQ(list->viewRecord(i)->replace, 1u);
        EXPECT_EQ(list->viewRecord(i)->fitToFrame, 0u);
    }
}

TEST_F(TextDialogs, GroupsThatAreNotUniformKeepEachRecordsSize)
{
    // Groups are formed by text: the first two records share one although size and letter spacing
    // differ, which makes it not uniform.
    auto list = textRows({{1, "DejaVu Sans", 20, "Same"}, {2, "DejaVu Sans", 30, "Same", 4},
                          {3, "DejaVu Sans", 20, "Other"}});
    host.script = [](CTextDialogBase *d) {
        auto *dialog = static_cast<CReplaceTextListDialog *>(d);
        EXPECT_EQ(dialog->viewTextList(), (std::vector<std::string>{"Same", "Other"}));
        EXPECT_FALSE(dialog->viewGroups()[0].uniform);
        dialog->clickFit();
        EXPECT_FALSE(dialog->areSizeControlsEnabled());
        // This must have no effect on the records: sizes 20 and 30 stay as they are, rather than
        // becoming 60 and 90.
        dialog->editScale(300);
        dialog->editReplacement("A much longer replacement");
        dialog->clickOK();
    };
    // Kept only to compare addresses. Writing a longer text moves the record, so a pointer taken
    // before OK must not be followed afterwards.
    TEXT_INFO *second_before = list->viewRecord(1);
    CReplaceTextListDialog dialog;
    dialog.setExpanded(FALSE);
    dialog.setList(list.get());
    ASSERT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
    const struct {
        int32_t size, letter;
        const char *text;
        uint32_t replace;
    } expected[] = {{20, 0, "A much longer replacement", 1}, {30, 4, "A much longer replacement", 1},
                    {20, 0, "Other", 0}};
    ASSERT_EQ(list->viewCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TEXT_INFO *r = list->viewRecord(i);
        EXPECT_EQ(r->size, expected[i].size);
        EXPECT_EQ(r->letterSpacing, expected[i].letter);
        EXPECT_STREQ(r->viewText(), expected[i].text);
        // The stored length leaves out the terminating zero and must follow the new text: 25 for
        // the replacement, where "Same" had 4.
        EXPECT_EQ(size_t(r->textLength), std::strlen(r->viewText()));
        EXPECT_EQ(r->replace, expected[i].replace);
    }
    EXPECT_EQ(list->viewRecord(1)->lensId, 2u);
    EXPECT_NE(list->viewRecord(1), second_before);
}

TEST_F(TextDialogs, OKWithoutEditsWritesNothing)
{
    auto list = textRows({{1, "DejaVu Sans", 20, "Keep"}});
    host.script = [](CTextDialogBase *dialog) { dialog->clickOK(); };
    CReplaceTextListDialog dialog;
    dialog.setList(list.get());
    ASSERT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
    EXPECT_FALSE(dialog.replaced);
    // A record's replace flag is set only when its group was edited; a plain OK leaves it at 0 and
    // the fit as it was.
    EXPECT_EQ(list->viewRecord(0)->replace, 0u);
    EXPECT_EQ(list->viewRecord(0)->fitToFrame, 1u);
}

TEST_F(TextDialogs, SwitchingGroupsWritesBackAndRefusesAnEmptyReplacement)
{
    auto list = textRows({{1, "DejaVu Sans", 20, "First"}, {2, "DejaVu Sans", 20, "Second"}});
    host.script = [&](CTextDialogBase *d) {
        auto *dialog = static_cast<CReplaceTextListDialog *>(d);
        // Blanks alone count as empty. Both leaving the group and OK are refused, and the current
        // group stays 0.
        dialog->editReplacement("   ");
        EXPECT_FALSE(dialog->selectGroup(1));
        EXPECT_EQ(dialog->viewCurrentGroup(), 0);
        EXPECT_FALSE(dialog->clickOK());
        dialog->editReplacement("Changed");
        // Leaving a group stores its edit, so "Changed" reaches record 0 although OK is clicked
        // while group 1 is shown. Merely visiting group 1 does not mark its record.
        ASSERT_TRUE(dialog->selectGroup(1));
        EXPECT_EQ(dialog->viewOneLine(), "Second");
        dialog->clickOK();
    };
    CReplaceTextListDialog dialog;
    dialog.setExpanded(FALSE);
    dialog.setList(list.get());
    ASSERT_EQ(dialog.doModal(), TEXT_DIALOG_OK);
    EXPECT_STREQ(list->viewRecord(0)->viewText(), "Changed");
    EXPECT_EQ(list->viewRecord(0)->replace, 1u);
    EXPECT_STREQ(list->viewRecord(1)->viewText(), "Second");
    EXPECT_EQ(list->viewRecord(1)->replace, 0u);
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Replace Text", "Replace Text"}));
}

} // namespace
