// The text tool's operation through the editor: a click and a confirmed
// text make one new selected text lens at the point; the keys of the click
// and what is selected decide whether it is made; a press on the selected
// text picks its glyphs instead; the rows of the prototype table.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/op_prototypes.h"
#include "editor/progress_bar.h"
#include "editor/session_start_up.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/tool_switcher.h"
#include "effects/tests/picture_fixtures.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "geometry/tests/text_font_fixture.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "platform/progress_host.h"
#include "platform/tests/dejavu_fixture.h"
#include "resources/string_table.h"
#include "shapesets/poly_gc.h"
#include "shapesets/shape_list.h"
#include "text/define_text_op.h"
#include "text/tests/text_lens_builder.h"
#include "text/text_rows.h"

namespace {

// The text dialog as the user answers it: the text it puts in (with the
// test font, no start point, as the application's command does) and
// whether it confirms.
class DEFINE_TEXT_DIALOG_STAND_IN : public TEXT_EDIT_COMMAND {
public:
    Boolean editTextOp(TEXT_OP *op) override
    {
        ++calls;
        sawEditRequest = op->viewEditRequest();
        const TY_FONT font = dejaVuTestFont(16);
        op->setParams(text.c_str(), int32_t(text.size()), 0, 0, 0, FALSE, &font, 0);
        return answer;
    }
    std::string text = "Hi";
    Boolean answer = TRUE;
    int calls = 0;
    Boolean sawEditRequest = FALSE;
};

// Builds the text rows with the table, as the program's start-up does.
class TEXT_ROWS_START_UP : public SESSION_START_UP {
public:
    void installPrototypeRows() override { installTextRows(); }
    void sessionStarted(SESSION *) override {}
    void sessionEnding(SESSION *) override {}
};

enum DEFINE_TEXT_HELD { HELD_NOTHING, HELD_REGION, HELD_LENS, HELD_GROUP, HELD_RTOPS };

class DefineTextOp : public PictureEffectTest {
protected:
    void SetUp() override
    {
        if (!dejaVuInstalled())
            GTEST_SKIP() << DEJAVU_MISSING;
        PictureEffectTest::SetUp();
        installTextRows();
        OP_PROTOTYPES::constructAll();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        op = dynamic_cast<DEFINE_TEXT_OP *>(OP_PROTOTYPES::viewOp(PROTO_DEFINE_TEXT));
        ASSERT_NE(op, nullptr);
        op->setMode(DEFINE_TEXT_NEW);
        path = std::make_unique<TY_PATH>(temp.path("define_text.tsy").c_str());
        picture = greyPicture(path.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        session->setCurrentPicture(picture);
        editor = std::make_unique<BRED>(picture);
        session->setCurrentBred(editor.get());
        session->viewToolSwitcher()->setTextVariant(0);
        session->viewToolSwitcher()->setTool(178);
        ASSERT_EQ(session->viewToolSwitcher()->viewCurrentOp(), op);
        POLY_GC::resetPickAnchor();
        previousCommand = TEXT_EDIT_COMMAND::install(&dialog);
        previousProgress = currentProgressHost();
        installProgressHost(&progress);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        if (picture != nullptr) {
            resetErrorState();
            installProgressHost(previousProgress);
            TEXT_EDIT_COMMAND::install(previousCommand);
            session->setCurrentBred(nullptr);
            editor.reset();
            session->setCurrentPicture(nullptr);
            picture->close(FALSE);
            delete picture;
        }
        PictureEffectTest::TearDown();
    }

    void press(float x, float y, int16_t key1 = 0, int16_t key2 = 0)
    {
        DOWN_EVENT event(FLOAT_POINT(x, y), key1, key2);
        editor->handleEvent(event);
    }
    SELECTION *selection()
    {
        SELECTION *s = nullptr;
        picture->viewSelection(&s);
        return s;
    }
    std::vector<LENS *> lenses()
    {
        LENS_LIST *list = nullptr;
        picture->_viewLensList(&list);
        std::vector<LENS *> out;
        LENS *lens = nullptr;
        Boolean found = FALSE;
        for (list->viewFirst(&lens, &found); found; list->viewNext(&lens, &found))
            out.push_back(lens);
        return out;
    }
    LENS *firstSelectedLens()
    {
        LENS *lens = nullptr;
        Boolean found = FALSE;
        selection()->viewLensList().viewFirst(&lens, &found);
        return found ? lens : nullptr;
    }
    LENS *addBoxLens(const LONG_POINT &a, const LONG_POINT &b)
    {
        LENS *lens = nullptr;
        picture->addLens(new REGION(new RECTANGLE(a, b, RECTANGLE::newArgs()), REGION::newArgs()), &lens);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return lens;
    }
    LENS *addTextLens(const char *chars, const LONG_POINT &start) { return addTestTextLens(picture, chars, start); }
    // Puts one thing of a kind in the selection, away from the clicks at
    // the picture's lower right.
    void holdInSelection(DEFINE_TEXT_HELD held)
    {
        switch (held) {
        case HELD_NOTHING: break;
        case HELD_REGION:
            selection()->setRegion(
                new REGION(new RECTANGLE(LONG_POINT(2, 2), LONG_POINT(12, 12), RECTANGLE::newArgs()),
                           REGION::newArgs()),
                FALSE);
            break;
        case HELD_LENS: selection()->addLens(addBoxLens(LONG_POINT(2, 2), LONG_POINT(12, 12)), FALSE); break;
        case HELD_GROUP: {
            LENS *member = addBoxLens(LONG_POINT(2, 2), LONG_POINT(12, 12));
            PICTURE_ROOT *root = nullptr;
            picture->viewPictureRoot(&root);
            GROUP_LIST *groups = nullptr;
            root->viewGroupList(&groups);
            GROUP *group = new GROUP(GROUP::newArgs());
            groups->addAtEnd(group);
            member->setGroup(group);
            group->viewMemberList()->addAtEnd(member);
            selection()->addGroup(group, FALSE);
            break;
        }
        case HELD_RTOPS: {
            RTOP *rtop = nullptr;
            picture->addRtop(&rtop);
            selection()->addRtop(rtop, FALSE);
            break;
        }
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    static POLY_GC *textOf(LENS *lens) { return lens != nullptr ? regionTextShape(lens->viewRegion()) : nullptr; }
    static FLOAT_POINT glyphCentre(LENS *lens, int32_t i)
    {
        GEOM_COMP *glyph = nullptr;
        textOf(lens)->viewActiveList()->viewAt(Ordinal(i), &glyph);
        FLOAT_BBOX b;
        glyph->viewBBox(b);
        return FLOAT_POINT((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    int32_t openProgressLevels() const { return session->viewProgressBar()->viewOpenLevels(); }
    int begins() const
    {
        int n = 0;
        for (const std::string &line : progress.calls)
            n += line.rfind("begin ", 0) == 0 ? 1 : 0;
        return n;
    }

    DEFINE_TEXT_OP *op = nullptr;
    std::unique_ptr<TY_PATH> path;
    PICTURE *picture = nullptr;
    std::unique_ptr<BRED> editor;
    DEFINE_TEXT_DIALOG_STAND_IN dialog;
    RECORDING_PROGRESS_HOST progress;
    TEXT_EDIT_COMMAND *previousCommand = nullptr;
    PROGRESS_HOST *previousProgress = nullptr;
};

// A click with a confirmed text: one new lens, selected alone, holding the
// text laid from the clicked point (truncated), outlined on the picture's
// first rubber-band ordinal and listed in its region layer; the text tool
// is done with the click, and the progress level it opened is closed.
TEST_F(DefineTextOp, AConfirmedClickMakesOneSelectedTextLensAtThePoint)
{
    press(30.8f, 40.6f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    EXPECT_EQ(dialog.calls, 1);
    EXPECT_FALSE(dialog.sawEditRequest) << "the dialog defines a new text";
    EXPECT_TRUE(editor->isCompleted());
    EXPECT_FALSE(editor->isInProgress());
    EXPECT_EQ(op->viewClickPoint(), LONG_POINT(30, 40));
    EXPECT_EQ(op->viewMode(), DEFINE_TEXT_NEW);

    const std::vector<LENS *> made = lenses();
    ASSERT_EQ(made.size(), 1u);
    POLY_GC *text = textOf(made[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->viewTextString(), "Hi");
    EXPECT_EQ(text->viewText()->viewStartPoint(), LONG_POINT(30, 40));
    // The first line's glyphs stand on the point and run to its right.
    BBOX box;
    text->viewBBox(box);
    EXPECT_GE(box.left, 30);
    EXPECT_LT(box.left, 30 + 16);
    EXPECT_LT(box.top, 40);
    EXPECT_GE(box.bottom, 40 - 1);

    EXPECT_EQ(selection()->viewMode(), SELECTION_LENS);
    EXPECT_EQ(selection()->viewLensList().viewCount(), 1);
    EXPECT_EQ(firstSelectedLens(), made[0]);
    EXPECT_TRUE(picture->viewRbandLayer()->isInOrdinal(text, 1));
    EXPECT_TRUE(picture->viewRegionLayer()->isListed(made[0]->viewRegion()));

    EXPECT_EQ(openProgressLevels(), 0);
    ASSERT_EQ(begins(), 1);
    const std::string title = std::string("begin ") + loadString(1) + "|" + op->viewName();
    EXPECT_EQ(progress.calls.front(), title);
    EXPECT_EQ(progress.calls.back(), "end");
}

// The keys of the click against what is selected.  Shift (802) and the
// first key word -1 (803) make the text only over nothing (Shift; then as
// a plain click) or over groups, which are given up; the plain click
// (801) gives up any selection.
TEST_F(DefineTextOp, TheClickKeysAndTheSelectionDecideWhetherATextIsMade)
{
    const struct {
        const char *name;
        int16_t key1, key2;
        DEFINE_TEXT_HELD held;
        bool makes;
        int16_t modeAfter;
    } cases[] = {
        {"plain over nothing", 0, 0, HELD_NOTHING, true, DEFINE_TEXT_NEW},
        {"plain over a region", 0, 0, HELD_REGION, true, DEFINE_TEXT_NEW},
        {"plain over a lens", 0, 0, HELD_LENS, true, DEFINE_TEXT_NEW},
        {"plain over a group", 0, 0, HELD_GROUP, true, DEFINE_TEXT_NEW},
        {"plain over RTOPs", 0, 0, HELD_RTOPS, true, DEFINE_TEXT_NEW},
        {"Shift over nothing", 16, 0, HELD_NOTHING, true, DEFINE_TEXT_NEW},
        {"Shift in the second word over nothing", 17, 16, HELD_NOTHING, true, DEFINE_TEXT_NEW},
        {"Shift over a region", 16, 0, HELD_REGION, false, DEFINE_TEXT_SHIFT},
        {"Shift over a lens", 16, 0, HELD_LENS, false, DEFINE_TEXT_SHIFT},
        {"Shift over a group", 16, 0, HELD_GROUP, true, DEFINE_TEXT_SHIFT},
        {"Shift over RTOPs", 16, 0, HELD_RTOPS, false, DEFINE_TEXT_SHIFT},
        {"-1 over nothing", -1, 0, HELD_NOTHING, false, DEFINE_TEXT_SHIFT_ALT},
        {"-1 over a region", -1, 0, HELD_REGION, false, DEFINE_TEXT_SHIFT_ALT},
        {"-1 over a lens", -1, 0, HELD_LENS, false, DEFINE_TEXT_SHIFT_ALT},
        {"-1 over a group", -1, 0, HELD_GROUP, true, DEFINE_TEXT_SHIFT_ALT},
        {"-1 over RTOPs", -1, 0, HELD_RTOPS, false, DEFINE_TEXT_SHIFT_ALT},
    };
    for (const auto &c : cases) {
        picture->clearSelection(FALSE);
        holdInSelection(c.held);
        const int32_t mode_before = selection()->viewMode();
        const size_t lenses_before = lenses().size();
        press(36.0f, 40.0f, c.key1, c.key2);
        ASSERT_FALSE(errorPending()) << c.name << ": " << errorMessage[errorLevel];
        EXPECT_TRUE(editor->isCompleted()) << c.name;
        EXPECT_EQ(op->viewMode(), c.modeAfter) << c.name;
        EXPECT_EQ(openProgressLevels(), 0) << c.name;
        const std::vector<LENS *> now = lenses();
        if (c.makes) {
            ASSERT_EQ(now.size(), lenses_before + 1) << c.name;
            EXPECT_NE(textOf(now.back()), nullptr) << c.name;
            EXPECT_EQ(selection()->viewMode(), SELECTION_LENS) << c.name;
            EXPECT_EQ(selection()->viewLensList().viewCount(), 1) << c.name;
            EXPECT_EQ(firstSelectedLens(), now.back()) << c.name << ": the new lens alone is selected";
            EXPECT_EQ(selection()->viewGroupList().viewCount(), 0) << c.name;
        } else {
            EXPECT_EQ(now.size(), lenses_before) << c.name;
            EXPECT_EQ(selection()->viewMode(), mode_before) << c.name << ": the selection stays";
        }
    }
}

// An empty text fails in performing with -40100 and no message, and adds
// nothing; the progress level opened for it is closed all the same.  A
// cancelled dialog performs nothing and opens no level; a text of blanks
// makes no shape and so nothing else.
TEST_F(DefineTextOp, AnEmptyOrCancelledTextAddsNothing)
{
    dialog.text = "";
    press(20.0f, 30.0f);
    ASSERT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], ERR_DEFINE_TEXT_EMPTY);
    EXPECT_STREQ(errorMessage[errorLevel], "");
    EXPECT_STREQ(errorWhere[errorLevel], "DEFINE_TEXT_OP::performOn( BRED *curr_bred_ptr )");
    resetErrorState();
    EXPECT_TRUE(lenses().empty());
    EXPECT_EQ(selection()->viewMode(), SELECTION_NONE);
    EXPECT_EQ(openProgressLevels(), 0) << "the level is closed after the failure";
    EXPECT_EQ(begins(), 1);
    EXPECT_FALSE(editor->isInProgress());

    progress.calls.clear();
    dialog.text = "Kept out";
    dialog.answer = FALSE;
    press(20.0f, 30.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(dialog.calls, 2);
    EXPECT_TRUE(lenses().empty());
    EXPECT_TRUE(editor->isCompleted());
    EXPECT_EQ(begins(), 0);

    // A text of blanks outlines nothing: no lens and no error.
    dialog.text = "   ";
    dialog.answer = TRUE;
    press(20.0f, 30.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(lenses().empty());
    EXPECT_EQ(selection()->viewMode(), SELECTION_NONE);
    EXPECT_EQ(openProgressLevels(), 0);

    // Performed directly, an operation that never had a text fails alike.
    DEFINE_TEXT_OP fresh;
    fresh.performOn(editor.get());
    EXPECT_EQ(errorCode[errorLevel], ERR_DEFINE_TEXT_EMPTY);
    resetErrorState();
    EXPECT_TRUE(lenses().empty());
}

// A press inside the one selected text lens's box picks its glyphs: no
// dialog, the tool stays in progress, a drag extends the range and the
// release ends the tool.  A press outside the text clears the range and
// defines a new text there.
TEST_F(DefineTextOp, APressOnTheSelectedTextPicksItsGlyphs)
{
    LENS *lens = addTextLens("ABCDE", LONG_POINT(4, 20));
    selection()->addLens(lens, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    const FLOAT_POINT on_b = glyphCentre(lens, 1);
    press(on_b.x, on_b.y);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(dialog.calls, 0);
    EXPECT_TRUE(op->isDraggingText());
    EXPECT_TRUE(editor->isInProgress()) << "the press edits the text: the tool goes on";
    EXPECT_FALSE(editor->isCompleted());
    int16_t first = 0, last = 0;
    textOf(lens)->viewGCIdx(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);

    const FLOAT_POINT on_d = glyphCentre(lens, 3);
    DRAG_EVENT drag(on_d);
    editor->handleEvent(drag);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    textOf(lens)->viewGCIdx(first, last);
    EXPECT_EQ(last, 3);
    EXPECT_TRUE(editor->isInProgress());
    // The pointer moving on keeps the drag going too.
    Boolean done = TRUE;
    MOTION_EVENT motion(on_d);
    op->handleEvent(motion, &done);
    EXPECT_FALSE(done);

    const FLOAT_POINT on_c = glyphCentre(lens, 2);
    UP_EVENT up(on_c);
    editor->handleEvent(up);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    textOf(lens)->viewGCIdx(first, last);
    EXPECT_EQ(last, 2);
    EXPECT_FALSE(op->isDraggingText());
    EXPECT_TRUE(editor->isCompleted());
    EXPECT_FALSE(editor->isInProgress());
    EXPECT_EQ(lenses().size(), 1u);
    // Once the drag has ended, the pointer moving ends the tool at once.
    op->handleEvent(motion, &done);
    EXPECT_TRUE(done);

    // Off the text: the range is cleared and a new text lens made there.
    press(40.0f, 44.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    textOf(lens)->viewGCIdx(first, last);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(dialog.calls, 1);
    EXPECT_EQ(lenses().size(), 2u);
    EXPECT_NE(firstSelectedLens(), lens);
    textOf(lens)->setGCIdx(-1, -1);
}

// What the editor and the switcher ask of the operation, and the events
// that end it at once.
TEST_F(DefineTextOp, AnswersAsTheTextToolWithModifyTextAsItsAlternate)
{
    EXPECT_EQ(op->viewKind(), 60);
    EXPECT_TRUE(op->isEditing());
    EXPECT_FALSE(op->recordsOnCompletion());
    EXPECT_EQ(op->viewType(), 0);
    BRED_OP *alternate = op->viewAltOp();
    EXPECT_EQ(alternate, OP_PROTOTYPES::viewOp(PROTO_MODIFY_TEXT));
    EXPECT_NE(dynamic_cast<MODIFY_TEXT_OP *>(alternate), nullptr);

    const FLOAT_POINT at(5, 5);
    KIND9_EVENT kind9(at);
    TY_KEY_EVENT key(at, 13);
    MULTI_CLICK_EVENT multi(at);
    CURSOR_EVENT cursor(at);
    EXIT_EVENT exit_event(at);
    UP_EVENT up(at);
    Boolean done = FALSE;
    op->handleEvent(kind9, &done);
    EXPECT_TRUE(done) << "kind 9";
    done = FALSE;
    op->handleEvent(key, &done);
    EXPECT_TRUE(done) << "key";
    done = FALSE;
    op->handleEvent(multi, &done);
    EXPECT_TRUE(done) << "multi-click";
    done = FALSE;
    op->handleEvent(cursor, &done);
    EXPECT_TRUE(done) << "kind 5";
    done = FALSE;
    op->handleEvent(exit_event, &done);
    EXPECT_TRUE(done) << "exit";
    done = FALSE;
    op->handleEvent(up, &done);
    EXPECT_TRUE(done) << "release without a drag";
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    // Alt on the press reaches the modify-text operation, which picks
    // glyphs of the selected text and never opens the dialog.
    press(30.0f, 30.0f, 18);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(editor->isAlternate());
    EXPECT_EQ(dialog.calls, 0);
    EXPECT_TRUE(lenses().empty());
}

// A session started with the text rows installed builds both, and the
// text tool picks one of them by its variant.
class DefineTextRows : public SessionFoldersTest {};

TEST_F(DefineTextRows, TheSessionBuildsBothTextRows)
{
    TEXT_ROWS_START_UP startUp;
    SESSION_START_UP *previous = SESSION_START_UP::current();
    SESSION_START_UP::install(&startUp);
    auto *session = new SESSION();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *define = dynamic_cast<DEFINE_TEXT_OP *>(OP_PROTOTYPES::viewOp(PROTO_DEFINE_TEXT));
    auto *modify = dynamic_cast<MODIFY_TEXT_OP *>(OP_PROTOTYPES::viewOp(PROTO_MODIFY_TEXT));
    ASSERT_NE(define, nullptr);
    ASSERT_NE(modify, nullptr);
    EXPECT_EQ(modify->viewKind(), 100);
    TOOL_SWITCHER *switcher = session->viewToolSwitcher();
    switcher->setTextVariant(0);
    switcher->setTool(178);
    EXPECT_EQ(switcher->viewCurrentOp(), define);
    // The tool again by its code changes nothing: another tool first.
    switcher->setTool(179);
    switcher->setTextVariant(1);
    switcher->setTool(178);
    EXPECT_EQ(switcher->viewCurrentOp(), modify);
    switcher->setTextVariant(0);
    delete session;
    SESSION_START_UP::install(previous);
}

} // namespace
