// The engine's pixels leaving for other programs: a bitmap of the class
// library as a packed DIB, and a region of a picture on the clipboard under
// the standard image format and the engine's own "CF_DIB_TESSALY" (the
// same bytes under both; paste recognises the second as the engine's own).
#pragma once

#include <cstdint>
#include <vector>

class CBitmap;
class PICTURE;
struct BBOX;

// The bitmap's pixels as a 24-bit packed DIB (the screen has no palette, so
// none is taken); false for an empty bitmap or one whose bits cannot be
// read.
bool bitmapToPackedDib(const CBitmap &bitmap, std::vector<uint8_t> *dib);

// The picture's source pixels within the box (inclusive) onto the system
// clipboard; a clipboard that cannot be taken is left as it was.
void copyPixelsToClipboard(PICTURE *picture, const BBOX &box);
