// Importing an animation whose lens changes from key frame to key frame in
// what its operations hold: every snapshot the import makes shows the lens
// as that key frame had it, also after the picture is saved and reopened,
// and keeps a thumbnail of that key frame's picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/brighten_op.h"
#include "effects/color_corr_op.h"
#include "effects/tests/picture_fixtures.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "geometry/controlled_cur.h"
#include "geometry/float_point_array.h"
#include "geometry/graph_line.h"
#include "geometry/rectangle.h"
#include "geometry/transform_object.h"
#include "kernels/otype.h"
#include "masks/pix_map.h"
#include "paint/fill_interp.h"
#include "picture/libraries/texture.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_list_import.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/snapshot.h"
#include "picture/picture/picture.h"
#include "shapesets/poly_gc.h"
#include "text/tests/text_lens_builder.h"
#include "transforms/low_res_pattern_op.h"
#include "transforms/move_op.h"
#include "transforms/scale_op.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace keyframe_import {
namespace {

class KeyFrameImport : public PictureEffectTest {
protected:
    void TearDown() override
    {
        resetErrorState();
        for (auto &picture : pictures) {
            picture->flush();
            picture->forceClose();
        }
        pictures.clear();
        PictureEffectTest::TearDown();
    }
    PICTURE *newPicture(const std::string &name)
    {
        TY_PATH path(temp.path(name).c_str());
        pictures.emplace_back(greyPicture(&path));
        return pictures.back().get();
    }
    // Keeps the picture as it is now as key frame k, named "frame<k>".
    void keyFrame(PICTURE *picture, int k)
    {
        picture->save(FALSE);
        const std::string frame = "frame" + std::to_string(k);
        picture->snapshot(frame.c_str());
        picture->setVersionValue(frame.c_str(), 2);
        picture->save(FALSE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }
    void close(PICTURE *picture)
    {
        picture->flush();
        picture->forceClose();
        for (auto it = pictures.begin(); it != pictures.end(); ++it)
            if (it->get() == picture) {
                pictures.erase(it);
                return;
            }
    }

    std::vector<std::unique_ptr<PICTURE>> pictures;
};

// The first graphic of the picture's current op layer.
GRAPHIC *firstGraphic(PICTURE *picture)
{
    GRAPHIC_LIST *graphics = nullptr;
    picture->_viewGraphicList(&graphics);
    if (graphics == nullptr)
        return nullptr;
    const std::vector<GRAPHIC *> all = listedMembers<GRAPHIC>(graphics);
    return all.empty() ? nullptr : all.front();
}

// The first op of a graphic, and of the picture's first graphic.
BRED_OP *firstOpOf(GRAPHIC *graphic)
{
    if (graphic == nullptr)
        return nullptr;
    PERS_OBJECT *first = nullptr;
    Boolean found = FALSE;
    graphic->viewOpList()->viewFirst(&first, &found);
    return found ? dynamic_cast<BRED_OP *>(first) : nullptr;
}

BRED_OP *firstOp(PICTURE *picture) { return firstOpOf(firstGraphic(picture)); }

// The outline of the picture's first graphic.
GEOM_COMP *firstOutline(PICTURE *picture)
{
    GRAPHIC *graphic = firstGraphic(picture);
    return graphic != nullptr && graphic->viewRegion() != nullptr ? graphic->viewRegion()->viewShape() : nullptr;
}

std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// The knots of the first line of a colour correction.
FLOAT_POINT_ARRAY *firstKnots(BRED_OP *op)
{
    auto *correction = dynamic_cast<COLOR_CORR_OP *>(op);
    COLOR_CORR_EFFECT *effect = correction != nullptr ? correction->viewOwnEffect() : nullptr;
    GRAPH_LINE_LIST *lines = effect != nullptr ? effect->viewCurrentLines() : nullptr;
    if (lines == nullptr)
        return nullptr;
    GRAPH_LINE *line = nullptr;
    Boolean found = FALSE;
    lines->viewFirst(&line, &found);
    return found && line != nullptr ? line->viewKnots() : nullptr;
}

// A lens on the outline recording a copy of the op.
LENS *lensRecording(PICTURE *picture, GEOM_COMP *outline, BRED_OP *op)
{
    LENS *lens = nullptr;
    picture->PICTURE::addLens(new REGION(outline, REGION::newArgs()), &lens);
    if (lens == nullptr)
        return nullptr;
    OP_RASTER_MGR *mgr = nullptr;
    picture->viewOpRasterMgr(&mgr);
    BRED_OP *recorded = nullptr;
    lens->recordOp(op, mgr, &recorded);
    return lens;
}

RECTANGLE *square()
{
    RECTANGLE *outline = new RECTANGLE(RECTANGLE::newArgs());
    outline->setCorners(FLOAT_POINT(10.0f, 10.0f), FLOAT_POINT(30.0f, 30.0f));
    return outline;
}

// A lens on the outline recording a colour correction over the whole
// area it is given, and one on a square.
LENS *correctingLens(PICTURE *picture, GEOM_COMP *outline)
{
    COLOR_CORR_OP op;
    op.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    return lensRecording(picture, outline, &op);
}

LENS *correctionLens(PICTURE *picture) { return correctingLens(picture, square()); }

// A closed curve through four knots, stored as the curve the curve tool
// makes.
class SQUARE_CURVE : public POLYCUR {
public:
    SQUARE_CURVE() : POLYCUR(TRUE, corners().data(), 4, CONTROLLED_CUR::newArgs()) {}

private:
    static std::vector<FLOAT_POINT> corners()
    {
        return {FLOAT_POINT(10, 10), FLOAT_POINT(30, 10), FLOAT_POINT(30, 30), FLOAT_POINT(10, 30)};
    }
};

// A lens on a closed four-knot curve whose first segment is straight.
LENS *curveLens(PICTURE *picture)
{
    auto *outline = new SQUARE_CURVE();
    outline->_setStrlineFlag(0);
    return correctingLens(picture, outline);
}

// A lens on a bit mask of a square.
LENS *maskLens(PICTURE *picture)
{
    OP_RASTER_MGR *mgr = nullptr;
    picture->viewOpRasterMgr(&mgr);
    auto *outline = new PIX_MAP(mgr);
    std::unique_ptr<RECTANGLE> shape(square());
    outline->assign(*shape);
    return correctingLens(picture, outline);
}

// A lens recording a low-resolution pattern op scaled once.
LENS *patternLens(PICTURE *picture)
{
    LOW_RES_PATTERN_OP op(LOW_RES_PATTERN_OP::newArgs());
    op.setOwnShape(square());
    op.scale(2.0f, 2.0f, LONG_POINT(10, 20));
    return lensRecording(picture, square(), &op);
}

// A lens recording a low-resolution pattern op over a lens laid before it:
// the op keeps its own copy of the lens beneath.
LENS *patternOverLens(PICTURE *picture)
{
    LENS *beneath = correctionLens(picture);
    if (beneath == nullptr)
        return nullptr;
    LOW_RES_PATTERN_OP op(LOW_RES_PATTERN_OP::newArgs());
    op.setOwnShape(square());
    op.takeGraphicsOf(picture);
    LENS *lens = lensRecording(picture, square(), &op);
    op._releaseData();
    return lens;
}

// The outline boxes of the graphics the op of the picture's last lens keeps
// beneath it.
std::string graphicsBeneath(PICTURE *picture)
{
    GRAPHIC_LIST *graphics = nullptr;
    picture->_viewGraphicList(&graphics);
    const std::vector<GRAPHIC *> all = graphics != nullptr ? listedMembers<GRAPHIC>(graphics) : std::vector<GRAPHIC *>();
    auto *op = all.empty() ? nullptr : dynamic_cast<LOW_RES_PATTERN_OP *>(firstOpOf(all.back()));
    if (op == nullptr || op->viewGraphics() == nullptr)
        return "no graphics";
    std::string boxes = "beneath:";
    for (GRAPHIC *graphic : listedMembers<GRAPHIC>(op->viewGraphics())) {
        BBOX box;
        graphic->viewShapeBBox(box);
        boxes += " " + std::to_string(box.left) + "," + std::to_string(box.top);
    }
    return boxes;
}

// The transforms the outline of the picture's first lens records, in order.
std::string outlineRecords(PICTURE *picture)
{
    GEOM_COMP *outline = firstOutline(picture);
    if (outline == nullptr)
        return "no outline";
    std::string records = "records:";
    if (TRANSFORM_OBJECT_LIST *list = outline->viewTransformObjectList())
        for (TRANSFORM_OBJECT *record : listedMembers<TRANSFORM_OBJECT>(list)) {
            if (auto *turn = dynamic_cast<ROTATE_OBJECT *>(record))
                records += " turn " + number(turn->viewAngle());
            else if (auto *scale = dynamic_cast<SCALE_OBJECT *>(record))
                records += " scale " + number(scale->viewXScale()) + "x" + number(scale->viewYScale());
            else
                records += " other";
        }
    return records;
}

// The texture of the op of the picture's first lens, and its name and
// library name.
TEXTURE *firstTexture(PICTURE *picture)
{
    auto *op = dynamic_cast<GRAPHIST_GI_OP *>(firstOp(picture));
    return op != nullptr ? dynamic_cast<TEXTURE *>(op->attenuatorPtr()) : nullptr;
}

std::string textureNames(PICTURE *picture)
{
    TEXTURE *texture = firstTexture(picture);
    if (texture == nullptr)
        return "no texture";
    char name[TEXTURE_NAME_BYTES + 1];
    char library[TEXTURE_LIB_NAME_BYTES + 1];
    texture->viewName(name);
    texture->viewLibraryName(library);
    return std::string(name) + " of " + library;
}

// A kind of thing a lens holds that may change between key frames: the
// lens as it starts, the change made before key frame k (1 and 2), and
// what the picture's lens shows of it.
struct CASE {
    const char *what;
    std::function<LENS *(PICTURE *picture)> makeLens;
    std::function<void(LENS *lens, int k)> change;
    std::function<std::string(PICTURE *picture)> state;
    // The object that keeps one copy through every key frame; null: none
    // asked of this kind.
    std::function<PERS_OBJECT *(PICTURE *picture)> kept = nullptr;
    // The import's scale, and what it adds to the state shown (it records
    // its own placing on each outline it copies).
    float scale = 1.0f;
    const char *scaled = "";
};

const CASE cases[] = {
    {"a colour correction's curve is bent",
     correctionLens,
     [](LENS *lens, int k) {
         FLOAT_POINT_ARRAY *knots = firstKnots(firstOpOf(lens));
         FLOAT_POINT p = knots->viewPoint(0);
         p.y = float(10 * k);
         knots->setPoint(0, p);
     },
     [](PICTURE *picture) {
         FLOAT_POINT_ARRAY *knots = firstKnots(firstOp(picture));
         return knots != nullptr ? number(knots->viewPoint(0).y) : std::string("no curve");
     },
     [](PICTURE *picture) -> PERS_OBJECT * {
         auto *correction = dynamic_cast<COLOR_CORR_OP *>(firstOp(picture));
         return correction != nullptr ? correction->viewOwnEffect()->viewCurrentLines() : nullptr;
     }},
    {"a correction's texture is another",
     correctionLens,
     [](LENS *lens, int k) {
         const std::string name = "paper " + std::to_string(k);
         static_cast<GRAPHIST_GI_OP *>(firstOpOf(lens))->setAttenuator(
             new TEXTURE(name.c_str(), nullptr, TEXTURE::newArgs()));
     },
     textureNames},
    {"a correction's texture is renamed",
     [](PICTURE *picture) {
         LENS *lens = correctionLens(picture);
         static_cast<GRAPHIST_GI_OP *>(firstOpOf(lens))
             ->setAttenuator(new TEXTURE("paper", "first library", TEXTURE::newArgs()));
         return lens;
     },
     [](LENS *lens, int k) {
         auto *texture = static_cast<TEXTURE *>(static_cast<GRAPHIST_GI_OP *>(firstOpOf(lens))->attenuatorPtr());
         texture->setLibraryName(k == 1 ? "second library" : "third library");
     },
     textureNames,
     [](PICTURE *picture) -> PERS_OBJECT * { return firstTexture(picture); }},
    {"the lens's outline is turned",
     correctionLens,
     [](LENS *lens, int k) {
         lens->viewRegion()->viewShape()->rotate(0.5f * float(k), FLOAT_POINT(20.0f, 20.0f));
     },
     outlineRecords, nullptr, 1.0f, " scale 1x1"},
    {"the lens's outline is turned, and the import scales it",
     correctionLens,
     [](LENS *lens, int k) {
         lens->viewRegion()->viewShape()->rotate(0.5f * float(k), FLOAT_POINT(20.0f, 20.0f));
     },
     outlineRecords, nullptr, 2.0f, " scale 2x2"},
    {"a bit-mask lens is moved",
     maskLens,
     [](LENS *lens, int k) { lens->viewRegion()->viewShape()->moveBy(LONG_POINT(4 * k, 3)); },
     [](PICTURE *picture) {
         GEOM_COMP *outline = firstOutline(picture);
         if (outline == nullptr)
             return std::string("no outline");
         // Its top left corner: the source's box may be looser on the far
         // sides than the copy's, which keeps only the rows it uses.
         BBOX box;
         outline->viewBBox(box);
         return std::to_string(box.left) + "," + std::to_string(box.top);
     }},
    {"a curve's segments are made straight and curved again",
     curveLens,
     [](LENS *lens, int k) {
         auto *outline = static_cast<POLYCUR *>(lens->viewRegion()->viewShape());
         if (k == 1)
             outline->_setStrlineFlag(2);
         else
             outline->_clearStrlineFlag(0);
     },
     [](PICTURE *picture) {
         auto *outline = dynamic_cast<POLYCUR *>(firstOutline(picture));
         if (outline == nullptr)
             return std::string("no curve");
         std::string straight = "straight:";
         for (int32_t i = 0; i < 4; ++i)
             if (outline->_isStrline(i))
                 straight += " " + std::to_string(i);
         return straight;
     }},
    {"a low-resolution op's transforms are changed and added to",
     patternLens,
     [](LENS *lens, int k) {
         auto *op = static_cast<LOW_RES_PATTERN_OP *>(firstOpOf(lens));
         if (k == 1)
             static_cast<SCALE_OP *>(op->viewTransformAt(0))->setFactors(3.0f, 0.5f);
         else
             op->moveBy(4.0f, 5.0f);
     },
     [](PICTURE *picture) {
         auto *op = dynamic_cast<LOW_RES_PATTERN_OP *>(firstOp(picture));
         if (op == nullptr)
             return std::string("no pattern");
         std::string record = "record:";
         for (int32_t i = 0; i < op->viewTransformCount(); ++i) {
             TRANSFORM_OP *t = op->viewTransformAt(i);
             if (auto *scale = dynamic_cast<SCALE_OP *>(t))
                 record += " scale " + number(scale->viewXFactor()) + "x" + number(scale->viewYFactor());
             else if (auto *move = dynamic_cast<MOVE_OP *>(t))
                 record += " move " + number(move->viewDisplacement().x) + "," + number(move->viewDisplacement().y);
             else
                 record += " other";
         }
         return record;
     },
     [](PICTURE *picture) -> PERS_OBJECT * {
         auto *op = dynamic_cast<LOW_RES_PATTERN_OP *>(firstOp(picture));
         return op != nullptr && op->viewTransformCount() > 0 ? op->viewTransformAt(0) : nullptr;
     }},
    {"the lens beneath a low-resolution op is moved",
     patternOverLens,
     [](LENS *lens, int k) {
         auto *op = static_cast<LOW_RES_PATTERN_OP *>(firstOpOf(lens));
         for (GRAPHIC *graphic : listedMembers<GRAPHIC>(op->viewGraphics()))
             graphic->moveBy(FLOAT_POINT(float(2 * k), 1.0f));
     },
     graphicsBeneath},
    {"a text lens's text is retyped",
     [](PICTURE *picture) { return addTestTextLens(picture, "Ab", LONG_POINT(8, 30)); },
     [](LENS *lens, int k) {
         auto *glyphs = dynamic_cast<POLY_GC *>(lens->viewRegion()->viewShape());
         const TY_TEXT *text = glyphs->viewText();
         FLOAT_BBOX old_box, new_box;
         glyphs->changeTYTextParams(text->viewFont(), text->viewAngle(), text->viewAlignment(),
                                    text->viewLetterSpacing(), text->viewLineSpacing(), text->isVertical(),
                                    k == 1 ? "Abcd" : "W", &old_box, &new_box, FALSE, TRUE);
     },
     [](PICTURE *picture) {
         auto *glyphs = dynamic_cast<POLY_GC *>(firstOutline(picture));
         if (glyphs == nullptr)
             return std::string("no text");
         BBOX box;
         glyphs->viewGCBBox(box);
         return std::string(glyphs->viewTextString()) + " over " + std::to_string(box.left) + "-" +
                std::to_string(box.right);
     }},
};

TEST_F(KeyFrameImport, EachSnapshotShowsWhatTheLensHeldInItsKeyFrame)
{
    int n = 0;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "changing" + std::to_string(n++);
        PICTURE *source = newPicture(name + ".tsy");
        LENS *lens = c.makeLens(source);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NE(lens, nullptr);
        std::vector<std::string> frames;   // what each key frame shows
        for (int k = 0; k < 3; ++k) {
            if (k > 0)
                c.change(lens, k);
            ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
            ASSERT_NO_FATAL_FAILURE(keyFrame(source, k));
            frames.push_back(c.state(source));
        }
        ASSERT_NE(frames[0], frames[2]);
        close(source);

        PICTURE *target = newPicture(name + "-into.tsy");
        std::vector<std::string> before;
        PICTURE::viewSnapshotRange(target, nullptr, nullptr, &before);
        TY_PATH animation(temp.path(name + ".tsy").c_str());
        OP_LIST_TRANSFORM transform;
        transform.xScale = c.scale;
        transform.yScale = c.scale;
        target->importAnimationFile(&animation, &transform, "frame0", "frame2", nullptr, nullptr);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        std::vector<std::string> made;
        PICTURE::viewSnapshotRange(target, nullptr, nullptr, &made);
        ASSERT_EQ(made.size(), before.size() + 3);
        auto expectFrames = [&](PICTURE *picture, const char *when) {
            SCOPED_TRACE(when);
            int32_t id = -1;
            for (size_t k = 0; k < 3; ++k) {
                picture->shiftToVersion(made[before.size() + k].c_str(), FALSE);
                ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
                EXPECT_EQ(c.state(picture), frames[k] + c.scaled) << "key frame " << k;
                if (c.kept) {
                    PERS_OBJECT *kept = c.kept(picture);
                    ASSERT_NE(kept, nullptr) << "key frame " << k;
                    if (k == 0)
                        id = kept->viewObjectId();
                    EXPECT_EQ(kept->viewObjectId(), id) << "key frame " << k;
                }
            }
            picture->returnToOpenVersion(FALSE);
            ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
            EXPECT_EQ(c.state(picture), frames[2] + c.scaled) << "open version";
        };
        expectFrames(target, "as imported");
        target->save(FALSE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        close(target);
        TY_PATH target_path(temp.path(name + "-into.tsy").c_str());
        PICTURE reopened(&target_path);
        reopened.open(TRUE, FALSE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        expectFrames(&reopened, "reopened");
        reopened.flush();
        reopened.forceClose();
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }
}


// The red byte of a snapshot's thumbnail at the picture pixel (x, y), read
// through the reduction the picture uses for its thumbnail; -1 when
// unread.
int thumbnailRedAt(PICTURE *picture, const std::string &name, int32_t x, int32_t y)
{
    PERS_LINKED_LIST *list = nullptr;
    picture->viewSnapshotList(&list);
    auto *records = dynamic_cast<SNAPSHOT_LIST *>(list);
    SNAPSHOT_REC *record = nullptr;
    if (records != nullptr)
        records->findByName(name.c_str(), &record);
    PIX_STORE *thumbnail = nullptr;
    if (record != nullptr)
        record->viewThumbnail(&thumbnail);
    if (thumbnail == nullptr)
        return -1;
    BBOX whole;
    picture->viewBBox(&whole);
    uint32_t width = 0, height = 0;
    thumbnail->viewSize(&width, &height);
    const int32_t factor = PICTURE::thumbnailFactor(uint32_t(whole.right - whole.left + 1),
                                                    uint32_t(whole.bottom - whole.top + 1), width, height);
    const int32_t tx = x / factor, ty = y / factor;
    char *pixel = nullptr;
    thumbnail->viewPixelBuffer(OTYPE_RGBA, BBOX(ty, tx, tx, ty), &pixel, TRUE, FALSE);
    const int red = pixel != nullptr ? static_cast<unsigned char>(pixel[1]) : -1;
    PIX_STORE::deletePixelBuffer(pixel);
    return red;
}

// A brighten lens on the grey picture, moved from key frame to key frame:
// each key frame the import makes keeps a thumbnail that shows the lens
// where that key frame has it, and the grey picture where it does not.
TEST_F(KeyFrameImport, EachImportedKeyFrameKeepsAThumbnailOfItsOwnPicture)
{
    // The lens's square in each key frame, as its top left corner; it is
    // 16 pixels wide and high.
    const LONG_POINT corners[] = {LONG_POINT(0, 0), LONG_POINT(32, 16), LONG_POINT(16, 32)};
    PICTURE *source = newPicture("moving.tsy");
    BRIGHTEN_OP brighten;
    brighten.setAmount(20);
    brighten.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    LENS *lens = lensRecording(source, new RECTANGLE(LONG_POINT(0, 0), LONG_POINT(15, 15), RECTANGLE::newArgs()),
                               &brighten);
    ASSERT_NE(lens, nullptr);
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            lens->moveBy(FLOAT_POINT(float(corners[k].x - corners[k - 1].x), float(corners[k].y - corners[k - 1].y)));
        ASSERT_NO_FATAL_FAILURE(keyFrame(source, k));
    }
    close(source);

    // At full size, and zoomed out as the Animation Library imports (the
    // picture then works on reduced copies of its stores).
    const int32_t zooms[] = {0, 2};
    for (int32_t zoom : zooms) {
        SCOPED_TRACE("zoomed out by " + std::to_string(zoom));
        PICTURE *target = newPicture("moving-into" + std::to_string(zoom) + ".tsy");
        BBOX whole;
        target->viewBBox(&whole);
        target->setFastModeFactor(zoom, whole, TRUE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        std::vector<std::string> before;
        PICTURE::viewSnapshotRange(target, nullptr, nullptr, &before);
        TY_PATH animation(temp.path("moving.tsy").c_str());
        OP_LIST_TRANSFORM transform;
        transform.xScale = 1.0f;
        transform.yScale = 1.0f;
        target->importAnimationFile(&animation, &transform, "frame0", "frame2", nullptr, nullptr);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        std::vector<std::string> made;
        PICTURE::viewSnapshotRange(target, nullptr, nullptr, &made);
        ASSERT_EQ(made.size(), before.size() + 3);
        for (size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE("key frame " + std::to_string(k));
            for (size_t at = 0; at < 3; ++at) {
                const int red = thumbnailRedAt(target, made[before.size() + k], corners[at].x + 8, corners[at].y + 8);
                if (at == k)
                    EXPECT_EQ(red, 122) << "inside the lens at its place in key frame " << at;
                else
                    EXPECT_EQ(red, 102) << "at the lens's place in key frame " << at;
            }
        }
        target->setFastModeFactor(0, whole, TRUE);
    }
}

} // namespace
} // namespace keyframe_import
