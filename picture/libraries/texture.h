// TEXTURE: a grey image that modulates painting, repeated over the painted
// area like wallpaper.  Texture libraries make textures from a part of a
// picture; the painting media build theirs by name.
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
// texture was made for.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"

class PIX_STORE;
class OP_RASTER_MGR;
struct BBOX;
typedef char vchar;

constexpr int32_t TEXTURE_TYPE = 186;
constexpr int32_t TEXTURE_BODY_BYTES = 132;
constexpr int32_t TEXTURE_NAME_OFFSET = 4;
constexpr int32_t TEXTURE_NAME_BYTES = 63;
constexpr int32_t TEXTURE_LIB_NAME_OFFSET = 67;
constexpr int32_t TEXTURE_LIB_NAME_BYTES = 65;

class TEXTURE : public PERS_OBJECT {
public:
    explicit TEXTURE(const ImplConstr &args);
    // Keeps each name that is given (null: left empty).  A name that does
    // not fit its field with its terminator is refused with -3.
    TEXTURE(const vchar *name, const vchar *library_name, const ImplConstr &args);
    // Empties and deletes both images.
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
    PIX_STORE *viewImage() const;
    PIX_STORE *viewSecondImage() const;

private:
    // Whether both names fit their fields; reports -3 when one does not.
    static bool namesFit(const vchar *name, const vchar *library_name, const char *where);
    void keepNames(const vchar *name, const vchar *library_name);
    PIX_STORE *viewStoreAt(int32_t slot) const;
    // A new raster file in the slot holding the box of the source.
    void makeImage(int32_t slot, PIX_STORE *source, const BBOX &box, OP_RASTER_MGR *mgr, Otype type);
};
