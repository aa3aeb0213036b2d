// EXPORT_OPTIONS: the settings a picture is written with in a foreign
// format, filled by the document before a save and read by every writer's
// `create`.  `selectOptions` shows the option dialog a format needs (TIFF,
// Targa, raw) through the format dialog host; the document itself shows the
// BMP, JPEG and bits-per-pixel dialogs.  A plain value owned by its caller;
// it owns nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

class FORMAT_OPTION_DIALOG;
class PERS_LINKED_LIST;
struct FRAME_LIST_AVI_OPTIONS;
class PICTURE;
class PIX_STORE;

// The animation of an export: the frames written (each a pixel store, in
// order), their rate and the range of them, the pause after the last frame
// and how often the whole repeats (0: for ever).
struct EXPORT_ANIMATION {
    float frame_rate = 10.0f;
    float loop_pause = 0.0f;
    // First and last frame written, from 0; equal values write every frame.
    int32_t start = 0;
    int32_t end = 0;
    int32_t repeat_count = 0;
    std::vector<PIX_STORE *> frames;
};

// Settings chosen once for many saves (animation export, automation): the
// dialog already filled in and, optionally, the pixel store to write.
struct SAVE_REQUEST {
    FORMAT_OPTION_DIALOG *dialog = nullptr;
    PIX_STORE *store = nullptr;
};

// What a request's dialog chose, when it is the format's dialog; else the
// value given.
int32_t requestedJpegQuality(const SAVE_REQUEST *request, int32_t quality);
int16_t requestedTargaBits(const SAVE_REQUEST *request, int16_t bits);

class EXPORT_OPTIONS {
public:
    EXPORT_OPTIONS() = default;

    // The estimate of the written file's size for the free-space check:
    // (bytes per pixel − 1) × width × height + 1024 for every foreign
    // format.  For the system's own format (1) the picture has its own
    // estimate and *size is left alone.
    void estimateFileSize(int16_t format, PICTURE *picture, int32_t *size);
    // Keeps the name and the picture, takes the picture's size, resolution
    // (0 → 72) and pixel type, and shows the format's dialog.  Answers ok:
    // FALSE when the user cancelled or the format is not written.
    Boolean selectOptions(const char *file_name, PICTURE *picture, int16_t format);

    int32_t max_colors = 256;
    int32_t transparency_color = 0;
    Boolean is_interlaced = FALSE;
    Boolean whole_picture = TRUE;
    int32_t keyframe_data[2] = {0, 0};
    EXPORT_ANIMATION *animation_settings = nullptr;
    PICTURE *animation_picture = nullptr;
    PICTURE *picture = nullptr;
    int32_t has_transparency = 0;
    SAVE_REQUEST *save_request = nullptr;
    // A movie's frames (pixel stores) and its AVI settings, for format 59.
    PERS_LINKED_LIST *movie_frames = nullptr;
    FRAME_LIST_AVI_OPTIONS *movie_options = nullptr;
    int16_t targa_bits = 24;
    Boolean targa_with_background = TRUE;
    // Bits per pixel, JPEG quality factor, TIFF lens choice or raw header
    // size, by format.
    int16_t format_value = 0;
    int16_t bmp_kind = 0;
    Boolean ok = TRUE;
    Boolean intel_byte_order = FALSE;
    Boolean use_lzw = FALSE;
    char name_buffer[256] = "";
    const char *file_name = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    float resolution = 72.0f;
    int32_t pixel_type = 1;

private:
    // The format dialogs (defined with them, in dialogs/).
    void selectTiff();
    void selectTarga();
    void selectRaw();
};
