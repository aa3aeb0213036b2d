// Low-resolution raster ops recorded by a real editor on an offline copy
// keep the graphics beneath them, so that scaled up they rebuild from
// them; and an older record, read without a transform record, still
// records the transforms made on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_linked_list.h"
#include "foundation/tests/layout_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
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
#include "transforms/tests/offline_copy_fixture.h"
#include "transforms/low_res_clip_op.h"
#include "transforms/low_res_clone_op.h"

namespace {

// A 64 x 48 picture and its offline copy reduced by two, with an editor
// on the copy; the session's own hosts answer the ops.
class LowResRecordFault : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        session = std::make_unique<SESSION>();
        painting = std::make_unique<SESSION_GI_OP_HOST>(session.get());
        savedPainting = GRAPHIST_GI_OP_HOST::current();
        painting->install();
        makeGradientAndOfflineCopy(dir.path("lrrf-full.tsy"), dir.path("lrrf-full.offline.tsy"), &full, &offline);
        if (HasFatalFailure()) return;
        editor = std::make_unique<BRED>(offline.get());
        session->setCurrentBred(editor.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel];
    }
    void TearDown() override
    {
        resetErrorState();
        session->setCloneDefined(FALSE);
        session->setCloneSource(LONG_POINT(), nullptr, nullptr);
        session->setCurrentBred(nullptr);
        editor.reset();
        for (PICTURE *picture : {offline.get(), full.get()}) {
            if (picture == nullptr) continue;
            picture->flush();
            picture->forceClose();
        }
        offline.reset();
        full.reset();
        GRAPHIST_GI_OP_HOST::install(savedPainting);
        painting.reset();
        session.reset();
        resetErrorState();
        SessionFoldersTest::TearDown();
    }
    // Selects a new region of the rectangle on the offline copy, performs
    // the op through the editor and answers the copy recorded in the new
    // lens.
    template <class OP>
    OP *performOnOffline(OP &op, int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        auto *region = new REGION(new RECTANGLE(LONG_POINT(left, top), LONG_POINT(right, bottom), RECTANGLE::newArgs()),
                                  REGION::newArgs());
        offline->viewRegionLayer()->addRegion(region, FALSE);
        offline->clearSelection(FALSE);
        SELECTION *selection = nullptr;
        offline->viewSelection(&selection);
        selection->setRegion(region, FALSE);
        editor->perform(&op);
        if (errorPending()) return nullptr;
        std::vector<LENS *> lenses = listedMembers<LENS>(&selection->viewLensList());
        if (lenses.size() != 1) return nullptr;
        std::vector<BRED_OP *> ops = listedMembers<BRED_OP>(lenses.front()->viewOpList());
        return ops.size() == 1 ? dynamic_cast<OP *>(ops.front()) : nullptr;
    }
    OP_RASTER_MGR *fullManager()
    {
        OP_RASTER_MGR *mgr = nullptr;
        full->viewOpRasterMgr(&mgr);
        return mgr;
    }

    std::unique_ptr<SESSION> session;
    std::unique_ptr<SESSION_GI_OP_HOST> painting;
    GRAPHIST_GI_OP_HOST *savedPainting = nullptr;
    std::unique_ptr<PICTURE> full;
    std::unique_ptr<PICTURE> offline;
    std::unique_ptr<BRED> editor;
};

#define LRRF_NO_ERROR() ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " in " << errorWhere[errorLevel]

} // namespace

// A clone performed as a command over a region of the offline copy, where
// a clip lens lies already: the recorded copy holds its own copies of the
// graphics beneath (the op itself let the picture's list go once it had
// performed), and scaled up to the full picture it is rebuilt as a clone.
TEST_F(LowResRecordFault, ACloneRecordedAfterItsPerformKeepsTheGraphicsBeneath)
{
    LOW_RES_CLIP_OP clip;
    ASSERT_NE(performOnOffline(clip, 2, 2, 12, 10), nullptr);
    LRRF_NO_ERROR();
    session->setCloneDefined(TRUE);
    session->setCloneSource(LONG_POINT(3, 3), offline.get(), editor.get());
    LOW_RES_CLONE_OP op;
    LOW_RES_CLONE_OP *recorded = performOnOffline(op, 6, 4, 20, 14);
    LRRF_NO_ERROR();
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(op.viewGraphics(), nullptr) << "the performed op keeps no picture's list";
    GRAPHIC_LIST *beneath = nullptr;
    offline->_viewGraphicList(&beneath);
    ASSERT_NE(beneath, nullptr);
    ASSERT_NE(recorded->viewGraphics(), nullptr);
    EXPECT_NE(recorded->viewGraphics(), beneath);
    EXPECT_TRUE(recorded->areGraphicsOwned());
    EXPECT_EQ(recorded->viewGraphics()->viewCount(), beneath->viewCount());
    EXPECT_GE(recorded->viewGraphics()->viewCount(), 2);

    BRED_OP *replacement = nullptr;
    recorded->scaleAt(full.get(), fullManager(), BBOX(0, 0, 63, 47), 2.0f, 2.0f, LONG_POINT(0, 0), &replacement);
    LRRF_NO_ERROR();
    std::unique_ptr<BRED_OP> owned(replacement);
    auto *rebuilt = dynamic_cast<CLONE_OP *>(replacement);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt->viewRaster(), nullptr);
}

// A record written before the low-resolution level existed has no
// transform record; each transform made on it is applied and recorded,
// and the record is written with it.
TEST(LowResRecordFaultOld, AnOlderRecordRecordsItsTransforms)
{
    const struct {
        const char *name;
        std::function<void(LOW_RES_RASTER_OP *)> transform;
    } cases[] = {
        {"move", [](LOW_RES_RASTER_OP *op) { op->moveBy(3.0f, -2.0f); }},
        {"scale", [](LOW_RES_RASTER_OP *op) { op->scale(2.0f, 2.0f, LONG_POINT(1, 1)); }},
        {"shear", [](LOW_RES_RASTER_OP *op) { op->shear(0.5f, 0.0f, LONG_POINT(1, 1)); }},
        {"rotate", [](LOW_RES_RASTER_OP *op) { op->rotate(0.5f, LONG_POINT(1, 1)); }},
        {"flip", [](LOW_RES_RASTER_OP *op) { op->flip(0.0f, LONG_POINT(1, 1)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        useLayoutSizes(file, {{LOW_RES_RASTER_OP_LEVEL_TYPE, RASTER_OP_BODY_END, RASTER_OP_REF_SLOTS},
                              {LOW_RES_CLIP_OP_TYPE, RASTER_OP_BODY_END, RASTER_OP_REF_SLOTS}});
        std::vector<unsigned char> data(size_t(RASTER_OP_BODY_END - 4), 0);
        data[size_t(gi_op_offsets::RECORDED - 4)] = 1;
        const int32_t id = file.putEntity(LOW_RES_CLIP_OP_TYPE, data, std::vector<int32_t>(RASTER_OP_REF_SLOTS, 0));
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        LRRF_NO_ERROR();
        auto *op = dynamic_cast<LOW_RES_CLIP_OP *>(loaded);
        ASSERT_NE(op, nullptr);
        ASSERT_TRUE(op->isUpgraded());
        c.transform(op);
        LRRF_NO_ERROR();
        EXPECT_EQ(op->viewTransformCount(), 1);
        ASSERT_NE(op->viewTransformRecord(), nullptr);
        // Duplicated, the copy carries the record.
        BRED_OP *made = nullptr;
        op->duplicate(nullptr, &made);
        LRRF_NO_ERROR();
        std::unique_ptr<LOW_RES_CLIP_OP> copy(dynamic_cast<LOW_RES_CLIP_OP *>(made));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->viewTransformCount(), 1);
        // Written back and read again, the op keeps the record.
        copy.reset();
        op->storeTree(&file);
        LRRF_NO_ERROR();
        file.unloadObjects();
        loaded = nullptr;
        file.viewObject(id, &loaded);
        LRRF_NO_ERROR();
        op = dynamic_cast<LOW_RES_CLIP_OP *>(loaded);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->viewTransformCount(), 1);
    }
    resetErrorState();
}
