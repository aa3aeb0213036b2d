// Sound files of the kinds the library keeps, made by the library's own
// writers: the element libraries, an operation-list file, an animation
// entry (a picture file whose snapshots are its key frames) and a plain
// picture file with a lens.  write_fuzz_seeds writes them as seeds, and
// the targets that patch a sound file start from the same bytes.  Each
// maker writes at the path it is given, answers the file's bytes (none
// when a writer failed) and removes the file.  A session must be running.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "effects/brighten_op.h"
#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "foundation/long_point.h"
#include "foundation/page.h"
#include "foundation/ty_path.h"
#include "fuzz/fuzz_files.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/brushes/line_brush.h"
#include "geometry/controlled_str.h"
#include "geometry/float_point.h"
#include "geometry/ty_text.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/library_roots.h"
#include "picture/libraries/media.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "pixels/raster_file.h"
#include "shapesets/poly_gc.h"

// The four library kinds, in the order the library targets number them.
enum class FUZZ_LIBRARY_KIND : uint8_t { BRUSH = 0, PATTERN = 1, TEXTURE = 2, MEDIUM = 3 };
constexpr int FUZZ_LIBRARY_KINDS = 4;

inline const char *fuzzLibraryKindName(FUZZ_LIBRARY_KIND kind)
{
    static const char *const names[FUZZ_LIBRARY_KINDS] = {"brushes", "patterns", "textures", "media"};
    return names[int(kind)];
}

// The bytes of the file at the path, which is then removed; none after an
// error (told on the console, then cleared).
inline std::vector<uint8_t> takeSoundFile(const std::string &path)
{
    std::vector<uint8_t> bytes;
    if (!errorPending())
        bytes = readFileBytes(path);
    else
        std::fprintf(stderr, "%s: %d %s (%s)\n", path.c_str(), int(errorCode[errorLevel]), errorMessage[errorLevel],
                     errorWhere[errorLevel]);
    resetErrorState();
    std::remove(path.c_str());
    return bytes;
}

// A 24 x 16 opaque RGBA store in memory, one tile, whose pixels tell their
// place; the caller deletes it.
inline RASTER_FILE *makeFuzzSourceStore()
{
    auto *source = new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    source->createDefault(24, 16, OTYPE_RGBA, 0, 0);
    PAGE *page = nullptr;
    if (!errorPending())
        source->editPage(0, &page);
    if (page != nullptr) {
        uint32_t tw = 0, th = 0;
        source->viewTileSize(&tw, &th);
        for (uint32_t y = 0; y < 16 && y < th; ++y)
            for (uint32_t x = 0; x < 24 && x < tw; ++x) {
                unsigned char *p = page->data + (y * tw + x) * 4;
                p[0] = 255;
                p[1] = static_cast<unsigned char>(9 * x);
                p[2] = static_cast<unsigned char>(13 * y);
                p[3] = static_cast<unsigned char>(x ^ y);
            }
        source->freePage(page);
    }
    return source;
}

// A library of the kind holding two entries (brushes of two kinds, two
// patterns with previews, two textures, two groups of media).
inline std::vector<uint8_t> soundLibraryFile(FUZZ_LIBRARY_KIND kind, const std::string &path)
{
    std::remove(path.c_str());
    TY_PATH where(path.c_str());
    RASTER_FILE *source = makeFuzzSourceStore();
    switch (kind) {
    case FUZZ_LIBRARY_KIND::BRUSH: {
        BRUSH_LIBRARY library(&where, nullptr);
        library.create();
        PERS_OBJECT *root = nullptr;
        if (!errorPending())
            library.viewRoot(&root);
        auto *brushes = dynamic_cast<BRUSH_LIBRARY_ROOT *>(root);
        if (!errorPending() && brushes != nullptr && brushes->viewList() != nullptr) {
            auto *ellipse = new ELLIPSE_BRUSH(ELLIPSE_BRUSH::newArgs());
            ellipse->setNominalSize(9, 7);
            ellipse->setSoftness(0.5f);
            float density[4] = {1, 2, 3, 4};
            ellipse->setDensity(2, 2, density);
            brushes->viewList()->addAtEnd(ellipse);
            auto *line = new LINE_BRUSH(LINE_BRUSH::newArgs());
            line->setLineWidth(5);
            brushes->viewList()->addAtEnd(line);
        }
        if (!errorPending())
            library.commit();
        if (!errorPending())
            library.release(FALSE);
        break;
    }
    case FUZZ_LIBRARY_KIND::PATTERN: {
        PATTERN_LIBRARY library(&where);
        library.create();
        char bricks[] = "Bricks", tiles[] = "Tiles";
        if (!errorPending())
            library.addPatternFrom(source, BBOX(0, 0, 23, 15), bricks, source, BBOX(0, 0, 11, 7));
        if (!errorPending())
            library.addPatternFrom(source, BBOX(2, 3, 9, 8), tiles, nullptr, BBOX());
        if (!errorPending())
            library.commit();
        if (!errorPending())
            library.release(FALSE);
        break;
    }
    case FUZZ_LIBRARY_KIND::TEXTURE: {
        TEXTURE_LIBRARY library(&where);
        library.create();
        char bark[] = "Bark", grain[] = "Grain";
        if (!errorPending())
            library.addTexture(source, BBOX(2, 4, 21, 13), bark);
        if (!errorPending())
            library.addTextureFrom(source, BBOX(0, 0, 23, 15), grain, source, BBOX(0, 0, 9, 9));
        if (!errorPending())
            library.commit();
        if (!errorPending())
            library.release(FALSE);
        break;
    }
    case FUZZ_LIBRARY_KIND::MEDIUM: {
        MEDIUM_LIBRARY library(&where);
        library.create();
        for (const char *name : {"Pencil", "Chalk"}) {
            if (errorPending())
                break;
            MEDIA *media = new MEDIA(name, MEDIA::newArgs());
            MEDIUM *medium = new MEDIUM(MEDIUM::newArgs());
            medium->setParams("Fine", "Rough", "Papers", 1, 0, 20, 25, TRUE, FALSE, FALSE, FALSE, 0, 0, 0, 0, FALSE,
                              FALSE);
            media->viewMediumList()->addAtEnd(medium);
            library.addMedia(media);
        }
        if (!errorPending())
            library.commit();
        if (!errorPending())
            library.release(FALSE);
        break;
    }
    }
    std::vector<uint8_t> bytes = takeSoundFile(path);
    delete source;
    resetErrorState();
    return bytes;
}

// Lays a lens over the box of the picture's current op layer, recording a
// brightening of `amount`; with a text, the lens's region is that text
// (a glyph outline carrying it), as a text lens's is.
inline void layFuzzLens(PICTURE *picture, const BBOX &box, int32_t amount, const char *text = nullptr)
{
    GEOM_COMP *shape = nullptr;
    if (text == nullptr) {
        shape = new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom), RECTANGLE::newArgs());
    } else {
        TY_FONT font = TY_FONT::zeroed();
        font.setFaceName("DejaVu Sans");
        font.setSize(12);
        TY_TEXT shape_text(text, &font, LONG_POINT(box.left, box.bottom), 0, 1, 0, 0, FALSE);
        auto *glyphs = new POLY_GC(&shape_text);
        const FLOAT_POINT corners[3] = {FLOAT_POINT(float(box.left), float(box.top)),
                                        FLOAT_POINT(float(box.right), float(box.top)),
                                        FLOAT_POINT(float(box.left), float(box.bottom))};
        GEOM_COMP *glyph = new CONTROLLED_STR(TRUE, corners, 3, CONTROLLED_STR::newArgs());
        glyphs->addGC(&glyph);
        shape = glyphs;
    }
    REGION *region = new REGION(shape, REGION::newArgs());
    LENS *lens = new LENS(region, LENS::newArgs());
    BRIGHTEN_OP brighten;
    brighten.setAmount(amount);
    BRED_OP *recorded = nullptr;
    lens->recordOp(&brighten, nullptr, &recorded);
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture, &layer);
    GRAPHIC_LIST *graphics = nullptr;
    if (layer != nullptr)
        layer->viewGraphicList(&graphics);
    if (graphics == nullptr) {
        delete lens;
        return;
    }
    lens->setRef(1, layer);
    graphics->addAtEnd(lens);
}

// A 20 x 12 picture with a lens; with `key_frames`, two more lenses (the
// second a text lens) each followed by a snapshot (the animation entry's key frames, "K0" counting
// 5 frames to the next one and "K1" left unset).
inline std::vector<uint8_t> soundPictureFile(const std::string &path, bool key_frames)
{
    std::remove(path.c_str());
    {
        TY_PATH where(path.c_str());
        PICTURE picture(&where);
        picture.create(20, 12, OTYPE_RGBA, 72.0f, nullptr);
        if (!errorPending())
            layFuzzLens(&picture, BBOX(1, 2, 9, 7), 20);
        if (key_frames) {
            if (!errorPending())
                picture.save(FALSE);
            if (!errorPending())
                picture.snapshot("K0");
            if (!errorPending())
                picture.setVersionValue("K0", 5);
            if (!errorPending())
                layFuzzLens(&picture, BBOX(3, 4, 15, 10), -30, "Key");
            if (!errorPending())
                picture.save(FALSE);
            if (!errorPending())
                picture.snapshot("K1");
        }
        if (!errorPending())
            picture.commit();
        NESTED_LEVEL cleanup;
        picture.close(TRUE);
    }
    return takeSoundFile(path);
}

// The operation list exported from a picture with two lenses, the second
// a text lens (its thumbnail is the picture's pixels under them).
inline std::vector<uint8_t> soundOpListFile(const std::string &path)
{
    const std::string picture_path = path + ".tsy";
    std::remove(path.c_str());
    std::remove(picture_path.c_str());
    {
        TY_PATH where(picture_path.c_str());
        PICTURE picture(&where);
        picture.create(20, 12, OTYPE_RGBA, 72.0f, nullptr);
        if (!errorPending())
            layFuzzLens(&picture, BBOX(1, 2, 9, 7), 20);
        if (!errorPending())
            layFuzzLens(&picture, BBOX(4, 0, 19, 11), -10, "Caption");
        TY_PATH list(path.c_str());
        if (!errorPending())
            picture.exportOpListFile(&list);
        NESTED_LEVEL cleanup;
        picture.close(FALSE);
    }
    std::vector<uint8_t> bytes = takeSoundFile(path);
    std::remove(picture_path.c_str());
    return bytes;
}
