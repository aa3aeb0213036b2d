// RAW_RASTER_FILE: pixel dumps without a header of their own, or behind a
// fixed header that is skipped.
//
// How to read a file is told from outside (`RAW_IMPORT_SETTINGS`, or the
// "Raw" import dialog when nobody set them): 1 channel is grey, 2 channels
// grey with a second byte that is skipped, 3 channels RGB; the channels
// interleaved per pixel or one plane per channel.  4-channel files are
// refused with a clear reason rather than read in part.
//
// Writes the store's channels after `format_value` zero header bytes,
// interleaved (red, green, blue per pixel) or, when the options'
// `intel_byte_order` is off, one plane per channel (CMYK planes inverted).
#pragma once

#include <cstdint>
#include <vector>

#include "formats/foreign_raster_file.h"

constexpr int32_t ERR_RAW_INVALID_CHANNELS = -6802;  // "Invalid channel counts."
// A 4-channel raw file: its inks cannot be told from RGB with a fourth byte.
constexpr int32_t ERR_RAW_FOUR_CHANNELS = -6803;

struct RAW_IMPORT_SETTINGS {
    Boolean interleaved = TRUE;
    int32_t channels = 3;
    uint32_t header = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // The order of 3 channels: blue, green, red instead of red, green, blue.
    Boolean blue_first = FALSE;
};

// Shows the raw import dialog; on OK its layout goes into the settings and
// the answer is TRUE (defined with the dialog, in dialogs/).
Boolean askRawImportSettings(RAW_IMPORT_SETTINGS *settings);

class RAW_RASTER_FILE : public FOREIGN_RASTER_FILE {
public:
    explicit RAW_RASTER_FILE(const TY_PATH *path);
    ~RAW_RASTER_FILE() override;

    // The layout the next validation takes instead of asking the dialog.
    void setImportSettings(const RAW_IMPORT_SETTINGS &settings);

    void validate(Boolean *valid) override;
    // Takes the settings, chooses the file kind and checks that the file
    // holds header + channels × width × height bytes (message 4044 when it
    // does not).
    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file) override;
    void viewTile(char *tile) override;
    // Interleaved pairs: the first byte of each is the grey value.
    void viewNonInter2ChannelsTile(char *tile);
    void create(PIX_STORE *store, EXPORT_OPTIONS *options) override;
    // One plane per channel, band by band.
    void convert(PIX_STORE *store, Boolean bottom_up) override;

    Boolean isInterleaved() const { return interleaved; }
    int32_t viewChannels() const { return channels; }

private:
    void viewPlanarTile(char *tile);
    Boolean settingsGiven = FALSE;
    RAW_IMPORT_SETTINGS settings;
    Boolean interleaved = TRUE;
    int32_t channels = 3;
    std::vector<uint8_t> rowBuffer;
};
