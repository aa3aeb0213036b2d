// Clips and clones performed through a real session and editor and
// recorded in lenses: the recorded copy's raster outlives the session or
// the picture, whichever goes first, and the picture written, closed and
// opened again replays each lens's pixels where its region lies.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_linked_list.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "paint/clip_op.h"
#include "paint/clone_op.h"
#include "paint/session_gi_op_host.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"

namespace {

using RorPixels = std::vector<uint8_t>;

RorPixels rorPixelsOf(PIX_STORE *store, const BBOX &box)
{
    char *buffer = nullptr;
    store->viewPixelBuffer(OTYPE_RGBA, box, &buffer, TRUE, FALSE);
    RorPixels pixels;
    if (buffer != nullptr) {
        const size_t bytes = size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1) * 4;
        pixels.assign(reinterpret_cast<uint8_t *>(buffer), reinterpret_cast<uint8_t *>(buffer) + bytes);
        PIX_STORE::deletePixelBuffer(buffer);
    }
    return pixels;
}

// Every pixel its own when `flat` is off; one grey otherwise.
void rorPaint(PIX_STORE *store, bool flat)
{
    BBOX box;
    store->viewBBox(box);
    char *buffer = nullptr;
    store->viewPixelBuffer(OTYPE_RGBA, box, &buffer, TRUE, FALSE);
    ASSERT_NE(buffer, nullptr);
    const int32_t width = box.right - box.left + 1;
    for (int32_t y = box.top; y <= box.bottom; ++y)
        for (int32_t x = box.left; x <= box.right; ++x) {
            char *p = buffer + (size_t(y - box.top) * size_t(width) + size_t(x - box.left)) * 4;
            p[0] = char(255);
            p[1] = char(flat ? 90 : x * 4);
            p[2] = char(flat ? 90 : y * 5);
            p[3] = char(flat ? 90 : (x * 7 + y * 3) & 255);
        }
    store->setPixelBuffer(buffer, box, PIX_STORE_REPLACE_PIXELS);
    PIX_STORE::deletePixelBuffer(buffer);
}

// A session, a 48 x 40 picture with a pixel of its own at every point and
// an editor on it; the session and the picture are released by the test
// in the order it chooses.
class RasterOpRecordFault : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        openAll();
    }
    // A new session, picture (on a file of its own) and editor.
    void openAll()
    {
        session = std::make_unique<SESSION>();
        painting = std::make_unique<SESSION_GI_OP_HOST>(session.get());
        savedPainting = GRAPHIST_GI_OP_HOST::current();
        painting->install();
        pictureName = dir.path(("ror" + std::to_string(++opened) + ".tsy").c_str());
        TY_PATH path(pictureName.c_str());
        picture = std::make_unique<PICTURE>(&path);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1, 1, 1);
        picture->create(48, 40, OTYPE_RGBA, 72.0f, &white);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        PIX_STORE *work = nullptr;
        picture->viewWorkPixStore(&work);
        ASSERT_NE(work, nullptr);
        rorPaint(work, false);
        picture->commit();
        editor = std::make_unique<BRED>(picture.get());
        session->setCurrentBred(editor.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    }
    void TearDown() override
    {
        resetErrorState();
        if (session != nullptr) {
            session->setCloneDefined(FALSE);
            session->setCloneSource(LONG_POINT(), nullptr, nullptr);
        }
        closeEditor();
        dropPicture();
        dropSession();
        resetErrorState();
        SessionFoldersTest::TearDown();
    }
    void closeEditor()
    {
        if (session != nullptr) session->setCurrentBred(nullptr);
        editor.reset();
    }
    void dropPicture()
    {
        if (picture == nullptr) return;
        picture->forceClose();
        picture.reset();
    }
    void dropSession()
    {
        if (session == nullptr) return;
        GRAPHIST_GI_OP_HOST::install(savedPainting);
        painting.reset();
        session.reset();
    }
    // An op performed through the editor over a new region of the
    // rectangle; the copy the picture recorded in the new lens.
    template <class OP>
    OP *performThroughEditor(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        auto *region = new REGION(new RECTANGLE(LONG_POINT(left, top), LONG_POINT(right, bottom), RECTANGLE::newArgs()),
                                  REGION::newArgs());
        picture->viewRegionLayer()->addRegion(region, FALSE);
        picture->clearSelection(FALSE);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        selection->setRegion(region, FALSE);
        OP op;
        editor->perform(&op);
        if (errorPending()) return nullptr;
        std::vector<LENS *> lenses = listedMembers<LENS>(&selection->viewLensList());
        if (lenses.size() != 1) return nullptr;
        std::vector<BRED_OP *> ops = listedMembers<BRED_OP>(lenses.front()->viewOpList());
        return ops.size() == 1 ? dynamic_cast<OP *>(ops.front()) : nullptr;
    }
    CLIP_OP *clipThroughEditor(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        return performThroughEditor<CLIP_OP>(left, top, right, bottom);
    }

    std::unique_ptr<SESSION> session;
    std::unique_ptr<SESSION_GI_OP_HOST> painting;
    GRAPHIST_GI_OP_HOST *savedPainting = nullptr;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> editor;
    int opened = 0;
    std::string pictureName;
};

} // namespace

// The copy the picture records keeps its raster as an object the picture
// stores, not among the session's scratch stores (whose manager would
// delete it a second time when the session ends): the session may end
// before the picture lets its objects go, or after.
TEST_F(RasterOpRecordFault, TheRecordedRasterOutlivesSessionOrPicture)
{
    const struct {
        const char *name;
        bool sessionFirst;
    } cases[] = {
        {"the session ends first", true},
        {"the picture goes first", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (session == nullptr) openAll();
        ASSERT_FALSE(errorPending());
        CLIP_OP *recorded = clipThroughEditor(6, 5, 20, 17);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
        ASSERT_NE(recorded, nullptr);
        ASSERT_NE(recorded->viewRaster(), nullptr);
        EXPECT_FALSE(session->viewScratchManager()->isListed(recorded->viewRaster()));
        closeEditor();
        if (c.sessionFirst) {
            // The picture's stores go with the session's page lists; its
            // objects, the recorded copy among them, outlive the session.
            picture->forceClose();
            dropSession();
            picture.reset();
        } else {
            dropPicture();
            dropSession();
        }
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        resetErrorState();
    }
}

namespace {

// The gradient the picture is painted with, at a point.
RorPixels rorGradientAt(int32_t x, int32_t y)
{
    return {255, uint8_t(x * 4), uint8_t(y * 5), uint8_t((x * 7 + y * 3) & 255)};
}

} // namespace

// Written, closed and opened again as a new picture, the picture replays
// its clip lens and its clone lens as it did before, the pixels each took
// in its region, whether or not a lens is selected.
TEST_F(RasterOpRecordFault, AReopenedPictureReplaysItsClipAndCloneLenses)
{
    // The regions' rectangles end one past their last pixels.
    const BBOX inside(8, 10, 20, 16), cloned(20, 26, 37, 29), whole(0, 0, 47, 39);
    CLIP_OP *recorded = clipThroughEditor(inside.left, inside.top, inside.right + 1, inside.bottom + 1);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    ASSERT_NE(recorded, nullptr);
    // The clone's source lies (20, 13) from the centre of its region, (32, 25).
    session->setCloneDefined(TRUE);
    session->setCloneSource(LONG_POINT(12, 12), picture.get(), editor.get());
    CLONE_OP *clone = performThroughEditor<CLONE_OP>(cloned.left, cloned.top, cloned.right + 1, cloned.bottom + 1);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    ASSERT_NE(clone, nullptr);
    PIX_STORE *work = nullptr;
    picture->viewWorkPixStore(&work);
    const RorPixels clipped = rorPixelsOf(work, inside);
    GRAPHIC_LIST *graphics = nullptr;
    picture->_viewGraphicList(&graphics);
    ASSERT_NE(graphics, nullptr);
    PIX_STORE *replayed = nullptr;
    picture->replayOnCurrent(graphics, whole, &replayed);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    ASSERT_NE(replayed, nullptr);
    const RorPixels before = rorPixelsOf(replayed, whole);
    EXPECT_EQ(rorPixelsOf(replayed, inside), clipped) << "the clip paints what it took";
    EXPECT_EQ(rorPixelsOf(replayed, BBOX(24, 30, 30, 24)), rorGradientAt(10, 11)) << "the clone paints its source";
    picture->commit();
    closeEditor();
    session->setCloneDefined(FALSE);
    session->setCloneSource(LONG_POINT(), nullptr, nullptr);
    picture->close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    picture.reset();

    // Opened again as a new picture: nothing of the old one in memory.
    TY_PATH path(pictureName.c_str());
    picture = std::make_unique<PICTURE>(&path);
    picture->open(TRUE, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    editor = std::make_unique<BRED>(picture.get());
    session->setCurrentBred(editor.get());
    graphics = nullptr;
    picture->_viewGraphicList(&graphics);
    ASSERT_NE(graphics, nullptr);
    std::vector<LENS *> lenses = listedMembers<LENS>(graphics);
    ASSERT_EQ(lenses.size(), 2u);
    // Nothing selected, and then one lens selected (its region alone listed
    // in the region layer): the replay is the same.
    for (int selected = -1; selected < 2; ++selected) {
        SCOPED_TRACE(selected < 0 ? "nothing selected" : selected == 0 ? "the clip selected" : "the clone selected");
        picture->clearSelection(FALSE);
        if (selected >= 0) {
            SELECTION *selection = nullptr;
            picture->viewSelection(&selection);
            selection->addLens(lenses[size_t(selected)], TRUE);
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
        replayed = nullptr;
        picture->replayOnCurrent(graphics, whole, &replayed);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
        ASSERT_NE(replayed, nullptr);
        EXPECT_EQ(rorPixelsOf(replayed, inside), clipped) << "the clip's pixels come back in its region";
        EXPECT_EQ(rorPixelsOf(replayed, whole), before);
    }
}
