// The session's selection and the hosts through which selections and masks
// reach the session: the selection lives in its slot for the session's
// lifetime, orders what it holds by the current picture's lists, tells the
// session's receivers of its changes, and masks and selections see the
// current picture and editor.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "geometry/shape_services.h"
#include "masks/shape_filler.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/tests/session_test_doubles.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/op_bases/attenuator.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/lens.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"
#include "platform/display_surface.h"

namespace {

class SELECTION_RECORDING_OP : public BRED_OP {
public:
    explicit SELECTION_RECORDING_OP(Boolean records) : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), records(records) {}
    Boolean recordsOnCompletion() override { return records; }
    Boolean records;
};

class SessionSelection : public SessionFoldersTest {
protected:
    // A picture file with three lenses, added in the order L0 L1 L2.
    void makePicture(PICTURE &picture)
    {
        picture.create(40, 30, OTYPE_RGBA, 72.0f, nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        for (int i = 0; i < 3; ++i) {
            LENS *lens = nullptr;
            const float at = float(2 + 8 * i);
            picture.addLens(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(at, at, at + 5, at + 5)), REGION::newArgs()),
                            &lens);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            lenses.push_back(lens);
        }
    }
    template <class MEMBER, int32_t TYPE> std::vector<PERS_OBJECT *> membersOf(TYPED_PERS_LIST<MEMBER, TYPE> &list)
    {
        std::vector<PERS_OBJECT *> members;
        MEMBER *member = nullptr;
        Boolean found = FALSE;
        list.pushPosition();
        for (list.viewFirst(&member, &found); found; list.viewNext(&member, &found))
            members.push_back(member);
        list.popPosition();
        return members;
    }
    std::vector<PERS_OBJECT *> expected(std::initializer_list<int> order)
    {
        std::vector<PERS_OBJECT *> objects;
        for (int i : order)
            objects.push_back(lenses[size_t(i)]);
        return objects;
    }

    std::vector<LENS *> lenses;
};

TEST_F(SessionSelection, TheSelectionLivesInSlot33ForTheSessionsLifetime)
{
    {
        SESSION session;
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        SELECTION *selection = nullptr;
        session.viewSelection(&selection);
        ASSERT_NE(selection, nullptr);
        EXPECT_EQ(session.viewSlot(33), selection);
        EXPECT_TRUE(selection->viewNotifyFlag());
        EXPECT_EQ(selection->viewMode(), SELECTION_NONE);
        // The slot is the session's own.
        int other = 0;
        session.setSlot(33, &other);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
        EXPECT_EQ(session.viewSlot(33), selection);
        EXPECT_NE(SELECTION::viewHost(), nullptr);
        EXPECT_NE(ATTENUATOR_HOST::current(), nullptr);
    }
    // Gone with the session: no host is left to answer for it.
    EXPECT_EQ(SELECTION::viewHost(), nullptr);
    EXPECT_EQ(ATTENUATOR_HOST::current(), nullptr);
}

// The selection goes in order of the current picture's lists and every
// notifying change reaches the lens editor and, while no operation that
// records itself on completion is being performed, the Options palette.
TEST_F(SessionSelection, SelectionFollowsTheCurrentPictureAndReachesTheReceivers)
{
    SESSION session;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    std::vector<std::string> log;
    LOGGING_RECEIVER locator("locator", &log), lens("lens", &log), options("options", &log);
    session.setChangeReceiver(SESSION::LOCATOR, &locator);
    session.setChangeReceiver(SESSION::LENS_EDITOR, &lens);
    session.setChangeReceiver(SESSION::OPTIONS, &options);
    TY_PATH path(dir.path("selected.tsy").c_str());
    PICTURE picture(&path);
    makePicture(picture);
    SELECTION *selection = nullptr;
    session.viewSelection(&selection);

    // Without a current picture there is nothing to order by and nobody is
    // told.
    selection->insertLens(lenses[2], TRUE);
    selection->insertLens(lenses[0], TRUE);
    EXPECT_EQ(membersOf(selection->viewLensList()), expected({2, 0}));
    EXPECT_TRUE(log.empty());
    selection->removeAll(TRUE);
    EXPECT_TRUE(log.empty());

    session.setCurrentPicture(&picture);
    log.clear();
    selection->insertLens(lenses[2], TRUE);
    selection->insertLens(lenses[0], TRUE);
    selection->addLens(lenses[1], TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(membersOf(selection->viewLensList()), expected({0, 2, 1}));
    EXPECT_EQ(membersOf(selection->viewItemList()), expected({0, 1, 2}));
    EXPECT_EQ(log, (std::vector<std::string>{"lens SELc", "options SELc", "lens SELc", "options SELc", "lens SELc",
                                             "options SELc"}));

    struct CASE {
        const char *name;
        Boolean notify;
        int recording; // slot 12: 0 empty, 1 records on completion, 2 does not
        std::vector<std::string> heard;
    };
    SELECTION_RECORDING_OP records(TRUE), plain(FALSE);
    const CASE cases[] = {
        {"silent", FALSE, 0, {}},
        {"no operation", TRUE, 0, {"lens SELc", "options SELc"}},
        {"operation records on completion", TRUE, 1, {"lens SELc"}},
        {"operation does not record", TRUE, 2, {"lens SELc", "options SELc"}},
    };
    for (const CASE &c : cases) {
        log.clear();
        session.setSlot(12, c.recording == 1 ? static_cast<BRED_OP *>(&records)
                            : c.recording == 2 ? static_cast<BRED_OP *>(&plain)
                                               : nullptr);
        selection->removeLens(lenses[1], c.notify);
        selection->addLens(lenses[1], FALSE);
        EXPECT_EQ(log, c.heard) << c.name;
    }
    session.setSlot(12, nullptr);
    EXPECT_FALSE(errorPending());
    selection->removeAll(FALSE);
    for (LENS *l : lenses)
        EXPECT_EQ(l->viewSelectionMark(), 0);
    session.setCurrentPicture(nullptr);
    picture.commit();
    picture.close(TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// A selection left holding objects is emptied when the session ends: its
// outlines are taken off the current picture, the receivers are told once
// and the objects are no longer marked; nothing of it is left behind.
TEST_F(SessionSelection, TheSessionEndsWithItsSelectionEmptied)
{
    std::vector<std::string> log;
    LOGGING_RECEIVER lens("lens", &log);
    RECORDING_PICTURE_OPS ops;
    TY_PATH path(dir.path("ending.tsy").c_str());
    PICTURE picture(&path);
    // Lenses of no picture: the test deletes them with their regions.
    std::vector<std::unique_ptr<LENS>> held;
    std::vector<std::unique_ptr<REGION>> regions;
    {
        SESSION session;
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        for (int i = 0; i < 2; ++i) {
            regions.push_back(
                std::make_unique<REGION>(new PIC_TEST_SHAPE(FLOAT_BBOX(1.0f + i, 1, 4, 4)), REGION::newArgs()));
            held.push_back(std::make_unique<LENS>(regions.back().get(), LENS::newArgs()));
        }
        session.setChangeReceiver(SESSION::LENS_EDITOR, &lens);
        // A picture whose file is not open gives no order: the lenses go
        // in as they come.
        session.setCurrentPicture(&picture);
        SELECTION *selection = nullptr;
        session.viewSelection(&selection);
        selection->insertLens(held[1].get(), FALSE);
        selection->insertLens(held[0].get(), FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(membersOf(selection->viewLensList()),
                  (std::vector<PERS_OBJECT *>{held[1].get(), held[0].get()}));
        EXPECT_EQ(held[0]->viewSelectionMark(), 1);
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"lens SELc"}));
    EXPECT_EQ(ops.log, (std::vector<std::string>{"erase outlines"}));
    for (const auto &l : held)
        EXPECT_EQ(l->viewSelectionMark(), 0);
    held.clear();
    EXPECT_FALSE(errorPending());
}

// What a mask asks of the picture being edited is the current picture's,
// and nothing without one.
TEST_F(SessionSelection, MasksSeeTheCurrentPictureThroughTheSession)
{
    SESSION session;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TY_PATH path(dir.path("masked.tsy").c_str());
    PICTURE picture(&path);
    makePicture(picture);
    ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
    ASSERT_NE(host, nullptr);
    MASK mask(MASK::newArgs());

    EXPECT_FALSE(host->hasCurrentPicture());
    EXPECT_EQ(mask._syncZoomFactor(), 0);

    session.setCurrentPicture(&picture);
    EXPECT_TRUE(host->hasCurrentPicture());
    EXPECT_EQ(host->viewFastZoomFactor(), picture.viewFastZoomFactor());
    EXPECT_EQ(host->viewOfflineFactor(), 0);
    // Full resolution: a mask works at factor 1.
    EXPECT_EQ(mask._syncZoomFactor(), 1);
    EXPECT_EQ(host->viewRbandLayer(), picture.viewRbandLayer());
    EXPECT_NE(host->viewRbandLayer(), nullptr);
    EXPECT_EQ(host->viewOpRasterMgr(), picture.viewOwnRasterMgr());
    EXPECT_FALSE(host->isDisplaySuspended());
    picture.suspendUpdate();
    EXPECT_TRUE(host->isDisplaySuspended());
    picture.resumeUpdate(0, nullptr, FALSE);
    EXPECT_FALSE(host->isDisplaySuspended());
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];

    // An offline copy, reduced by 4, tells its factor (textures then use
    // their reduced stores).
    picture.commit();
    picture.close(TRUE);
    TY_PATH copy_path(dir.path("masked.offline.tsy").c_str());
    PICTURE copy(&copy_path);
    copy.create(4, &picture);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    session.setCurrentPicture(&copy);
    EXPECT_EQ(host->viewOfflineFactor(), 4);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    session.setCurrentPicture(nullptr);
    copy.close(TRUE);

    session.setCurrentPicture(nullptr);
    EXPECT_FALSE(host->hasCurrentPicture());
    EXPECT_EQ(mask._syncZoomFactor(), 0);
}

// Shapes reach the session through the shape host, and bit-mask maps
// their fill interpreter through the filler: both are the session's for
// its lifetime; the picture size is the current picture's.
TEST_F(SessionSelection, ShapesSeeTheSessionAndTheCurrentPictureSize)
{
    {
        SESSION session;
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        SHAPE_HOST *host = currentShapeHost();
        ASSERT_NE(host, nullptr);
        EXPECT_NE(viewShapeFiller(), nullptr);
        TY_PATH path(dir.path("sized.tsy").c_str());
        PICTURE picture(&path);
        makePicture(picture);
        int32_t w = -1, h = -1;
        EXPECT_FALSE(host->viewPictureSize(w, h)) << "no current picture";
        session.setCurrentPicture(&picture);
        ASSERT_TRUE(host->viewPictureSize(w, h));
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 30);
        session.setCurrentPicture(nullptr);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        // A freehand stroke's start: the dense flag, the pressure setting
        // and the tool.
        EXPECT_FALSE(host->isDenseStroke());
        for (Boolean dense : {TRUE, FALSE}) {
            session.setDenseStrokes(dense);
            EXPECT_EQ(host->isDenseStroke(), dense);
        }
        for (Boolean available : {FALSE, TRUE}) {
            session.setPressureAvailable(available);
            EXPECT_EQ(host->isPressureStroke(), session.usePressure());
        }
        ASSERT_NE(session.viewToolSwitcher(), nullptr);
        EXPECT_EQ(host->viewToolCode(), session.viewToolSwitcher()->viewToolCode());
    }
    EXPECT_EQ(currentShapeHost(), nullptr);
    EXPECT_EQ(viewShapeFiller(), nullptr);
}

// The rubber-band switch and the canvas forwarders act on the current
// picture and editor, and do nothing without them.
TEST_F(SessionSelection, RubberBandSwitchCanvasZoomAndRedraw)
{
    SESSION session;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TY_PATH path(dir.path("shown.tsy").c_str());
    PICTURE picture(&path);
    RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    red.setRGB(1, 0, 0);
    picture.create(200, 100, OTYPE_RGBA, 72.0f, &red);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    SELECTION_HOST *host = SELECTION::viewHost();
    ASSERT_NE(host, nullptr);

    session.toggleRubberBandLayer();
    session.redrawCurrentBred();
    EXPECT_EQ(host->viewCanvasZoomLevel(), 0);
    int32_t setting = -1;
    EXPECT_FALSE(host->viewMoveToolOutline(&setting));

    session.setCurrentPicture(&picture);
    RBAND_REND_LAYER *bands = picture.viewRbandLayer();
    ASSERT_NE(bands, nullptr);
    const Boolean shown = bands->isHidden();
    session.toggleRubberBandLayer();
    EXPECT_NE(bands->isHidden(), shown);
    session.toggleRubberBandLayer();
    EXPECT_EQ(bands->isHidden(), shown);

    OFFSCREEN_SURFACE surface(80, 60);
    {
        BRED editor(&picture, &surface);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(editor.viewCanvas(), nullptr);
        session.setCurrentBred(&editor);
        // 2.5 times the window's width: 1:3.
        EXPECT_EQ(host->viewCanvasZoomLevel(), -2);
        // The window is fetched again from the picture.
        const BBOX &shownBox = editor.viewCanvas()->viewShownDisplayBox();
        const BBOX &window = editor.viewCanvas()->viewWindowBox();
        const int32_t x = (shownBox.left + shownBox.right) / 2 - window.left;
        const int32_t y = (shownBox.top + shownBox.bottom) / 2 - window.top;
        uint8_t *pixel = surface.pixels() + (size_t(y) * 80 + size_t(x)) * 4;
        const uint8_t want[4] = {255, 255, 0, 0};
        ASSERT_EQ(std::memcmp(pixel, want, 4), 0);
        std::memset(surface.pixels(), 7, size_t(80) * 60 * 4);
        session.redrawCurrentBred();
        EXPECT_EQ(std::memcmp(pixel, want, 4), 0);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        session.setCurrentBred(nullptr);
    }
    session.setCurrentPicture(nullptr);
}

} // namespace
