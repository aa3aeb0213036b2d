// A folder of pictures: its picture elements (type 101) reach their
// pictures through the session's picture cache, and removing one lets the
// picture go unless it is open.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "kernels/otype.h"
#include "picture/libraries/os_directory.h"

class COLOR;
class FOREIGN_PICTURE_SOURCE;
class SCRATCH_MANAGER;
class PICTURE;
class LENS;
class MASK_SCENE;
class MASK_SCENE_HOST;
class PIX_STORE;

constexpr int32_t ERR_PICTURE_IN_USE = -27100;      // "Cannot remove picture"
constexpr int32_t ERR_INVALID_ELEMENT_TYPE = -27100; // "Invalid element type"

class PICTURE_DIRECTORY : public OS_DIRECTORY {
public:
    explicit PICTURE_DIRECTORY(const TY_PATH *dir_path_ptr) : OS_DIRECTORY(dir_path_ptr) {}
    ~PICTURE_DIRECTORY() override = default;

    // Type 101, and whether the path names a picture file; false for null.
    Boolean _validate(const char *file_name, int32_t *type_ptr) override;
    // Types 100 and 109 as any directory; a picture element's picture
    // leaves the session's cache and is closed, unless it is open.
    void _remove(ELEMENT *elmt_ptr) override;

    // New pictures in the folder, each taken from the session's picture
    // cache and listed as a picture element.  A failure leaves no element,
    // no file and, for a picture the cache made for the call, no cached
    // picture; the output is null then.
    // An empty picture filled with the colour; the resolution is a whole
    // number of pixels an inch.
    void createPicture(const char *file_name, uint32_t width, uint32_t height, uint32_t resolution,
                       COLOR *bg_color, PICTURE **picture_ptr, Otype pix_type);
    // A picture of the store's pixels; pixel type 0 takes the store's own.
    void createPicture(const char *file_name, PIX_STORE *src_store, PICTURE **picture_ptr, Otype pix_type);
    // A picture made from a foreign file (PICTURE::create), now or deferred.
    // A file that does not validate makes no picture: message 4044, then the
    // silent 10000.  A deferred picture owns the file once it is made.
    void createPicture(const char *file_name, FOREIGN_PICTURE_SOURCE *file, Boolean deferred,
                       PICTURE **picture_ptr);
    // A picture of that size at 72 pixels an inch in the source's pixel
    // type, filled from the source store.
    void createPatternPicture(const char *file_name, PIX_STORE *src_store, uint32_t width, uint32_t height,
                              PICTURE **picture_ptr);

    // A new picture at the target path made from the source's named
    // snapshot, stored and closed; a picture cached for the path is let go
    // first and a fresh one made.  Listed as a picture element.
    void convertSnapshotToPicture(const TY_PATH *target, PICTURE *src, const char *snapshot_name,
                                  PICTURE **picture_ptr);
    // A new mask scene of this folder for editing the lens's mask, set up
    // with the host; not listed and not cached (the scene is a working
    // picture of its editor).  Nothing is left behind on failure: no
    // scene, no file.
    void createMaskScene(const char *file_name, MASK_SCENE **scene_ptr, MASK_SCENE_HOST *host, LENS *lens);
    // A new offline copy of the source reduced by the mode (the factor,
    // 1 to 255), committed and closed; not listed.  A failure leaves the
    // source's file and the session's current picture as they were.
    void createPictureFrom(PICTURE *src, int32_t mode, const char *file_name, PICTURE **picture_ptr);

    // The picture writes a derived picture as the file of this folder
    // (PICTURE::crop, PICTURE::resizeCanvas); not listed.
    void cropPicture(PICTURE *picture, BBOX box, const char *file_name);
    void resizeCanvas(PICTURE *picture, int32_t width, int32_t height, LONG_POINT *placement, const char *file_name);
    // The picture resampled to width by height at the resolution (pixels
    // an inch, 0 keeps the picture's), and the picture turned by whole
    // degrees (taken modulo 360, counter-clockwise on screen).
    void resizePicture(PICTURE *picture, int32_t width, int32_t height, float resolution, const char *file_name);
    void rotatePicture(PICTURE *picture, int32_t degrees, const char *file_name);
    // The picture in another pixel type (PICTURE::convertColorMode): a new
    // picture of this folder, made current and shown; not listed.
    void convertPicture(PICTURE *picture, const char *file_name, Otype pix_type);

    // The picture directory over the scratch manager's folder, made on
    // first use and kept with the manager.
    static PICTURE_DIRECTORY *ofScratchManager(SCRATCH_MANAGER *manager);

private:
    template <class MAKE>
    // The target path defaults to the file name in this folder.
    void makeListedPicture(const char *file_name, PICTURE **picture_ptr, const char *where, MAKE make,
                           const TY_PATH *target = nullptr);
    // The path in this folder an edit of the picture writes to.
    Boolean targetPath(const PICTURE *picture, const char *file_name, const char *where, TY_PATH *path);
};
