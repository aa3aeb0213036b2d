// TEXTURE: a grey image that modulates painting, repeated over the painted
// area like wallpaper.  While it is an operation's attenuator, every byte of
// each pixel handed to it (alpha included: pixels are premultiplied) becomes
// byte x (255 - t) div 255, t being the texture byte at the pixel's place;
// t = 0 leaves the pixel, t = 255 clears it.  The place is counted from the
// top-left corner of the target box: pixels above or left of it are left
// alone, and the image repeats every W x H texture pixels.  Texture
// libraries make textures from a part of a picture; the painting media
// build theirs by name.
//
// Stored record (type 186, 132 bytes, two references):
//   body 0   4 bytes   the attenuator part's word
//   body 4   63 bytes  the texture's name, NUL-terminated
//   body 67  65 bytes  the file name of the texture library the texture was
//                      made in, NUL-terminated; empty when none
//   slot 1   the texture image: a RASTER_FILE of one byte a pixel (Otype 2)
//   slot 2   an optional second image in Otype 1, kept with the texture and
//            never read by the attenuation
// Both images are raster files of the object file of the raster manager the
// texture was made for.  A record whose slots hold anything but stores, or
// whose names run past their fields, is refused as damaged.
//
// In memory: the reduced image of the picture's fast display (built on
// demand, the attenuator's reduced mask), the offline store read while the
// current picture is an offline copy (the image scaled down by that copy's
// factor, rebuilt when a picture of another factor asks), and while the
// texture is acquired the open image with the one tile of it lookups hold.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "picture/op_bases/attenuator.h"

class PIX_STORE;
class OP_RASTER_MGR;
class TILE;
class TILE_EFFECT;
class PIX_VEC_LIST;
typedef char vchar;

constexpr int32_t TEXTURE_TYPE = 186;
constexpr int32_t TEXTURE_BODY_BYTES = 132;
constexpr int32_t TEXTURE_NAME_OFFSET = 4;
constexpr int32_t TEXTURE_NAME_BYTES = 63;
constexpr int32_t TEXTURE_LIB_NAME_OFFSET = 67;
constexpr int32_t TEXTURE_LIB_NAME_BYTES = 65;

class TEXTURE : public ATTENUATOR {
public:
    explicit TEXTURE(const ImplConstr &args);
    // Keeps each name that is given (null: left empty).  A name that does
    // not fit its field with its terminator is refused with -3.
    TEXTURE(const vchar *name, const vchar *library_name, const ImplConstr &args);
    // Deletes the offline store, empties and deletes both images; the
    // attenuator part deletes the reduced image.
    ~TEXTURE() override;
    static ImplConstr newArgs() { return newPersArgs(TEXTURE_TYPE, TEXTURE_BODY_BYTES, 12); }

    // Makes the image in the manager's file from the part of the source
    // within the box (clipped to the source), in one byte a pixel, its top
    // left pixel at the origin; keeps the name and, when given, the library
    // name.  Names too long for their fields are refused with -3 before
    // anything is made.
    void createFrom(PIX_STORE *source, const BBOX &box, OP_RASTER_MGR *mgr, vchar *name, vchar *library_name);
    // The same, then the second image from the second source within its box,
    // in Otype 1.  A null second source leaves slot 2 as it is.
    void createFrom(PIX_STORE *source, const BBOX &box, OP_RASTER_MGR *mgr, vchar *name, PIX_STORE *source2,
                    const BBOX &box2, vchar *library_name);

    // The names, always terminated: out holds the field's width + 1 bytes.
    void viewName(char *out) const;
    void viewLibraryName(char *out) const;
    // Keeps the library name; one too long for its field is refused with
    // -3 and the stored one kept.
    void setLibraryName(const vchar *library_name);
    PIX_STORE *viewImage() const;
    PIX_STORE *viewSecondImage() const;
    PIX_STORE *viewOfflineStore() const { return offlineStore; }

    // ---- Attenuation (texture_attenuation.cpp)
    // The target about to be attenuated: its top-left corner is the origin
    // of the repeat.
    void setTargetBBox(const BBOX &box) override;
    // The pixel type of what loadPixelData will be handed.
    void setTargetPixelType(Otype type);
    void initForPixelType(Otype type) override { setTargetPixelType(type); }
    // Opens the image in use (the reduced image in fast mode, the offline
    // store for an offline copy, else the image) and takes its repeat size
    // and tiles.  Without an image, or with an empty one, the texture
    // leaves every pixel as it is.
    void acquire() override;
    // Gives back the tile lookups held and closes the image.
    void release() override;
    // Attenuates the pixels of the runs, or the pixels of the tile within
    // the box, in place.
    void loadPixelData(PIX_VEC_LIST *list) override;
    void loadPixelData(TILE *tile, const BBOX &box) override;
    // The texture pixels across and down after which the image repeats, as
    // the last acquire found them (0 before).
    void viewRepeatSize(uint32_t *width, uint32_t *height) const;

    // In a duplication pass a copy made earlier comes back with this
    // texture's present names; otherwise a new texture with duplicates of
    // both images (made through the manager) and both names.  A failure
    // deletes only a copy made here.
    void duplicate(OP_RASTER_MGR *mgr, ATTENUATOR **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    // A texture does not follow its operation's moves and resizes.
    void moveBy(float, float) override {}
    void resizeBy(float, float, OP_RASTER_MGR *) override {}
    // The reduced image for the fast-display zoom factor: an in-memory store
    // over the image at the factor (none for a factor below 2).
    void buildReducedMask(int32_t zoom_factor) override { _buildZoomStore(zoom_factor); }
    void _buildZoomStore(int32_t factor);
    // The offline store for the current picture when it is an offline copy:
    // the source (the image when null) scaled down by the copy's factor, in
    // the texture's own object file, else in the picture's raster manager's.
    // Rebuilt only when this texture last built it for another factor.
    void createOfflinePixStore(PIX_STORE *source);

    // Runs an effect over the image, inside a progress step of the session:
    // on a copy (the copy handed out through the holder and made the image)
    // or on the image itself.  A margin below half the width (or height)
    // cuts that many pixels from each side, so that the repeat leaves out
    // the effect's edge: the resulting image is the cut box.
    void applyEffect(TILE_EFFECT *effect, Boolean on_copy, PIX_STORE **holder, int32_t margin, float opacity);

private:
    // Whether both names fit their fields; reports -3 when one does not.
    static bool namesFit(const vchar *name, const vchar *library_name, const char *where);
    void keepNames(const vchar *name, const vchar *library_name);
    PIX_STORE *viewStoreAt(int32_t slot) const;
    // A new raster file in the slot holding the box of the source.
    void makeImage(int32_t slot, PIX_STORE *source, const BBOX &box, OP_RASTER_MGR *mgr, Otype type);
    // Refuses a stored record that is damaged (ERR_DAMAGED_OBJECT).
    void checkRecord();
    // The store lookups read: reduced, offline or the image.
    PIX_STORE *imageInUse();
    // The texture bytes from (u, v) on, at most count of them: how many
    // follow one another in the image (0 after an error) and where.
    int32_t viewTextureRun(int64_t u, int64_t v, int64_t count, const unsigned char **bytes);
    // Attenuates count target pixels from (u, v) on.
    void attenuateRun(unsigned char *pixels, int64_t u, int64_t v, int64_t count);
    void releaseCachedTile();
    void dropOfflineStore();

    BBOX targetBox;
    int32_t targetBytes = 1;
    int32_t imageBytes = 1;
    // The image acquire opened, and its repeat and tile geometry.
    PIX_STORE *openImage = nullptr;
    uint32_t repeatWidth = 0;
    uint32_t repeatHeight = 0;
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    uint32_t tilesDown = 0;
    uint32_t tilesAcross = 0;
    // The tiles of one row of the image that lookups hold (fetched as
    // first wanted): a target row crosses every tile of its texture row
    // once per repeat.
    std::vector<TILE *> cachedTiles;
    int64_t cachedRow = -1;
    PIX_STORE *offlineStore = nullptr;
    // The offline factor this texture last built its offline store for.
    int32_t offlineFactor = -1;
};
