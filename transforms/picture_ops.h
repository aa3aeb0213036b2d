// The whole-picture operations: RESIZE_PIC_OP gives the picture a new
// width, height and resolution, ROTATE_PIC_OP turns it by whole degrees.
// Both write the result as a new picture file "pic_..." in the folder of
// the current pictures, made by the picture directory; the picture's
// selection is cleared first.  They are painting operations in form only:
// performing goes straight to their own work.
//
// Stored after the painting record (4 slots, none added):
//   RESIZE_PIC_OP (type 221, body 216): 204 width, 208 height,
//     212 resolution (32-bit each)
//   ROTATE_PIC_OP (type 203, body 208): 204 angle in whole degrees
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/picture_rotation_merge.h"
#include "paint/graphist_gi_op.h"

class TY_PATH;

constexpr int32_t RESIZE_PIC_OP_TYPE = 221;
constexpr int32_t RESIZE_PIC_OP_BODY_BYTES = 216;
constexpr int32_t RESIZE_PIC_OP_KIND = 221;
constexpr int32_t ROTATE_PIC_OP_TYPE = 203;
constexpr int32_t ROTATE_PIC_OP_BODY_BYTES = 208;
constexpr int32_t ROTATE_PIC_OP_KIND = 49;
constexpr int32_t PICTURE_OP_REF_BYTES = 4 * (GRAPHIST_GI_OP_REF_SLOTS + 1);

// The angle the "Rotate Image" dialog stores for its entry: a negative
// entry gets a full turn added (-90 is stored as 270).
int32_t rotateImageDialogAngle(int32_t entry);

// The name of a new file "pic_<digits>" in the folder, created empty so
// that nobody else takes it; the buffer holds at least 32 bytes.
void makeNewPictureName(const TY_PATH *folder, char *name, size_t name_size, const char *where);

class RESIZE_PIC_OP : public GRAPHIST_GI_OP {
public:
    static ImplConstr newArgs() { return newPersArgs(RESIZE_PIC_OP_TYPE, RESIZE_PIC_OP_BODY_BYTES, PICTURE_OP_REF_BYTES); }
    explicit RESIZE_PIC_OP(const ImplConstr &args);

    int32_t viewKind() override { return RESIZE_PIC_OP_KIND; }
    Boolean isPictureOp() override { return TRUE; }
    void performOn(BRED *) override { _perform(); }
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    void _copyTo(BRED_OP *other) override;

    void setSize(int32_t width, int32_t height, int32_t resolution);
    void viewSize(int32_t *width, int32_t *height, int32_t *resolution) const;

protected:
    void _perform() override;
};

class ROTATE_PIC_OP : public GRAPHIST_GI_OP, public PICTURE_ROTATION_MERGE {
public:
    static ImplConstr newArgs() { return newPersArgs(ROTATE_PIC_OP_TYPE, ROTATE_PIC_OP_BODY_BYTES, PICTURE_OP_REF_BYTES); }
    explicit ROTATE_PIC_OP(const ImplConstr &args);

    int32_t viewKind() override { return ROTATE_PIC_OP_KIND; }
    Boolean isPictureOp() override { return TRUE; }
    void performOn(BRED *) override { _perform(); }
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    void _copyTo(BRED_OP *other) override;

    // Stored as given.
    void setAngle(int32_t degrees);
    int32_t viewAngle() const override;
    void addToAngle(int32_t degrees) override;

protected:
    void _perform() override;
};
