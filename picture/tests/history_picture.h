// A picture for the tests of its history and versions: a picture file on
// disk with a picture root, a "Current" snapshot, an in-memory work store
// and region-mask store, and a display that counts the tiles it is given.
// The fixture reads the picture's state back as a checksum of the work
// store's pixels and the values of the objects in the root's plain list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/pers_linked_list.h"
#include "foundation/persd_array.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file.h"
#include "kernels/otype.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/snapshot.h"
#include "picture/tests/picture_error_assert.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "pixels/fast_raster.h"
#include "platform/file_system.h"

// A picture whose display takes tiles without canvas layers.
class HISTORY_TEST_PICTURE : public PICTURE {
public:
    using PICTURE::PICTURE;
    void updateDisplay(TILE *) override { ++tilesShown; }
    int32_t tilesShown = 0;
};

// A fast raster whose next step fails when told to, after or before
// moving: a container failing in the middle of a picture's step.
class FAILING_RASTER : public FAST_RASTER {
public:
    enum class FAIL { NONE, UNDO, REDO, UNDO_BACK_TOO };
    void undo(PAGES **pages, Boolean *taken) override
    {
        if (fail == FAIL::UNDO || fail == FAIL::UNDO_BACK_TOO) {
            reportError(-1, "tile undo failed", "FAILING_RASTER::undo");
            return;
        }
        FAST_RASTER::undo(pages, taken);
    }
    void redo(PAGES **pages, Boolean *taken) override
    {
        if (fail == FAIL::REDO || fail == FAIL::UNDO_BACK_TOO) {
            reportError(-2, "tile redo failed", "FAILING_RASTER::redo");
            return;
        }
        FAST_RASTER::redo(pages, taken);
    }
    FAIL fail = FAIL::NONE;
};

class HistoryPictureTest : public PicturePageSessionTest {
protected:
    HistoryPictureTest() { undoLevels = 8; }

    void SetUp() override
    {
        PicturePageSessionTest::SetUp();
        registerPictureTestTypes();
        name = folder + "history.pic";
        createFolder(folder.c_str());
        path.setPathName(name.c_str());
        makePicture();
    }
    void TearDown() override
    {
        dropPicture();
        PicturePageSessionTest::TearDown();
    }

    // A new picture file with a root and the "Current" snapshot, and new
    // work and mask stores.
    void makePicture()
    {
        deleteFile(name.c_str());
        picture = new HISTORY_TEST_PICTURE(&path);
        picture->__create(64, 64, OTYPE_RGBA);
        ASSERT_NO_PICTURE_ERROR();
        // What is tested here is the order of the steps, not their trip to
        // the disk: commits need not wait for it.
        picture->viewStore()->viewContainer()->setDurable(FALSE);
        picture->_snapshot("Current");
        ASSERT_NO_PICTURE_ERROR();
        work = new FAILING_RASTER();
        mask = new FAILING_RASTER();
        work->createDefault(64, 64, OTYPE_RGBA, 32, 32);
        mask->createDefault(64, 64, OTYPE_RGBA, 32, 32);
        ASSERT_NO_PICTURE_ERROR();
        picture->setSrcPixStore(work);
        picture->setRegMaskPixStore(mask);
        picture->resetReplayBBox();
    }
    void dropPicture()
    {
        if (picture != nullptr) {
            picture->setSrcPixStore(nullptr);
            picture->setRegMaskPixStore(nullptr);
            // New objects not yet written hang only from loaded ones.
            picture->flush();
            picture->release(FALSE);
            delete picture;
            picture = nullptr;
        }
        delete work;
        delete mask;
        work = mask = nullptr;
        deleteFile(name.c_str());
    }

    PICTURE_ROOT *root()
    {
        PERS_OBJECT *object = nullptr;
        picture->viewRoot(&object);
        return dynamic_cast<PICTURE_ROOT *>(object);
    }
    PERS_LINKED_LIST *plainList() { return dynamic_cast<PERS_LINKED_LIST *>(root()->viewRef(16)); }

    // Objects: a value appended to the root's plain list, and the values.
    void addValue(int32_t value)
    {
        PERSD_ARRAY *a = new PERSD_ARRAY(4, 1, PERSD_ARRAY::newArgs());
        putInt32(a->viewData(), 0, value);
        plainList()->addAtEnd(a);
    }
    void changeLastValue(int32_t value)
    {
        PERS_OBJECT *last = nullptr;
        Boolean found = FALSE;
        plainList()->viewLast(&last, &found);
        if (found)
            putInt32(static_cast<PERSD_ARRAY *>(last)->viewData(), 0, value);
    }
    std::vector<int32_t> values()
    {
        std::vector<int32_t> out;
        PERS_LINKED_LIST *list = plainList();
        PERS_OBJECT *m = nullptr;
        Boolean found = FALSE;
        for (list->viewFirst(&m, &found); found; list->viewNext(&m, &found))
            out.push_back(getInt32(static_cast<PERSD_ARRAY *>(m)->viewData(), 0));
        return out;
    }

    // Pixels: one byte of one page of a store, and a checksum of all.
    static void paint(PIX_STORE &store, int32_t page_no, int32_t offset, unsigned char value)
    {
        PAGE *page = nullptr;
        store.editPage(page_no, &page);
        if (page == nullptr)
            return;
        page->data[offset] = value;
        store.freePage(page);
    }
    static uint64_t checksum(PIX_STORE &store)
    {
        uint64_t sum = 1469598103934665603ull;
        for (int32_t n = 0; n < 4; ++n) {
            PAGE *page = nullptr;
            store.viewPage(n, &page);
            if (page == nullptr)
                return 0;
            for (int32_t i = 0; i < 32 * 32 * 4; ++i)
                sum = (sum ^ page->data[i]) * 1099511628211ull;
            store.freePage(page);
        }
        return sum;
    }

    // The pending damage box of the current op layer.
    BBOX pendingBox()
    {
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(picture, &layer);
        BBOX box;
        if (layer != nullptr)
            layer->viewPendingDamageBBox(box);
        return box;
    }

    std::vector<std::string> snapshotNames()
    {
        std::vector<std::string> out;
        PERS_LINKED_LIST *list = nullptr;
        picture->viewSnapshotList(&list);
        if (list == nullptr)
            return out;
        PERS_OBJECT *m = nullptr;
        Boolean found = FALSE;
        for (list->viewFirst(&m, &found); found; list->viewNext(&m, &found)) {
            char text[SNAPSHOT_NAME_SIZE];
            static_cast<SNAPSHOT_REC *>(m)->viewName(text);
            out.push_back(text);
        }
        return out;
    }

    std::string name;
    TY_PATH path;
    HISTORY_TEST_PICTURE *picture = nullptr;
    FAILING_RASTER *work = nullptr;
    FAILING_RASTER *mask = nullptr;
};
