// Metafiles of a presentation's slide: reading and playing them into
// 32-bit pixels.
//
// The loader takes a file's bytes and recognises, in this order, an
// enhanced metafile (its header record, signature " EMF"), a Windows
// metafile (its 18-byte header: type 1 or 2, header size 9 words, version
// 0x100 or 0x300) and a placeable Windows metafile (key 0x9AC6CDD7, a
// 22-byte header whose bytes after it are the Windows metafile).  Anything
// else is not a metafile.
//
// Playback draws what a slide export holds: bitmaps (the DIB records,
// stretched nearest-pixel) and solid fills (rectangles and pattern blits
// with a solid or stock brush), through the window and viewport mapping
// the records set.  Every other record is skipped and counted.  A record
// is read only when it lies wholly inside the bytes and its fields inside
// the record; a bitmap only when its rows fit the bytes it came with, so a
// damaged file draws less, never more, and never allocates more than its
// own size says.
#pragma once

#include <cstdint>
#include <string>

enum METAFILE_KIND { METAFILE_NONE, METAFILE_WINDOWS, METAFILE_ENHANCED };

struct METAFILE_RECT {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct METAFILE {
    METAFILE_KIND kind = METAFILE_NONE;
    // The records: a Windows metafile from its own header on (a placeable
    // file's header taken off), an enhanced one whole.
    std::string bytes;
    bool placeable = false;
    // Enhanced: the header's bounds (reference device pixels), frame
    // (0.01 mm) and reference device size in pixels and millimetres.
    METAFILE_RECT bounds;
    METAFILE_RECT frame;
    int32_t devicePixelsX = 0, devicePixelsY = 0;
    int32_t deviceMillimetersX = 0, deviceMillimetersY = 0;
};

constexpr uint32_t PLACEABLE_METAFILE_KEY = 0x9AC6CDD7u;
constexpr std::size_t PLACEABLE_HEADER_BYTES = 22;

// False when the bytes are none of the three kinds.
bool readMetafile(const std::string &bytes, METAFILE *out);

// What playback did.
struct METAFILE_PLAYBACK {
    int32_t played = 0;
    int32_t skipped = 0;
    // False when the records end before their end record or one lies
    // outside the bytes; what was drawn before stays drawn.
    bool complete = true;
};

// Pixels as 0xAARRGGBB words, width x height, rows top first; what is
// drawn gets alpha 255.
struct METAFILE_CANVAS {
    uint32_t *pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Plays an enhanced metafile so that its frame fills the device
// rectangle `target`.
METAFILE_PLAYBACK playEnhancedMetafile(const METAFILE &metafile, const METAFILE_RECT &target, METAFILE_CANVAS &canvas);
// Plays a Windows metafile in the anisotropic mapping with the viewport at
// the origin and extent given (the records' window origin and extent map
// onto it).
METAFILE_PLAYBACK playWindowsMetafile(const METAFILE &metafile, int32_t viewportX, int32_t viewportY,
                                      int32_t viewportWidth, int32_t viewportHeight, METAFILE_CANVAS &canvas);
