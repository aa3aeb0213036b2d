// The image clip made on an offline working copy: its record (byte for
// byte, damaged, older and shorter), the queries it answers, the reduced
// pixels it takes on the copy, and its rebuild at full resolution as an
// ordinary clip (from the graphics beneath or from its own source), with
// the scratch store given back whatever happens; and its prototype row.
#include "transforms/tests/offline_copy_fixture.h"
#include "transforms/low_res_clip_op.h"
#include "transforms/low_res_reveal_op.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/bred.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_linked_list.h"
#include "foundation/tests/layout_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "paint/clip_op.h"
#include "paint/tests/picture_op_test_hosts.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "pixels/simple_raster.h"
#include "platform/message_host.h"
#include "transforms/transform_rows.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace low_res_offsets {
namespace {
using Pixels = std::vector<uint8_t>;

RECTANGLE *lrClipRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return new RECTANGLE(LONG_POINT(left, top), LONG_POINT(right, bottom), RECTANGLE::newArgs());
}

// The pixels of a box of a store, row by row, as the RGBA buffer reads them.
Pixels lrClipPixelsOf(PIX_STORE *store, const BBOX &box)
{
    char *buffer = nullptr;
    store->viewPixelBuffer(OTYPE_RGBA, box, &buffer, TRUE, FALSE);
    Pixels pixels;
    if (buffer != nullptr) {
        const size_t bytes = size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1) * 4;
        pixels.assign(reinterpret_cast<uint8_t *>(buffer), reinterpret_cast<uint8_t *>(buffer) + bytes);
        PIX_STORE::deletePixelBuffer(buffer);
    }
    return pixels;
}

FLOAT_BBOX lrClipBoxOf(GEOM_COMP *shape)
{
    FLOAT_BBOX box;
    shape->viewBBox(box);
    return box;
}

// A recorded clip as a picture would hold it: its colour, its own shape
// and a record of a move.
LOW_RES_CLIP_OP *lrClipRecorded()
{
    LOW_RES_CLIP_OP made;
    RGB_COLOR blue(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    blue.setRGB(0.0f, 0.0f, 1.0f);
    made.setColor(&blue);
    made.setOpacity(0.75f);
    made.setOwnShape(lrClipRectangle(3, 4, 20, 18));
    made.setRasterBBox(BBOX(4, 3, 20, 18));
    made.moveBy(5.0f, -2.0f);
    BRED_OP *copy = nullptr;
    made.duplicate(nullptr, &copy);
    return dynamic_cast<LOW_RES_CLIP_OP *>(copy);
}

} // namespace

TEST(LowResClipRecord, ReadsBackByteForByte)
{
    resetErrorState();
    MEM_PERS_FILE file;
    LOW_RES_CLIP_OP *op = lrClipRecorded();
    ASSERT_NE(op, nullptr) << errorMessage[errorLevel];
    EXPECT_EQ(op->viewType(), LOW_RES_CLIP_OP_TYPE);
    EXPECT_EQ(op->viewBodyBytes(), LOW_RES_CLIP_OP_BODY_BYTES);
    EXPECT_EQ(op->viewAllRefCount(), LOW_RES_CLIP_OP_REF_SLOTS);
    const Pixels body(op->viewBody() + 4, op->viewBody() + LOW_RES_CLIP_OP_BODY_BYTES);
    op->storeTree(&file);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const int32_t id = op->viewObjectId();
    file.unloadObjects();
    const MEM_PERS_FILE::ENTITY &stored = file.entities[id];
    EXPECT_EQ(stored.classNumber, LOW_RES_CLIP_OP_TYPE);
    ASSERT_EQ(stored.size, LOW_RES_CLIP_OP_BODY_BYTES - 4);
    ASSERT_EQ(stored.refs.size(), size_t(LOW_RES_CLIP_OP_REF_SLOTS));
    EXPECT_EQ(Pixels(stored.data.begin(), stored.data.begin() + stored.size), body);
    for (int32_t slot : {5, 9, 10, 11})
        EXPECT_NE(stored.refs[size_t(slot - 1)], 0) << "slot " << slot;
    EXPECT_EQ(stored.refs[size_t(LOW_RES_CLIP_OP_REF_SLOTS - 1)], 0) << "no own source";

    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *back = dynamic_cast<LOW_RES_CLIP_OP *>(loaded);
    ASSERT_NE(back, nullptr);
    // Read back, only the raster's refresh mark (set by the move) is
    // cleared, as every construction clears it.
    Pixels expected = body;
    ASSERT_EQ(expected[size_t(raster_op_offsets::RO_REFRESH_PENDING - 4)], 1);
    expected[size_t(raster_op_offsets::RO_REFRESH_PENDING - 4)] = 0;
    EXPECT_EQ(Pixels(back->viewBody() + 4, back->viewBody() + LOW_RES_CLIP_OP_BODY_BYTES), expected);
    EXPECT_TRUE(back->isRecorded());
    EXPECT_EQ(back->viewTransformCount(), 1);
    ASSERT_NE(back->viewOwnShape(), nullptr);
    EXPECT_EQ(lrClipBoxOf(back->viewOwnShape()).right, 20.0f);
    ASSERT_NE(back->viewColor(), nullptr);
    float opacity = 0.0f;
    back->viewOpacity(&opacity);
    EXPECT_EQ(opacity, 0.75f);
}

TEST(LowResClipRecord, ADamagedRecordIsRefused)
{
    const struct {
        const char *name;
        std::function<void(MEM_PERS_FILE::ENTITY &)> damage;
    } cases[] = {
        {"graphics-owned mark neither on nor off", [](MEM_PERS_FILE::ENTITY &e) { e.data[LR_GRAPHICS_OWNED - 4] = 2; }},
        {"own-source mark neither on nor off", [](MEM_PERS_FILE::ENTITY &e) { e.data[LR_OWN_SOURCE - 4] = 9; }},
        {"own source claimed without a store", [](MEM_PERS_FILE::ENTITY &e) { e.data[LR_OWN_SOURCE - 4] = 1; }},
        {"the shape slot names the transform record", [](MEM_PERS_FILE::ENTITY &e) { e.refs[10] = e.refs[9]; }},
        {"the source slot names the colour", [](MEM_PERS_FILE::ENTITY &e) { e.refs[11] = e.refs[4]; }},
        {"the transform slot names the shape", [](MEM_PERS_FILE::ENTITY &e) { e.refs[9] = e.refs[10]; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        LOW_RES_CLIP_OP *op = lrClipRecorded();
        ASSERT_NE(op, nullptr);
        op->storeTree(&file);
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        c.damage(file.entities[id]);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        EXPECT_EQ(errorPending() ? errorCode[errorLevel] : 0, ERR_DAMAGED_OBJECT);
        EXPECT_EQ(loaded, nullptr);
    }
    resetErrorState();
}

// A record of the raster layout (256 body bytes, 8 slots) reads as a clip
// with the low-resolution level widened behind it: no offset, no marks, no
// parts, and the raster record's own fields where they were.
TEST(LowResClipRecord, AnOlderShorterRecordIsWidened)
{
    resetErrorState();
    MEM_PERS_FILE file;
    // The file's layout knew the low-resolution level and the clip only as
    // long as the raster record: a file written before the level existed.
    useLayoutSizes(file, {{LOW_RES_RASTER_OP_LEVEL_TYPE, RASTER_OP_BODY_END, RASTER_OP_REF_SLOTS},
                          {LOW_RES_CLIP_OP_TYPE, RASTER_OP_BODY_END, RASTER_OP_REF_SLOTS}});
    std::vector<unsigned char> data(size_t(RASTER_OP_BODY_END - 4), 0);
    putInt32(data.data(), raster_op_offsets::RO_RASTER_BOX - 4, 7);
    putInt32(data.data(), raster_op_offsets::RO_RASTER_BOX, 3);
    putInt32(data.data(), raster_op_offsets::RO_RASTER_BOX + 4, 30);
    putInt32(data.data(), raster_op_offsets::RO_RASTER_BOX + 8, 40);
    const int32_t id = file.putEntity(LOW_RES_CLIP_OP_TYPE, data, std::vector<int32_t>(RASTER_OP_REF_SLOTS, 0));
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    auto *op = dynamic_cast<LOW_RES_CLIP_OP *>(loaded);
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->isUpgraded());
    EXPECT_EQ(op->viewBodyBytes(), LOW_RES_CLIP_OP_BODY_BYTES);
    EXPECT_EQ(op->viewAllRefCount(), LOW_RES_CLIP_OP_REF_SLOTS);
    BBOX raster;
    op->viewRasterBBox(raster);
    EXPECT_EQ(raster, BBOX(7, 3, 30, 40));
    EXPECT_EQ(op->viewSourceOffset(), LONG_POINT(0, 0));
    EXPECT_FALSE(op->areGraphicsOwned());
    EXPECT_FALSE(op->hasOwnSource());
    EXPECT_EQ(op->viewGraphics(), nullptr);
    EXPECT_EQ(op->viewOwnShape(), nullptr);
    EXPECT_EQ(op->viewOwnSource(), nullptr);
    EXPECT_EQ(op->viewKind(), LOW_RES_CLIP_OP_KIND);
}

// ---------------------------------------------------------------------------
// A full-resolution picture with a pixel of its own at every point, and its
// offline working copy reduced by two.

namespace {

class LowResClipPictures : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        session = std::make_unique<SESSION>();
        savedHost = BRED_OP_HOST::current();
        BRED_OP_HOST::install(&host);
        painting = std::make_unique<SESSION_GI_OP_HOST>(session.get());
        savedPainting = GRAPHIST_GI_OP_HOST::current();
        painting->install();
        installMessageHost(&messages);
        makeGradientAndOfflineCopy(dir.path("full.tsy"), dir.path("full.offline.tsy"), &full, &offline);
        if (HasFatalFailure()) return;
        editor = std::make_unique<BRED>(offline.get());
        session->setCurrentBred(editor.get());
        host.picture = offline.get();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        resetErrorState();
        session->setCurrentBred(nullptr);
        editor.reset();
        host.picture = nullptr;
        for (PICTURE *picture : {offline.get(), full.get()}) {
            if (picture == nullptr) continue;
            picture->flush();
            picture->forceClose();
        }
        offline.reset();
        full.reset();
        installMessageHost(nullptr);
        GRAPHIST_GI_OP_HOST::install(savedPainting);
        painting.reset();
        BRED_OP_HOST::install(savedHost);
        session.reset();
        resetErrorState();
        SessionFoldersTest::TearDown();
    }
    // Selects a new region of the rectangle on the offline copy.
    void selectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        auto *region = new REGION(lrClipRectangle(left, top, right, bottom), REGION::newArgs());
        offline->viewRegionLayer()->addRegion(region, FALSE);
        SELECTION *selection = nullptr;
        offline->viewSelection(&selection);
        selection->setRegion(region, FALSE);
    }
    // Performs a clip through the editor on the offline copy and answers
    // the copy the picture recorded in the new lens.
    LOW_RES_CLIP_OP *performOnOffline(LOW_RES_CLIP_OP &op)
    {
        editor->perform(&op);
        if (errorPending()) return nullptr;
        SELECTION *selection = nullptr;
        offline->viewSelection(&selection);
        std::vector<LENS *> lenses = listedMembers<LENS>(&selection->viewLensList());
        if (lenses.size() != 1) return nullptr;
        std::vector<BRED_OP *> ops = listedMembers<BRED_OP>(lenses.front()->viewOpList());
        return ops.size() == 1 ? dynamic_cast<LOW_RES_CLIP_OP *>(ops.front()) : nullptr;
    }
    OP_RASTER_MGR *fullManager()
    {
        OP_RASTER_MGR *mgr = nullptr;
        full->viewOpRasterMgr(&mgr);
        return mgr;
    }
    PIX_STORE *fullPixels()
    {
        PIX_STORE *work = nullptr;
        full->viewWorkPixStore(&work);
        return work;
    }
    size_t scratchStores() { return session->viewScratchManager()->viewTmpStoreCount(); }

    std::unique_ptr<SESSION> session;
    paint_test::PICTURE_OP_TEST_HOST host;
    BRED_OP_HOST *savedHost = nullptr;
    std::unique_ptr<SESSION_GI_OP_HOST> painting;
    GRAPHIST_GI_OP_HOST *savedPainting = nullptr;
    std::unique_ptr<PICTURE> full;
    std::unique_ptr<PICTURE> offline;
    std::unique_ptr<BRED> editor;
    SCRIPTED_MESSAGE_HOST messages;
};

} // namespace

TEST_F(LowResClipPictures, TheQueriesOfAClipThatIsNeverBuiltByHand)
{
    LOW_RES_CLIP_OP op;
    EXPECT_EQ(op.viewKind(), LOW_RES_CLIP_OP_KIND);
    EXPECT_TRUE(op.isLowResOp());
    EXPECT_TRUE(op.isEditing());
    EXPECT_TRUE(op.recordsOnCompletion());
    const std::vector<std::pair<const char *, std::function<void()>>> refused = {
        {"construction begin",
         [&] {
             GEOM_COMP *shape = nullptr;
             op.noteConstructionBegin(LONG_POINT(1, 1), &shape);
         }},
        {"construction end", [&] { op.noteConstructionEnd(); }},
        {"construction failure", [&] { op.noteConstructionAbort(); }},
        {"limit box",
         [&] {
             BBOX box;
             op.getLimitBBox(LONG_POINT(1, 1), box);
         }},
    };
    for (const auto &call : refused) {
        SCOPED_TRACE(call.first);
        resetErrorState();
        call.second();
        EXPECT_EQ(errorPending() ? errorCode[errorLevel] : 0, ERR_INVALID_INVOCATION);
    }
    resetErrorState();
    LONG_POINT offset(7, -7);
    op.getOffset(LONG_POINT(30, 12), offset);
    EXPECT_EQ(offset, LONG_POINT(0, 0));
    PIX_STORE *source = nullptr, *rendered = nullptr;
    op.getSrcPixStore(&source);
    offline->viewRenderPixStore(&rendered);
    EXPECT_NE(source, nullptr);
    EXPECT_EQ(source, rendered);

    // Acquiring takes the session's foreground colour, and nothing else.
    RGB_COLOR green(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    green.setRGB(0.0f, 1.0f, 0.0f);
    session->setForegroundColor(&green);
    op._acqData();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(op.viewColor(), nullptr);
    EXPECT_TRUE(op.viewColor()->isEquivalent(&green));
    EXPECT_EQ(op.viewGraphics(), nullptr);
    EXPECT_EQ(op.viewRenderData(), nullptr);

    // Scaled into a picture of another resolution: the manager becomes the
    // clip's and the clip is scaled, but the scale is not recorded (it is
    // no transform to replay at full resolution) and nothing replaces it.
    LOW_RES_CLIP_OP scaled;
    scaled.setPlacedShape(lrClipRectangle(2, 3, 11, 12));
    scaled.setRasterBBox(BBOX(3, 2, 11, 12));
    BRED_OP *replacement = &op;
    scaled.scaleUniform(offline.get(), fullManager(), 2.0f, 2.0f, LONG_POINT(0, 0), &replacement);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(replacement, &op);
    EXPECT_EQ(scaled.viewTransformCount(), 0);
    EXPECT_EQ(scaled.viewOpRasterMgr(), fullManager());
    BBOX box;
    scaled.viewRasterBBox(box);
    EXPECT_EQ(box.top, 6);
    EXPECT_EQ(box.left, 4);
}

// Performed on the offline copy the clip holds the copy's reduced pixels;
// scaled up to the full picture the recorded clip becomes an ordinary
// clip over the doubled box, holding the full picture's own pixels there,
// moved as the low-resolution clip was moved.
TEST_F(LowResClipPictures, TheReducedClipBecomesAFullResolutionClip)
{
    selectRegion(4, 4, 13, 11);
    LOW_RES_CLIP_OP op;
    LOW_RES_CLIP_OP *recorded = performOnOffline(op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    ASSERT_NE(recorded, nullptr);
    EXPECT_TRUE(recorded->isRecorded());
    ASSERT_NE(recorded->viewGraphics(), nullptr);
    EXPECT_TRUE(recorded->areGraphicsOwned());
    ASSERT_NE(recorded->viewOwnShape(), nullptr);

    // The reduced pixels: the copy's own, not the full picture's.
    PIX_STORE *raster = recorded->viewRaster();
    ASSERT_NE(raster, nullptr);
    BBOX captured, raster_box;
    recorded->viewRasterBBox(captured);
    raster->viewBBox(raster_box);
    PIX_STORE *reduced = nullptr;
    offline->viewWorkPixStore(&reduced);
    const BBOX inside(4, 4, 13, 11);
    EXPECT_EQ(lrClipPixelsOf(raster, BBOX(inside.top - captured.top, inside.left - captured.left,
                                          inside.right - captured.left, inside.bottom - captured.top)),
              lrClipPixelsOf(reduced, inside));
    EXPECT_NE(lrClipPixelsOf(reduced, inside), lrClipPixelsOf(fullPixels(), inside));

    recorded->moveBy(3.0f, 2.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    host.picture = full.get();
    BRED_OP *replacement = nullptr;
    recorded->scaleAt(full.get(), fullManager(), BBOX(0, 0, 63, 47), 2.0f, 2.0f, LONG_POINT(0, 0), &replacement);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    std::unique_ptr<BRED_OP> owned(replacement);
    auto *clip = dynamic_cast<CLIP_OP *>(replacement);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->viewKind(), CLIP_OP_KIND);
    EXPECT_TRUE(clip->isRecorded());

    // Its raster: the full picture's pixels of the doubled box.
    const FLOAT_BBOX doubled = lrClipBoxOf(recorded->viewOwnShape());
    EXPECT_EQ(doubled.left, 8.0f);
    EXPECT_EQ(doubled.top, 8.0f);
    EXPECT_EQ(doubled.right, 26.0f);
    EXPECT_EQ(doubled.bottom, 22.0f);
    PIX_STORE *full_raster = clip->viewRaster();
    ASSERT_NE(full_raster, nullptr);
    BBOX full_box;
    full_raster->viewBBox(full_box);
    EXPECT_EQ(full_box.right - full_box.left + 1, 19);
    EXPECT_EQ(full_box.bottom - full_box.top + 1, 15);
    EXPECT_EQ(lrClipPixelsOf(full_raster, BBOX(0, 0, 18, 14)), lrClipPixelsOf(fullPixels(), BBOX(8, 8, 26, 22)));

    // The recorded move, doubled, moved the clip's pixels.
    BBOX placed;
    clip->viewRasterBBox(placed);
    EXPECT_EQ(placed, BBOX(8 + 4, 8 + 6, 26 + 6, 22 + 4));
}

// With its own full-resolution source the clip is made from that store,
// and nothing beneath it is replayed.
TEST_F(LowResClipPictures, AClipWithItsOwnSourceIsMadeFromIt)
{
    auto *own = new SIMPLE_RASTER(nullptr);
    own->createDefault(12, 10, OTYPE_RGBA, 32, 32);
    paintOfflineTestGradient(own);
    const Pixels wanted = lrClipPixelsOf(own, BBOX(0, 0, 11, 9));
    LOW_RES_CLIP_OP op;
    op.setOwnShape(lrClipRectangle(5, 6, 16, 15));
    op.setOwnSource(own);
    op.moveBy(4.0f, 0.0f);
    BRED_OP *replacement = nullptr;
    op.scaleAt(full.get(), fullManager(), BBOX(0, 0, 63, 47), 2.0f, 2.0f, LONG_POINT(0, 0), &replacement);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    std::unique_ptr<BRED_OP> owned(replacement);
    auto *clip = dynamic_cast<CLIP_OP *>(replacement);
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->viewRaster(), nullptr);
    EXPECT_NE(clip->viewRaster(), own) << "the clip keeps a copy of its own";
    EXPECT_EQ(lrClipPixelsOf(clip->viewRaster(), BBOX(0, 0, 11, 9)), wanted);
    // The own source is full resolution already: the shape is not scaled,
    // the move is (doubled).
    EXPECT_EQ(lrClipBoxOf(op.viewOwnShape()).left, 5.0f);
    BBOX placed;
    clip->viewRasterBBox(placed);
    EXPECT_EQ(placed, BBOX(6, 5 + 8, 16 + 8, 15));
}

// The scratch store a rebuild copies through goes back to the manager
// when the clip is made, and also when the rebuild fails (which hands back
// nothing); a rebuild refused before any store is made lists none.
TEST_F(LowResClipPictures, TheScratchStoreIsGivenBackWhateverHappens)
{
    const struct {
        const char *name;
        bool shape;
        bool setStore;
        bool made;
        int32_t code;
    } cases[] = {
        {"a sound store", true, true, true, 0},
        {"a store of no pixel type", true, false, false, 0},
        {"no shape to take the box of", false, true, false, ERR_INVALID_INVOCATION},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        const size_t before = scratchStores();
        LOW_RES_CLIP_OP op;
        op.setOpRasterMgr(fullManager());
        if (c.shape) op.setOwnShape(lrClipRectangle(2, 2, 9, 9));
        SIMPLE_RASTER store(nullptr);
        if (c.setStore) store.createDefault(16, 16, OTYPE_RGBA, 16, 16);
        BRED_OP *result = nullptr;
        op._remap(full.get(), &store, &result);
        std::unique_ptr<BRED_OP> owned(result);
        EXPECT_EQ(errorPending(), !c.made);
        if (c.code != 0) {
            EXPECT_EQ(errorCode[errorLevel], c.code);
        }
        resetErrorState();
        EXPECT_EQ(result != nullptr, c.made);
        EXPECT_EQ(scratchStores(), before);
    }
}

// A clip whose perform failed keeps nothing of that picture: performed
// again on the offline copy, its recorded copy holds the copy's graphics,
// not those of the picture where it failed.
TEST_F(LowResClipPictures, EachPerformTakesTheGraphicsOfItsOwnPicture)
{
    LOW_RES_CLIP_OP op;
    {
        // Nothing selected on the full picture: refused.
        BRED on_full(full.get());
        host.picture = full.get();
        on_full.perform(&op);
        EXPECT_TRUE(errorPending());
        resetErrorState();
    }
    host.picture = offline.get();
    selectRegion(2, 2, 9, 9);
    LOW_RES_CLIP_OP *recorded = performOnOffline(op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(op.viewRememberedPicture(), nullptr);
    GRAPHIC_LIST *offline_list = nullptr, *full_list = nullptr;
    offline->_viewGraphicList(&offline_list);
    full->_viewGraphicList(&full_list);
    ASSERT_NE(offline_list, nullptr);
    ASSERT_NE(full_list, nullptr);
    ASSERT_NE(offline_list->viewCount(), full_list->viewCount());
    ASSERT_NE(recorded->viewGraphics(), nullptr);
    EXPECT_EQ(recorded->viewGraphics()->viewCount(), offline_list->viewCount());
}

TEST(LowResClipRow, TheRowsHoldTheLowResolutionClipAndReveal)
{
    resetErrorState();
    installTransformRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BRED_OP *op = OP_PROTOTYPES::viewOp(LOW_RES_CLIP_OP_PROTO_ROW);
    ASSERT_NE(dynamic_cast<LOW_RES_CLIP_OP *>(op), nullptr);
    EXPECT_FALSE(dynamic_cast<LOW_RES_CLIP_OP *>(op)->isRecorded()) << "a prototype is never a recorded copy";
    EXPECT_NE(dynamic_cast<LOW_RES_REVEAL_OP *>(OP_PROTOTYPES::viewOp(LOW_RES_REVEAL_PROTO_ROW)), nullptr);
    for (int32_t number : {LOW_RES_CLIP_OP_PROTO_ROW, int32_t(LOW_RES_REVEAL_PROTO_ROW)}) {
        SCOPED_TRACE(number);
        BRED_OP *row_op = OP_PROTOTYPES::viewOp(number);
        const PROTOTYPE_ROW *row = OP_PROTOTYPES::viewRow(number);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row_op, nullptr);
        EXPECT_EQ(row_op->viewType(), row->type);
        EXPECT_EQ(row_op->viewKind(), row->kind);
        EXPECT_EQ(row_op->viewBodyBytes(), row->bodyBytes);
        EXPECT_EQ(4 * (row_op->viewAllRefCount() + 1), row->refBytes);
    }
    OP_PROTOTYPES::destroyAll();
}

}  // namespace low_res_offsets
