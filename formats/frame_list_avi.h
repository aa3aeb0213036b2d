// writeFrameListAvi: a list of frames (pixel stores) written as an AVI
// movie, the file layer's format code 59.
//
// Every frame is read over the box of the first frame (a larger frame is
// cut to it, a smaller one padded with transparent black), turned into
// 32-bit rows bottom first (blue, green, red, opacity) and handed to the
// encoder the options name; the frames of the range go to the movie from
// its first position on, and the last one is repeated for the pause
// (frames a second × pause × 0.001 + 0.51 copies, truncated).  A compressor
// the program has no encoder for shows message 4223 and the compressor
// chooser (the application installs it; with none the export is
// cancelled).  A movie that was cancelled or could not be written is
// removed: the path never holds a movie cut short.
#pragma once

#include "platform/avi_encoder.h"

#include <cstdint>
#include <string>
#include <vector>

class PERS_LINKED_LIST;

// The format code the file layer writes movies under.
constexpr int32_t IMAGING_FORMAT_AVI = 59;

// What the movie's writer reads of the export's AVI settings.
struct FRAME_LIST_AVI_OPTIONS {
    int32_t frames_per_second = 15;
    // The still pause after the last frame, in milliseconds.
    int32_t pause_milliseconds = 0;
    // The range when not every frame is written: first to end, end
    // excluded, both from 0.
    int32_t first_frame = 0;
    int32_t end_frame = 0;
    int32_t all_frames = 1;
    // The compressor: its four-character code, quality (0 to 10000, -1 its
    // default) and state block.
    uint32_t compressor = AVI_HANDLER_FULL_FRAMES;
    int32_t quality = AVI_QUALITY_DEFAULT;
    std::vector<uint8_t> state;
};

// Lets the user pick another compressor (the system's compressor dialog),
// titled `title` and preset with the current code and quality; false when
// the user cancels.  The application answers it.
class AVI_COMPRESSOR_CHOOSER {
public:
    virtual ~AVI_COMPRESSOR_CHOOSER() = default;
    virtual bool chooseCompressor(const char *title, uint32_t *compressor, int32_t *quality,
                                  std::vector<uint8_t> *state) = 0;
};
// The chooser in force (null: none; every choice is then cancelled).
void installAviCompressorChooser(AVI_COMPRESSOR_CHOOSER *chooser);
AVI_COMPRESSOR_CHOOSER *currentAviCompressorChooser();

// The copies of the last frame a pause adds: 0 for no pause.
int32_t aviPauseFrameCount(int32_t frames_per_second, int32_t pause_milliseconds);

// Writes the movie; true when it is complete on disk.  A failure is
// reported through the error slots (a cancelled choice of compressor
// reports nothing) and leaves no file at the path.
bool writeFrameListAvi(PERS_LINKED_LIST *frames, const char *path, FRAME_LIST_AVI_OPTIONS *options);
