// The picture being edited as the masks' tests stage it: a zoom factor, a
// suspension flag, a rubber-band layer and a raster manager, installed for
// the life of the host.  Also small stores and shapes the mask tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"
#include "kernels/otype.h"
#include "picture/op_bases/attenuator.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/raster_file.h"

class MASK_TEST_HOST : public ATTENUATOR_HOST {
public:
    MASK_TEST_HOST() { install(this); }
    ~MASK_TEST_HOST() override { install(nullptr); }

    Boolean hasCurrentPicture() override { return hasPicture; }
    int32_t viewFastZoomFactor() override { return zoom; }
    Boolean isDisplaySuspended() override { return suspended; }
    SHAPE_BAND_LAYER *viewRbandLayer() override { return layer; }
    OP_RASTER_MGR *viewOpRasterMgr() override { return mgr; }

    Boolean hasPicture = TRUE;
    int32_t zoom = 1;
    Boolean suspended = FALSE;
    SHAPE_BAND_LAYER *layer = nullptr;
    OP_RASTER_MGR *mgr = nullptr;
};

// A width x height store of one byte a pixel in memory, within one tile,
// each pixel value(x, y), with the valid box given.  The caller deletes it.
inline RASTER_FILE *makeMaskSource(uint32_t width, uint32_t height, const BBOX &valid,
                                   const std::function<unsigned char(uint32_t, uint32_t)> &value)
{
    auto *source = new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    source->createDefault(width, height, OTYPE_MASK, 0, 0);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    PAGE *page = nullptr;
    source->editPage(0, &page);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    if (page == nullptr)
        return source;
    uint32_t tw = 0, th = 0;
    source->viewTileSize(&tw, &th);
    EXPECT_TRUE(width <= tw && height <= th);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            page->data[y * tw + x] = value(x, y);
    source->freePage(page);
    source->setValidBBox(valid);
    return source;
}

// An outline whose interior is given by a rule: coverage(x, y) for every
// picture pixel, whatever the box.
class COVERAGE_SHAPE : public PIC_TEST_SHAPE {
public:
    COVERAGE_SHAPE(const FLOAT_BBOX &box, std::function<unsigned char(int32_t, int32_t)> rule)
        : PIC_TEST_SHAPE(box), coverage(std::move(rule))
    {
    }
    void initForLoadInterior(int32_t) override { ++prepared; }
    void setInteriorBBox(const BBOX &) override {}
    void endLoadInterior() override { --prepared; }
    void loadInterior(Otype, char *buffer, const BBOX &box, const int &reduce) override
    {
        // Laid out as the outline kinds lay a reduced interior: the box
        // divided by the step, each sample the pixel at its grid point.
        const int32_t step = reduce < 1 ? 1 : reduce;
        auto grid = [step](int32_t v) { return v >= 0 ? v / step : -((-v + step - 1) / step); };
        int32_t k = 0;
        for (int32_t gy = grid(box.top); gy <= grid(box.bottom); ++gy)
            for (int32_t gx = grid(box.left); gx <= grid(box.right); ++gx)
                buffer[k++] = char(coverage(gx * step, gy * step));
    }
    using GEOM_COMP::loadInterior;
    void duplicate(GEOM_COMP **copy_ptr) override
    {
        FLOAT_BBOX box;
        viewBBox(box);
        *copy_ptr = new COVERAGE_SHAPE(box, coverage);
    }

    std::function<unsigned char(int32_t, int32_t)> coverage;
    int32_t prepared = 0;
};

// Gives the file a layout table saying that records of the type were
// written with `body` bytes (the reserved word included) and `slots`
// references, and loads it.
inline void giveOlderLayout(MEM_PERS_FILE &file, int32_t type, uint16_t body, uint8_t slots)
{
    PERS_OBJECT_TABLE *table = new PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs());
    putU16(table->viewBody(), size_t(6 + 2 * (type - 1)), body);
    table->viewBody()[658 + type - 1] = slots;
    file.storeObject(table);
    const int32_t table_id = table->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(table_id, &object);
    EXPECT_NE(file.viewLayoutTable(), nullptr);
}

// A damaged record of a type: its stored bytes and references; a
// reference of -1 stands for a record of the same type made first (an
// object of the wrong kind for any slot).
struct DAMAGED_RECORD {
    const char *what;
    std::vector<unsigned char> data;
    std::vector<int32_t> refs;
};

// Loads each record from a file of its own; each must be refused as
// damage.  `sound` is the data of a sound record of the type, with
// `slots` empty references.
inline void expectRefusedAsDamage(int32_t type, const std::vector<unsigned char> &sound, size_t slots,
                                  const std::vector<DAMAGED_RECORD> &records)
{
    for (const DAMAGED_RECORD &d : records) {
        resetErrorState();
        MEM_PERS_FILE file;
        std::vector<int32_t> refs = d.refs;
        for (int32_t &r : refs)
            if (r == -1)
                r = file.putEntity(type, sound, std::vector<int32_t>(slots, 0));
        const int32_t id = file.putEntity(type, d.data, refs);
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << d.what;
        resetErrorState();
        file.unloadObjects();
    }
}

// Two new object files of the same numbering in the temporary folder, as
// two versions of a picture between which key frames interpolate; both
// files are removed with the pair.
class KEY_FRAME_FILES {
public:
    explicit KEY_FRAME_FILES(const char *stem)
    {
        const std::string base = systemTempFolder() + stem + std::to_string(currentProcessId());
        names[0] = base + "-a";
        names[1] = base + "-b";
        for (int k = 0; k < 2; ++k) {
            deleteFile(names[k].c_str());
            paths[k].setPathName(names[k].c_str());
            files[k] = std::make_unique<NUMBERED_PERS_FILE>(&paths[k]);
            files[k]->create(0);
        }
    }
    ~KEY_FRAME_FILES()
    {
        for (int k = 0; k < 2; ++k) {
            files[k].reset();
            deleteFile(names[k].c_str());
        }
    }
    NUMBERED_PERS_FILE &first() { return *files[0]; }
    NUMBERED_PERS_FILE &second() { return *files[1]; }

private:
    std::string names[2];
    TY_PATH paths[2];
    std::unique_ptr<NUMBERED_PERS_FILE> files[2];
};
