// FileDialogWithPreview, headless: what the file dialog's preview pane
// shows while the user moves through the files.  A native picture file
// (".TSY") or an operation-list file (".OPL") gives its thumbnail, the
// picture also its size and its overlay flag; anything else gives
// "No Preview...".  The window that draws it comes with the application;
// here are the pane's state, the thumbnail's 32-bit bitmap and where the
// bitmap goes in the preview rectangle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/types.h"

class PIX_STORE;

struct PREVIEW_RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class FileDialogWithPreview {
public:
    FileDialogWithPreview();
    ~FileDialogWithPreview();
    FileDialogWithPreview(const FileDialogWithPreview &) = delete;
    FileDialogWithPreview &operator=(const FileDialogWithPreview &) = delete;

    // The new-style dialog's preview rectangle.
    static PREVIEW_RECT newStyleRect() { return PREVIEW_RECT{30, 42, 162, 174}; }
    // Where an image of the size is drawn in the rectangle: unscaled and
    // centred when it is smaller in both directions, else stretched to fit
    // with its aspect ratio kept and centred across the other direction.
    static PREVIEW_RECT placeImage(int32_t image_width, int32_t image_height, const PREVIEW_RECT &rect);

    // Shows the file's preview; nothing happens for the path shown last.
    void UpdatePreview(const char *path);
    // The store's whole box as blue, green, red, opacity pixels, rows top
    // first; FALSE (and no bitmap) for a null or empty store.
    Boolean MakePreviewBitmap(PIX_STORE *store);
    // The folder changed: the pane forgets its file.
    void OnFolderChange();

    const std::vector<uint8_t> &viewBitmap() const { return bitmap; }
    int32_t viewPreviewWidth() const { return previewWidth; }
    int32_t viewPreviewHeight() const { return previewHeight; }
    const std::string &viewLabel() const { return label; }
    Boolean isOverlayEnabled() const { return overlayEnabled; }
    Boolean isOverlayChecked() const { return overlayChecked; }
    // How many pictures the pane has opened (a picture shown again is not
    // opened again).
    int32_t viewPicturesOpened() const { return picturesOpened; }

private:
    void showNoPreview();
    void previewPicture(const char *path);
    void previewOpList(const char *path);

    std::vector<uint8_t> bitmap;
    int32_t previewWidth = 0;
    int32_t previewHeight = 0;
    Boolean overlayFlag = TRUE;
    Boolean folderChanged = FALSE;
    Boolean overlayEnabled = FALSE;
    Boolean overlayChecked = FALSE;
    std::string currentPath;
    std::string lastPreviewed;
    std::string label;
    int32_t picturesOpened = 0;
};
