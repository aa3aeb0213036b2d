// The session's ten source-picture slots: lens effects and the clone and
// reveal tools draw from the current picture (source 0) or from one of
// these (sources 1 to 10).  A slot holds the file name of its picture and,
// once loaded, the picture.
//
// A slot's picture is listed in the session's picture cache.  The slot
// holds one open reference on it while loaded; releasing the slot gives
// that reference back and lets the picture go only when nothing else uses
// it: a picture an editor shows, or one still open elsewhere, stays in the
// cache as it is.  Loading a file flattens its picture only when the slot
// is its only user, so a picture being edited is never baked.
//
// How the painting and transform layers use it: `acquireSrcPicture(n)`
// answers the picture of source n (0: the current picture), loading the
// slot's file or making the slot's default picture when it has none; a
// missing file clears the slot and answers null (message 4062 when asked),
// and the next acquire gives the default picture.  Numbers outside 0 to 10
// are refused with -3.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/types.h"

class PICTURE;

constexpr int32_t SRC_PICTURE_SLOT_COUNT = 10;
constexpr int32_t MSG_SOURCE_FILE_MISSING = 4062;
constexpr int32_t MSG_LOADING_SOURCES = 5192;
// The default picture's side and its squares' side.
constexpr int32_t SRC_DEFAULT_SIDE = 8;
constexpr int32_t SRC_DEFAULT_SQUARE = 4;

// The colour (red, green, blue) of a source number's default picture;
// black for numbers outside 1 to 10.
void srcDefaultColor(int32_t number, uint8_t rgb[3]);
// The default picture's pixels (alpha, red, green, blue; alpha 255): a
// checkerboard of squares coloured at top left and bottom right, white
// elsewhere.  The buffer holds width * height * 4 bytes.
void fillSrcDefaultPixels(int32_t number, int32_t width, int32_t height, unsigned char *pixels);

class SRC_PICTURE {
public:
    SRC_PICTURE() = default;
    ~SRC_PICTURE();
    SRC_PICTURE(const SRC_PICTURE &) = delete;
    SRC_PICTURE &operator=(const SRC_PICTURE &) = delete;

    // A name equal to the held one stays; a picture other than the held
    // one replaces it, the held one released.  Null clears either.  The
    // slot opens the new picture when it is not open through the slot.
    void setSrcPicture(const char *name, PICTURE *picture);
    // The name (null when none) and the picture.
    void viewSrcPicture(const char **name, PICTURE **picture) const;
    // Gives back the slot's open reference; the picture leaves the cache
    // and is deleted only when no editor shows it and nothing else holds it
    // open.  The name stays.
    void releaseSrcPicture();
    // Takes the name and a picture already opened once for the slot.
    void adoptOpen(const char *name, PICTURE *picture);
    // The picture is open through the slot again (acquire after a close
    // elsewhere).
    void openHeld();

    int16_t viewCheckFlag() const { return checkFlag; }
    void setCheckFlag(int16_t flag) { checkFlag = flag; }

    // A new default picture of the source number in the scratch folder,
    // listed in the picture cache; null with the error pending on failure.
    // The session's current picture stays current.
    static PICTURE *getDefaultPicture(int32_t number, int32_t width, int32_t height);

    // Kept public for the lens effects that read the slot directly.
    std::string fileName;
    PICTURE *picture = nullptr;

private:
    int16_t checkFlag = -1;
    // Whether the slot holds an open reference on its picture.
    Boolean holdsOpen = FALSE;
};

class SRC_PICTURE_ARRAY {
public:
    static constexpr int32_t SLOT_COUNT = SRC_PICTURE_SLOT_COUNT;

    SRC_PICTURE_ARRAY() = default;
    ~SRC_PICTURE_ARRAY() = default;

    // The slot of source number 1 to 10, null for any other number.
    SRC_PICTURE *viewSource(int32_t number);
    // By slot index 0 to 9 (source number minus one); an index outside is
    // refused with -3 and changes nothing.
    void viewSrcPictureAt(int32_t index, const char **name, PICTURE **picture);
    void setSrcPictureAt(int32_t index, const char *name, PICTURE *picture);
    void setSrcCheckFlag(int32_t index, int16_t flag);
    int16_t viewSrcCheckFlag(int32_t index);
    // False for 0; for 1 to 10 whether the slot has no file name; true for
    // any other number (there is no such source).
    Boolean isSrcUnnamed(int32_t number);

    // The picture of the source number (see the file's head).
    PICTURE *acquireSrcPicture(int32_t number, Boolean showMessage);
    // Every named slot loaded, under a progress titled 5192.
    void loadAllSrcPictures();
    // Every slot's picture released (the names stay).
    void releaseAllSrcPictures();
    void releaseAll() { releaseAllSrcPictures(); }

    // A picture file opened (once, for the caller to close) as a picture
    // through the picture cache and, when nothing else uses it, flattened
    // while it stays open; null (no error) when no file is at the path or it
    // is no picture file.
    static PICTURE *loadPictureFile(const char *path);

private:
    SRC_PICTURE *slotAt(int32_t index, const char *where);
    SRC_PICTURE slots[SLOT_COUNT];
};

// Opens foreign picture files (formats other than the native picture)
// for the source slots; the file-format layer installs one.  Without one,
// only native picture files load.
class SRC_PICTURE_FILE_OPENER {
public:
    static SRC_PICTURE_FILE_OPENER *current() { return installed; }
    static void install(SRC_PICTURE_FILE_OPENER *opener) { installed = opener; }
    // A picture listed in the session's picture cache for the file, open
    // for writing once or not open, or null when the file is not one the
    // opener reads (no error then).
    virtual PICTURE *openPictureFile(const char *path) = 0;

protected:
    SRC_PICTURE_FILE_OPENER() = default;
    virtual ~SRC_PICTURE_FILE_OPENER() = default;

private:
    static inline SRC_PICTURE_FILE_OPENER *installed = nullptr;
};

class GEOM_COMP;

// Lenses that mark, in a source picture, the area a lens effect draws from.
// The effect's source shape is handed in (the effect itself lives above this
// folder).  Each call first clears the slot's picture of lenses; every call
// leaves the session's current picture as it found it.
//
// Every lens of the slot's picture deleted, with its selection and band
// shapes; only for a slot with both a name and a picture.
void clearSrcLenses(SRC_PICTURE_ARRAY *sources, int32_t index);
void clearAllSrcLenses(SRC_PICTURE_ARRAY *sources);
// A rectangular, selected lens in a named slot's picture: with fit, the
// current picture's selection box scaled by the smaller ratio of the two
// pictures' sizes and centred; otherwise the source shape's box.
void attachARectLens(SRC_PICTURE_ARRAY *sources, int32_t index, GEOM_COMP *srcShape, Boolean fit);
// A selected lens shaped like a copy of the source shape, shown on the
// picture's band; the slot must hold its picture.
void attachLenses(SRC_PICTURE_ARRAY *sources, int32_t index, GEOM_COMP *srcShape);
