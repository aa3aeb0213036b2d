// Library entries for the automation tests, made from real pictures as the
// engine makes them: animations whose keyframes each add a lens, lens
// libraries exported from a picture's lenses, and entries holding a text
// lens; and what the tests read back from a picture.
#pragma once

#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/snapshot.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "text/tests/text_lens_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace entry_files {

inline PICTURE *whitePicture(const std::string &path, int32_t width, int32_t height)
{
    TY_PATH file(path.c_str());
    auto *made = new PICTURE(&file);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1, 1, 1);
    made->create(uint32_t(width), uint32_t(height), OTYPE_RGBA, 72.0f, &white);
    return made;
}

// A lens over the box; with an effect it carries a copy of it, as a lens
// made over a selection does.
inline LENS *addLensOver(PICTURE *picture, const BBOX &box, BRED_OP *effect = nullptr)
{
    auto *outline = new RECTANGLE(RECTANGLE::newArgs());
    outline->setCorners(FLOAT_POINT(float(box.left), float(box.top)), FLOAT_POINT(float(box.right), float(box.bottom)));
    auto *region = new REGION(outline, REGION::newArgs());
    LENS *lens = nullptr;
    picture->PICTURE::addLens(region, &lens);
    if (lens != nullptr && effect != nullptr) {
        OP_RASTER_MGR *mgr = nullptr;
        picture->viewOpRasterMgr(&mgr);
        BRED_OP *recorded = nullptr;
        lens->recordOp(effect, mgr, &recorded);
    }
    return lens;
}

inline void closePicture(std::unique_ptr<PICTURE> &picture)
{
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    picture->flush();
    picture->forceClose();
}

// A w x h white picture file at the path whose keyframes are named, each
// adding a 6 x 6 lens a step further down the diagonal (carrying the
// effect, if one is given): the snapshot list holds them and the closing
// record.
inline void makeAnimation(const std::string &path, const std::vector<std::string> &keyframes, int32_t width,
                          int32_t height, BRED_OP *effect = nullptr)
{
    std::unique_ptr<PICTURE> source(whitePicture(path, width, height));
    int32_t at = 0;
    for (const std::string &name : keyframes) {
        addLensOver(source.get(), BBOX(at, at, at + 5, at + 5), effect);
        at += 6;
        source->save(FALSE);
        source->snapshot(name.c_str());
        source->save(FALSE);
    }
    source->save(FALSE);
    closePicture(source);
}

// A w x h white picture file with one lens over the box carrying the
// effect, in the keyframe "from", and moved by the offset, as the lens
// transform moves it, in the keyframe "to".
inline void makeMovingLens(const std::string &path, int32_t width, int32_t height, const BBOX &box,
                           const LONG_POINT &offset, BRED_OP *effect)
{
    std::unique_ptr<PICTURE> source(whitePicture(path, width, height));
    LENS *lens = addLensOver(source.get(), box, effect);
    ASSERT_NE(lens, nullptr);
    source->save(FALSE);
    source->snapshot("from");
    source->save(FALSE);
    GRAPHIC_TRANSFORM move;
    move.xOffset = offset.x;
    move.yOffset = offset.y;
    lens->transform(source.get(), move, FLOAT_POINT(float(box.left), float(box.top)));
    source->save(FALSE);
    source->snapshot("to");
    source->save(FALSE);
    source->save(FALSE);
    closePicture(source);
}

// An operation-list file holding a lens over each box (left, top, right,
// bottom) of a w x h picture made at `source`; `still` marks the lenses
// as still graphics.
inline void makeLensLibrary(const std::string &path, const std::string &sourcePath, const std::vector<BBOX> &lenses,
                            int32_t width, int32_t height, bool still = false)
{
    std::unique_ptr<PICTURE> source(whitePicture(sourcePath, width, height));
    for (const BBOX &box : lenses)
        if (LENS *lens = addLensOver(source.get(), box); lens != nullptr && still)
            lens->setStateWord(lens->viewStateWord() | 4u);
    TY_PATH file(path.c_str());
    source->exportOpListFile(&file);
    closePicture(source);
}

inline void makeTextLensLibrary(const std::string &path, const std::string &sourcePath, const char *text)
{
    std::unique_ptr<PICTURE> source(whitePicture(sourcePath, 200, 100));
    addTestTextLens(source.get(), text, LONG_POINT(20, 40));
    TY_PATH file(path.c_str());
    source->exportOpListFile(&file);
    closePicture(source);
}

inline void makeTextAnimation(const std::string &path, const char *text)
{
    std::unique_ptr<PICTURE> source(whitePicture(path, 200, 100));
    addTestTextLens(source.get(), text, LONG_POINT(20, 40));
    source->save(FALSE);
    source->snapshot("words");
    source->save(FALSE);
    source->save(FALSE);
    closePicture(source);
}

inline int lensCount(PICTURE *picture)
{
    if (picture == nullptr)
        return -1;
    GRAPHIC_LIST *graphics = nullptr;
    picture->_viewGraphicList(&graphics);
    const int count = int(listedMembers<LENS>(graphics).size());
    resetErrorState();
    return count;
}

// The values of the picture's keyframes (its snapshots but the closing one).
inline std::vector<int32_t> snapshotValues(PICTURE *picture)
{
    std::vector<int32_t> values;
    PERS_LINKED_LIST *list = nullptr;
    picture->viewSnapshotList(&list);
    std::vector<SNAPSHOT_REC *> records = listedMembers<SNAPSHOT_REC>(list);
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
        char name[SNAPSHOT_NAME_SIZE] = {};
        records[i]->viewName(name);
        int32_t value = 0;
        picture->viewVersionValue(name, &value);
        values.push_back(value);
    }
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    resetErrorState();
    return values;
}

// A pixel of the picture's base store as 0xAARRGGBB.
inline uint32_t basePixel(PICTURE *picture, int32_t x, int32_t y)
{
    PIX_STORE *store = nullptr;
    picture->viewSrcPixStore(&store);
    if (store == nullptr)
        return 0xDEADBEEF;
    uint8_t bytes[4] = {};
    store->open(FALSE);
    store->fillPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), reinterpret_cast<char *>(bytes), TRUE);
    store->close(FALSE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    resetErrorState();
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

} // namespace entry_files
