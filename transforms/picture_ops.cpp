/*
 * Resizes or rotates a whole picture, each as an operation that can be stored, copied and
 * performed. The numbers live in the body right after the base's record; the constructors clear
 * them for a new object and keep them for one read from a file. Performing first runs
 * preparePictureOp, which finds the current folder and picture, reserves a file name and clears
 * the selection, and then passes the stored numbers and that name to the picture directory.
 */
#include "transforms/picture_ops.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "editor/session.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "foundation/ty_path.h"
#include "paint/duplicate_op.h"
#include "picture/libraries/picture_directory.h"
#include "picture/picture/picture.h"

namespace {

constexpr int32_t PIC_OP_FIRST_FIELD = GRAPHIST_GI_OP_BODY_END;
constexpr int32_t PIC_NAME_TRIES = 1000;

const char W_RESIZE_PIC_DUPLICATE[] = "RESIZE_PIC_OP::duplicate( OP_RASTER_MGR *, BRED_OP **)";
const char W_ROTATE_PIC_DUPLICATE[] = "ROTATE_PIC_OP::duplicate( OP_RASTER_MGR *, BRED_OP **)";
const char W_RESIZE_PIC_PERFORM[] = "RESIZE_PIC_OP::_perform(  )";
const char W_ROTATE_PIC_PERFORM[] = "ROTATE_PIC_OP::_perform(  )";

PERS_TYPE_REGISTRAR resizePicRegistrar(RESIZE_PIC_OP_TYPE, buildPersObject<RESIZE_PIC_OP>);
PERS_TYPE_REGISTRAR rotatePicRegistrar(ROTATE_PIC_OP_TYPE, buildPersObject<ROTATE_PIC_OP>);

// The folder and picture a whole-picture operation works on, and a new file
// name there; the picture's selection is cleared.  False after an error.
bool preparePictureOp(const char *where, PICTURE_DIRECTORY **dir, PICTURE **picture, char *name, size_t name_size)
{
    SESSION *session = SESSION::current();
    if (session == nullptr) {
        reportInvalidInvocation(where);
        return false;
    }
    session->viewCurrentPicDir(dir);
    session->viewCurrentPicture(picture);
    if (errorPending()) return false;
    if (*dir == nullptr || *picture == nullptr) {
        reportInvalidInvocation(where);
        return false;
    }
    // The name is reserved before the selection is cleared, so if no name can be made the
    // selection stays as it was.
    makeNewPictureName((*dir)->viewPath(), name, name_size, where);
    if (errorPending()) return false;
    (*picture)->clearSelection(TRUE);
    return !errorPending();
}

} // namespace

// Just one turn is added, and positive entries pass unchanged: -400 becomes -40, and 450 stays
// 450.
int32_t rotateImageDialogAngle(int32_t entry) { return entry < 0 ? entry + 360 : entry; }

void makeNewPictureName(const TY_PATH *folder, char *name, size_t name_size, const char *where)
{
    CALL_GUARD guard;
    if (folder == nullptr || name == nullptr || name_size < 32) {
        reportInvalidInvocation(where);
        return;
    }
    // Any failure to open counts as a name in use, so a folder that can't be written to runs
    // through all the tries and ends in the error below. The longest name, pic_1000, takes 9 bytes
    // with its terminator.
    for (int32_t attempt = 1; attempt <= PIC_NAME_TRIES; ++attempt) {
        const std::string candidate = "pic_" + std::to_string(attempt);
        TY_PATH path(*folder);
        path.setFileName(candidate.c_str());
        // "x": the file is made only when it does not exist yet.
        if (std::FILE *f = std::fopen(path.viewString(), "wx")) {
            std::fclose(f);
            std::memcpy(name, candidate.c_str(), candidate.size() + 1);
            return;
        }
    }
    reportError(-1521, "No unique file name could be made", where);
}

// ---------------------------------------------------------------------------
// RESIZE_PIC_OP

RESIZE_PIC_OP::RESIZE_PIC_OP(const ImplConstr &args) : GRAPHIST_GI_OP(FALSE, args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    // Without a file the object is new, and its 216 - 204 = 12 bytes of size fields start at zero.
    if (file == nullptr) {
        std::memset(body + PIC_OP_FIRST_FIELD, 0, size_t(RESIZE_PIC_OP_BODY_BYTES - PIC_OP_FIRST_FIELD));
        return;
    }
    upgradeLevel(RESIZE_PIC_OP_TYPE, RESIZE_PIC_OP_BODY_BYTES, 0);
    if (errorPending()) return;
    int32_t w = 0, h = 0, r = 0;
    viewSize(&w, &h, &r);
    // Zero is accepted, as a new object holds it; a negative value marks the stored record as
    // damaged.
    if (w < 0 || h < 0 || r < 0) {
        reportError(ERR_DAMAGED_OBJECT, "A picture resize has a negative size or resolution",
                    "RESIZE_PIC_OP::RESIZE_PIC_OP( )");
        markBroken();
    }
}

// Stored as given; the sign check is in the constructor, for records read from a file.
void RESIZE_PIC_OP::setSize(int32_t width, int32_t height, int32_t resolution)
{
    putInt32(body, PIC_OP_FIRST_FIELD, width);
    putInt32(body, PIC_OP_FIRST_FIELD + 4, height);
    putInt32(body, PIC_OP_FIRST_FIELD + 8, resolution);
}

void RESIZE_PIC_OP::viewSize(int32_t *width, int32_t *height, int32_t *resolution) const
{
    *width = getInt32(body, PIC_OP_FIRST_FIELD);
    *height = getInt32(body, PIC_OP_FIRST_FIELD + 4);
    *resolution = getInt32(body, PIC_OP_FIRST_FIELD + 8);
}

void RESIZE_PIC_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<RESIZE_PIC_OP>(this, mgr, copy_ptr, is_new_ptr, W_RESIZE_PIC_DUPLICATE);
}

// The base's copy runs whatever the target is; the size follows only if the target is also a
// RESIZE_PIC_OP and the base raised no error.
void RESIZE_PIC_OP::_copyTo(BRED_OP *other)
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP::_copyTo(other);
    if (auto *target = dynamic_cast<RESIZE_PIC_OP *>(other); target != nullptr && !errorPending()) {
        int32_t w = 0, h = 0, r = 0;
        viewSize(&w, &h, &r);
        target->setSize(w, h, r);
    }
}

void RESIZE_PIC_OP::_perform()
{
    CALL_GUARD guard;
    PICTURE_DIRECTORY *dir = nullptr;
    PICTURE *picture = nullptr;
    // The 64 bytes meet the minimum of 32 that makeNewPictureName insists on.
    char name[64] = "";
    if (!preparePictureOp(W_RESIZE_PIC_PERFORM, &dir, &picture, name, sizeof name)) return;
    int32_t w = 0, h = 0, r = 0;
    viewSize(&w, &h, &r);
    dir->resizePicture(picture, w, h, float(r), name);
}

// ---------------------------------------------------------------------------
// ROTATE_PIC_OP

ROTATE_PIC_OP::ROTATE_PIC_OP(const ImplConstr &args) : GRAPHIST_GI_OP(FALSE, args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    if (file == nullptr) {
        putInt32(body, PIC_OP_FIRST_FIELD, 0);
        return;
    }
    upgradeLevel(ROTATE_PIC_OP_TYPE, ROTATE_PIC_OP_BODY_BYTES, 0);
}

void ROTATE_PIC_OP::setAngle(int32_t degrees) { putInt32(body, PIC_OP_FIRST_FIELD, degrees); }

int32_t ROTATE_PIC_OP::viewAngle() const { return getInt32(body, PIC_OP_FIRST_FIELD); }

void ROTATE_PIC_OP::addToAngle(int32_t degrees)
{
    // Whole turns are dropped only when the sum would leave the 32-bit
    // range; the angle is otherwise kept as added.
    int64_t sum = int64_t(viewAngle()) + degrees;
    // The sum is made in 64 bits so that it can pass the 32-bit limit without overflow. 2147483640
    // + 90 = 2147483730 is above 2147483647, and % 360 leaves 210, the same direction; a negative
    // sum keeps its sign.
    if (sum > INT32_MAX || sum < INT32_MIN) sum %= 360;
    setAngle(int32_t(sum));
}

void ROTATE_PIC_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<ROTATE_PIC_OP>(this, mgr, copy_ptr, is_new_ptr, W_ROTATE_PIC_DUPLICATE);
}

void ROTATE_PIC_OP::_copyTo(BRED_OP *other)
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP::_copyTo(other);
    if (auto *target = dynamic_cast<ROTATE_PIC_OP *>(other); target != nullptr && !errorPending())
        target->setAngle(viewAngle());
}

void ROTATE_PIC_OP::_perform()
{
    CALL_GUARD guard;
    PICTURE_DIRECTORY *dir = nullptr;
    PICTURE *picture = nullptr;
    char name[64] = "";
    if (!preparePictureOp(W_ROTATE_PIC_PERFORM, &dir, &picture, name, sizeof name)) return;
    // The angle goes on as stored, so it may be negative or more than a full turn.
    dir->rotatePicture(picture, viewAngle(), name);
}
