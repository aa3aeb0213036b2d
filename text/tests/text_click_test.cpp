// Clicks on a selected text lens (glyph picking, the edit request) and the
// Edit Text round through the text-editing command.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "effects/tests/picture_fixtures.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "geometry/tests/text_font_fixture.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/graphic_select_host.h"
#include "platform/tests/dejavu_fixture.h"
#include "shapesets/poly_gc.h"
#include "shapesets/shape_list.h"
#include "text/tests/text_lens_builder.h"
#include "text/text_op.h"

namespace {

// A text-editing command that records what it was given and answers from
// a script: the text it puts in (null: leaves the operation) and its answer.
class SCRIPTED_TEXT_EDIT : public TEXT_EDIT_COMMAND {
public:
    // Stands in for the editing dialog: it first records the request flag and the text the
    // operation holds, then applies the scripted text, then answers. The recording must come
    // first, since setParams overwrites the text.
    Boolean editTextOp(TEXT_OP *op) override
    {
        ++calls;
        sawEditRequest = op->viewEditRequest();
        const char *text = nullptr;
        op->viewParams(nullptr, &text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        seenText = text != nullptr ? text : "<null>";
        // The text is put in whatever the answer will be, so a cancelled edit leaves a changed
        // operation behind and the test can see that the lens did not follow.
        if (newText != nullptr)
            op->setParams(newText, int32_t(std::strlen(newText)), 0, 0, 0, FALSE, nullptr, 0);
        return answer;
    }
    // Borrowed, not copied: the string has to live until the edit has run.
    const char *newText = nullptr;
    Boolean answer = FALSE;
    int calls = 0;
    Boolean sawEditRequest = FALSE;
    std::string seenText;
};

// Selecting as the selecting tool would: straight into the selection.
class CLICK_SELECTION_ADDER : public GRAPHIC_SELECT_HOST {
public:
    // Only adds: with add false, or for a graphic that is no lens or null, nothing happens. The
    // listed test keeps a lens from being entered twice.
    void selectThroughTool(PICTURE *target, INT_OBJECT *graphic, Boolean add) override
    {
        SELECTION *selection = nullptr;
        target->viewSelection(&selection);
        Boolean listed = FALSE;
        auto *lens = dynamic_cast<LENS *>(graphic);
        if (lens != nullptr)
            selection->isLensSelected(lens, &listed);
        if (lens != nullptr && add && !listed)
            selection->addLens(lens, TRUE);
    }
};

// Each test gets a picture with an editor on it, both current in the session, plus the scripted
// command and the selector. The tests send clicks to a text operation and read the picked glyph
// range back from the text shape of the lens.
class TextClicks : public PictureEffectTest {
protected:
    void SetUp() override
    {
        if (!dejaVuInstalled())
            GTEST_SKIP() << DEJAVU_MISSING;
        PictureEffectTest::SetUp();
        path = std::make_unique<TY_PATH>(temp.path("clicks.tsy").c_str());
        picture = greyPicture(path.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        session->setCurrentPicture(picture);
        editor = std::make_unique<BRED>(picture);
        session->setCurrentBred(editor.get());
        // The pick anchor is static, so one left by an earlier test would otherwise be the start
        // of the first drag here.
        POLY_GC::resetPickAnchor();
        // Keeps the command installed before, so that TearDown can put it back.
        previousCommand = TEXT_EDIT_COMMAND::install(&command);
        GRAPHIC_SELECT_HOST::install(&selector);
    }
    void TearDown() override
    {
        // All the undoing sits behind this test because a skipped SetUp has installed nothing. The
        // command and the selector are members and must be uninstalled before they die, and the
        // editor goes before the picture it was made for.
        if (picture != nullptr) {
            resetErrorState();
            TEXT_EDIT_COMMAND::install(previousCommand);
            GRAPHIC_SELECT_HOST::install(nullptr);
            session->setCurrentBred(nullptr);
            editor.reset();
            session->setCurrentPicture(nullptr);
            picture->close(FALSE);
            delete picture;
        }
        PictureEffectTest::TearDown();
    }
    LENS *addText(const char *text, const LONG_POINT &start) { return addTestTextLens(picture, text, start); }
    // The order of the arguments matters, since the operation under test looks at the first
    // selected lens. An empty list just clears the selection.
    void select(std::initializer_list<LENS *> lenses)
    {
        picture->clearSelection(FALSE);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        for (LENS *lens : lenses)
            selection->addLens(lens, TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    static POLY_GC *textOf(LENS *lens) { return regionTextShape(lens->viewRegion()); }
    // The centre of glyph i's box.
    static FLOAT_POINT glyphCentre(LENS *lens, int32_t i)
    {
        GEOM_COMP *glyph = nullptr;
        // The text shape keeps its glyphs as a list of components, counted from zero: in "ABCDE",
        // index 1 is B. The centre of the box keeps the point clear of the neighbouring glyphs'
        // edges.
        textOf(lens)->viewActiveList()->viewAt(Ordinal(i), &glyph);
        FLOAT_BBOX b;
        glyph->viewBBox(b);
        return FLOAT_POINT((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    // Both ends are inclusive glyph indices: 1 to 1 is one glyph, 1 to 3 is three. An end of -1
    // means that nothing is picked.
    static std::pair<int16_t, int16_t> rangeOf(LENS *lens)
    {
        int16_t start = 0, end = 0;
        textOf(lens)->viewGCIdx(start, end);
        return {start, end};
    }

    std::unique_ptr<TY_PATH> path;
    PICTURE *picture = nullptr;
    std::unique_ptr<BRED> editor;
    SCRIPTED_TEXT_EDIT command;
    CLICK_SELECTION_ADDER selector;
    TEXT_EDIT_COMMAND *previousCommand = nullptr;
};

enum CLICK_KIND { CLICK_PRESS, CLICK_DRAG, CLICK_RELEASE };

// A gesture on "ABCDE": each step's event, where it lands (a glyph, or -1
// for a point off the text), and the range, completion and edit request
// it leaves.
TEST_F(TextClicks, PressDragAndReleasePickGlyphsOfTheSelectedText)
{
    LENS *lens = addText("ABCDE", LONG_POINT(4, 8));
    select({lens});
    MODIFY_TEXT_OP op;
    // One gesture state runs through all rows. The press on B sets the anchor to 1, and the
    // release at C does not drop it, so the later drag to A gives 0 to 1, with the ends put in
    // rising order. A press sets a new anchor, which is why E alone gives 4 to 4.
    const struct {
        const char *name;
        CLICK_KIND kind;
        int32_t glyph;
        int16_t start, end;
        Boolean done, editRequest;
    } steps[] = {
        {"press on B picks it", CLICK_PRESS, 1, 1, 1, FALSE, TRUE},
        {"drag to D extends", CLICK_DRAG, 3, 1, 3, FALSE, FALSE},
        {"release on C ends at C", CLICK_RELEASE, 2, 1, 2, TRUE, FALSE},
        {"drag back before the anchor", CLICK_DRAG, 0, 0, 1, FALSE, FALSE},
        {"press off the text clears", CLICK_PRESS, -1, 0, -1, FALSE, FALSE},
        {"press on E picks it alone", CLICK_PRESS, 4, 4, 4, FALSE, TRUE},
    };
    for (const auto &s : steps) {
        // Cleared before each step, so a TRUE afterwards comes from this event and not from an
        // earlier press.
        op.setEditRequest(FALSE);
        const FLOAT_POINT at = s.glyph >= 0 ? glyphCentre(lens, s.glyph) : FLOAT_POINT(60, 45);
        // Starts as the opposite of what is expected, so the handler must really write its answer.
        Boolean done = !s.done;
        if (s.kind == CLICK_PRESS) {
            DOWN_EVENT event(at);
            op.handleEvent(event, editor.get(), &done);
        } else if (s.kind == CLICK_DRAG) {
            DRAG_EVENT event(at);
            op.handleEvent(event, &done);
        } else {
            UP_EVENT event(at);
            op.handleEvent(event, &done);
        }
        ASSERT_FALSE(errorPending()) << s.name << ": " << errorMessage[errorLevel];
        EXPECT_EQ(rangeOf(lens), std::make_pair(s.start, s.end)) << s.name;
        EXPECT_EQ(done, s.done) << s.name;
        EXPECT_EQ(op.viewEditRequest(), s.editRequest) << s.name;
    }

    // The other events end the operation and leave the range.
    const FLOAT_POINT on_b = glyphCentre(lens, 1);
    KIND9_EVENT kind9(on_b);
    MOTION_EVENT motion(on_b);
    TY_KEY_EVENT key(on_b, 13);
    MULTI_CLICK_EVENT multi(on_b);
    CURSOR_EVENT cursor(on_b);
    EXIT_EVENT exit_event(on_b);
    // handleEvent is overloaded by event type, so each call is wrapped in a function to let one
    // loop run them all.
    const std::vector<std::pair<const char *, std::function<void(Boolean *)>>> others = {
        {"kind 9", [&](Boolean *d) { op.handleEvent(kind9, d); }},
        {"motion", [&](Boolean *d) { op.handleEvent(motion, d); }},
        {"key", [&](Boolean *d) { op.handleEvent(key, d); }},
        {"multi-click", [&](Boolean *d) { op.handleEvent(multi, d); }},
        {"cursor", [&](Boolean *d) { op.handleEvent(cursor, d); }},
        {"exit", [&](Boolean *d) { op.handleEvent(exit_event, d); }},
    };
    for (const auto &o : others) {
        Boolean done = FALSE;
        o.second(&done);
        EXPECT_TRUE(done) << o.first;
        EXPECT_EQ(rangeOf(lens), std::make_pair(int16_t(4), int16_t(4))) << o.first;
    }
    textOf(lens)->setGCIdx(-1, -1);
}

// The lens's integer box counts with its edges: a press on the right edge
// asks for editing, one pixel further clears the range instead.
TEST_F(TextClicks, TheBoxEdgesBelongToTheText)
{
    LENS *lens = addText("AB", LONG_POINT(4, 8));
    select({lens});
    BBOX box;
    textOf(lens)->viewBBox(box);
    ASSERT_FALSE(box.isEmpty());
    // The fraction of the click is dropped before comparing with the box. With a right edge at 20,
    // a click at 20.9 counts as 20 and is inside, while 21.0 is outside.
    const struct {
        const char *name;
        float x;
        Boolean editRequest;
    } cases[] = {
        {"right edge", float(box.right) + 0.9f, TRUE},
        {"past the right edge", float(box.right) + 1.0f, FALSE},
        {"left edge", float(box.left), TRUE},
    };
    for (const auto &c : cases) {
        // A new operation for each case starts without an edit request, and the range of both
        // glyphs set next makes a clearing visible.
        TEXT_OP op;
        textOf(lens)->setGCIdx(0, 1);
        op.handleTextClick(FLOAT_POINT(c.x, float(box.top + box.bottom) / 2), 0, nullptr);
        ASSERT_FALSE(errorPending()) << c.name << ": " << errorMessage[errorLevel];
        EXPECT_EQ(op.viewEditRequest(), c.editRequest) << c.name;
        if (!c.editRequest) {
            EXPECT_EQ(rangeOf(lens).second, -1) << c.name << ": the range is cleared";
        }
    }
    textOf(lens)->setGCIdx(-1, -1);
}

// Only the first selected lens counts, and only when it holds a text.
TEST_F(TextClicks, OnlyTheFirstSelectedTextLensAnswers)
{
    LENS *first = addText("AB", LONG_POINT(4, 8));
    LENS *second = addText("CD", LONG_POINT(4, 30));
    LENS *plain = nullptr;
    // A plain rectangle that surrounds the point (50, 10) clicked further down, so that click
    // misses no lens; it just finds no text.
    picture->addLens(new REGION(new RECTANGLE(LONG_POINT(40, 2), LONG_POINT(60, 20), RECTANGLE::newArgs()),
                                REGION::newArgs()),
                     &plain);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    TEXT_OP op;
    select({first, second});
    // The click hits a glyph of the second lens, but the first is ahead of it in the selection, so
    // the second one's range stays empty.
    op.handleTextClick(glyphCentre(second, 0), 0, nullptr);
    EXPECT_EQ(rangeOf(second).second, -1) << "the second lens is not looked at";
    op.handleTextClick(glyphCentre(first, 1), 0, editor.get());
    EXPECT_EQ(rangeOf(first), std::make_pair(int16_t(1), int16_t(1)));
    EXPECT_TRUE(op.viewEditRequest());
    // The selected text is the whole text of the lens, although only the glyph B is picked.
    EXPECT_STREQ(op.viewSelectedText(), "AB");

    // Modifying with both selected changes the first only.
    MODIFY_TEXT_OP modify;
    // Fills the operation from the first lens before setParams replaces the text, so the change is
    // made to an operation that already holds that lens's values.
    modify.view(first, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    modify.setParams("XY", 2, 0, 0, 0, FALSE, nullptr, 0);
    modify.performOn(editor.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    EXPECT_STREQ(textOf(first)->viewTextString(), "XY");
    EXPECT_STREQ(textOf(second)->viewTextString(), "CD");

    TEXT_OP other;
    select({plain});
    other.handleTextClick(FLOAT_POINT(50, 10), 0, nullptr);
    EXPECT_FALSE(other.viewEditRequest()) << "a lens without text";
    EXPECT_EQ(other.viewSelectedText(), nullptr);
    select({});
    // The point is on a real glyph, but its lens is no longer selected, and a click does not
    // select it.
    other.handleTextClick(glyphCentre(first, 0), 0, nullptr);
    EXPECT_FALSE(other.viewEditRequest()) << "nothing selected";
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    textOf(first)->setGCIdx(-1, -1);
}

// Edit Text: the command sees the lens's text with the edit request set;
// only a confirmed change is performed, and the request is cleared after.
TEST_F(TextClicks, EditRunsTheCommandOnTheSelectedText)
{
    LENS *lens = addText("Old", LONG_POINT(4, 8));
    MODIFY_TEXT_OP op;
    // Without a selected text there is nothing to edit, so the command is not even called.
    EXPECT_FALSE(op.edit()) << "nothing selected";
    EXPECT_EQ(command.calls, 0);

    select({lens});
    // The rows build on each other: the cancelled edit must leave "Old", and the third row starts
    // from the text the second one confirmed. There the command changes nothing, so performing the
    // operation writes the same text back. The answer of edit is the command's own.
    const struct {
        const char *name;
        const char *newText;
        Boolean answer;
        const char *lensText;
    } cases[] = {
        {"cancelled", "Ignored", FALSE, "Old"},
        {"confirmed", "New text", TRUE, "New text"},
        {"confirmed without a change", nullptr, TRUE, "New text"},
    };
    for (const auto &c : cases) {
        const int calls = command.calls;
        command.newText = c.newText;
        command.answer = c.answer;
        EXPECT_EQ(op.edit(), c.answer) << c.name;
        ASSERT_FALSE(errorPending()) << c.name << ": " << errorMessage[errorLevel];
        EXPECT_EQ(command.calls, calls + 1) << c.name;
        EXPECT_TRUE(command.sawEditRequest) << c.name;
        EXPECT_FALSE(op.viewEditRequest()) << c.name;
        EXPECT_STREQ(textOf(lens)->viewTextString(), c.lensText) << c.name;
    }
    EXPECT_EQ(command.seenText, "New text") << "the operation was filled from the lens";

    // With no command to run, edit answers FALSE even though a text lens is selected.
    TEXT_EDIT_COMMAND::install(nullptr);
    EXPECT_FALSE(op.edit()) << "no command installed";
    TEXT_EDIT_COMMAND::install(&command);
}

} // namespace
