/*
 * Turns the file picked in a file dialog into what its preview pane shows: a label, overlay flags
 * and a small bitmap. UpdatePreview is the entry: it judges the format from the name alone, then
 * hands a native picture or an operation list to its own reader and clears the pane for the rest.
 * Both readers copy the thumbnail through MakePreviewBitmap before they close the file, so the
 * bitmap outlives its source. An error that stops a reader early stays pending, and UpdatePreview
 * then empties the pane.
 */
#include "formats/dialogs/file_preview.h"

#include <cstring>

#include "formats/custom_file_select.h"
#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/objects/op_list_file.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

namespace {

const char PREVIEW_SIZE_TEXT[] = "Image Size (W:%1 H:%2)";
const char PREVIEW_NONE_TEXT[] = "No Preview...";

// Both markers must stand in the text, since replace throws when find does not meet them. 640 by
// 480 gives "Image Size (W:640 H:480)".
std::string previewSizeLabel(int32_t w, int32_t h)
{
    std::string text = PREVIEW_SIZE_TEXT;
    text.replace(text.find("%1"), 2, std::to_string(w));
    text.replace(text.find("%2"), 2, std::to_string(h));
    return text;
}

}  // namespace

FileDialogWithPreview::FileDialogWithPreview() = default;

FileDialogWithPreview::~FileDialogWithPreview() = default;

PREVIEW_RECT FileDialogWithPreview::placeImage(int32_t image_width, int32_t image_height, const PREVIEW_RECT &rect)
{
    const int64_t room_w = int64_t(rect.right) - rect.left, room_h = int64_t(rect.bottom) - rect.top;
    PREVIEW_RECT at;
    // An empty image or rectangle gives an empty result at the top left corner, which also keeps
    // the divisions below from dividing by zero.
    if (image_width <= 0 || image_height <= 0 || room_w <= 0 || room_h <= 0) {
        at.left = at.right = rect.left;
        at.top = at.bottom = rect.top;
        return at;
    }
    int64_t w = image_width, h = image_height;
    // With the rectangle 30, 42, 162, 174 the room is 132 by 132. A 264 by 132 image fills the
    // width and gets height 132 * 132 / 264 = 66, so it lands at 30, 75, 162, 141. A 32 by 32
    // image keeps its size and starts at 80, 92.
    if (w >= room_w || h >= room_h) {
        // The direction that overflows more fills the rectangle (compared
        // as ratios, in integers).
        if (int64_t(image_width) * room_h < int64_t(image_height) * room_w) {
            h = room_h;
            w = room_h * image_width / image_height;
        } else {
            w = room_w;
            h = room_w * image_height / image_width;
        }
    }
    at.left = int32_t(rect.left + (room_w - w) / 2);
    at.top = int32_t(rect.top + (room_h - h) / 2);
    at.right = int32_t(at.left + w);
    at.bottom = int32_t(at.top + h);
    return at;
}

Boolean FileDialogWithPreview::MakePreviewBitmap(PIX_STORE *store)
{
    CALL_GUARD guard;
    // The old bitmap goes first, so each failing return below leaves the pane without one.
    bitmap.clear();
    previewWidth = previewHeight = 0;
    if (store == nullptr)
        return FALSE;
    uint32_t w = 0, h = 0;
    store->viewSize(&w, &h);
    if (w == 0 || h == 0)
        return FALSE;
    char *pixels = nullptr;
    // The box includes its last column and row, hence the minus one.
    store->viewPixelBuffer(OTYPE_RGBA, BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1), &pixels, TRUE, FALSE);
    if (errorPending() || pixels == nullptr) {
        PIX_STORE::deletePixelBuffer(pixels);
        return FALSE;
    }
    bitmap.resize(size_t(w) * h * 4);
    for (size_t p = 0; p < size_t(w) * h; ++p) {
        const uint8_t *in = reinterpret_cast<const uint8_t *>(pixels) + 4 * p;
        // The four bytes of a pixel are reversed: 255, 10, 20, 30 in the buffer becomes 30, 20,
        // 10, 255 in the bitmap.
        bitmap[4 * p] = in[3];
        bitmap[4 * p + 1] = in[2];
        bitmap[4 * p + 2] = in[1];
        bitmap[4 * p + 3] = in[0];
    }
    PIX_STORE::deletePixelBuffer(pixels);
    previewWidth = int32_t(w);
    previewHeight = int32_t(h);
    return TRUE;
}

void FileDialogWithPreview::OnFolderChange()
{
    folderChanged = TRUE;
    overlayEnabled = FALSE;
    currentPath = " ";
}

void FileDialogWithPreview::showNoPreview()
{
    overlayFlag = overlayChecked;
    label = PREVIEW_NONE_TEXT;
    bitmap.clear();
    previewWidth = previewHeight = 0;
}

void FileDialogWithPreview::previewPicture(const char *path)
{
    CALL_GUARD guard;
    PICTURE *picture = nullptr;
    theFileSelect().openPicture(path, &picture, FORMAT_NATIVE);
    // A pending error is left for UpdatePreview to deal with; a missing picture without an error
    // clears the pane here.
    if (errorPending() || picture == nullptr) {
        if (!errorPending())
            showNoPreview();
        return;
    }
    ++picturesOpened;
    picture->open(TRUE, TRUE);
    if (errorPending())
        return;
    // The picture decides the overlay state, so the user's choice is disabled while it is shown.
    overlayFlag = picture->isOverlay();
    overlayChecked = overlayFlag;
    overlayEnabled = FALSE;
    int16_t w = 0, h = 0;
    picture->viewDimensions(&w, &h);
    label = previewSizeLabel(w, h);
    PIX_STORE *thumb = nullptr;
    picture->viewThumbNail(&thumb);
    // The outcome is kept before clearError below wipes the evidence, and the pixels are copied
    // while the picture is still open.
    const Boolean made = errorPending() ? FALSE : MakePreviewBitmap(thumb);
    NESTED_LEVEL cleanup;
    picture->close(TRUE);
    clearError();
    if (!made) {
        // showNoPreview overwrites the label, so the size is put back: a picture without a usable
        // thumbnail still tells its dimensions.
        const std::string size_label = label;
        showNoPreview();
        label = size_label;
    }
}

void FileDialogWithPreview::previewOpList(const char *path)
{
    CALL_GUARD guard;
    overlayFlag = overlayChecked;
    overlayEnabled = FALSE;
    TY_PATH where(path);
    OP_LIST_FILE file(&where);
    file.acquire(TRUE);
    if (errorPending())
        return;
    PIX_STORE *thumb = nullptr;
    file.viewThumbNail(&thumb);
    // As with pictures, the result is taken before the release and clearError. The label stays
    // empty on success, since an operation list shows no size.
    const Boolean made = errorPending() ? FALSE : MakePreviewBitmap(thumb);
    NESTED_LEVEL cleanup;
    file.release(TRUE);
    clearError();
    if (!made)
        showNoPreview();
}

void FileDialogWithPreview::UpdatePreview(const char *path)
{
    CALL_GUARD guard;
    if (path == nullptr || lastPreviewed == path)
        return;
    // The path is noted before any reading, so a file that fails is not tried again while it stays
    // selected.
    lastPreviewed = path;
    currentPath = path;
    // With no type code and no header, only the name can decide, and no file is read for formats
    // the pane cannot show.
    const int16_t format = CUSTOM_FILE_SELECT::detectFormat(0, path, nullptr, 0);
    if (format == FORMAT_UNKNOWN || folderChanged)
        folderChanged = FALSE;
    overlayEnabled = TRUE;
    overlayChecked = FALSE;
    label.clear();
    TY_PATH where(path);
    if (format == FORMAT_NATIVE && OS_FILE::exists(&where))
        previewPicture(path);
    else if (format == FORMAT_OP_LIST && OS_FILE::exists(&where))
        previewOpList(path);
    else
        showNoPreview();
    // A file that cannot be shown is told about once and the pane shows
    // nothing for it.
    if (errorPending())
        showNoPreview();
}
