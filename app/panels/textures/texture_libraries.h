// What the texture dialogs and the start-up texture manager share: the
// session's current texture library and texture (kept by the painting
// operations' host), the libraries of the texture library folder by file
// name, and the texture "Default" built from bitmap 6325.
//
// Every call checks for a pending library error the application's way
// (shown unless quiet, cleared, CUserException).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class OP_RASTER_MGR;
class TEXTURE;
class TEXTURE_LIBRARY;
class TEXTURE_LIB_DIRECTORY;

namespace texture_choice {

// The session's current library and texture; null (and setting does
// nothing) while no session host is installed.
TEXTURE_LIBRARY *viewCurrentTextureLib();
void setCurrentTextureLib(TEXTURE_LIBRARY *library);
TEXTURE *viewCurrentTexture();
void setCurrentTexture(TEXTURE *texture);

// The session's texture library folder.
TEXTURE_LIB_DIRECTORY *viewTextureLibDir();

// A library's name as the user sees it: its file's name.
std::string libraryName(TEXTURE_LIBRARY *library);
std::string textureName(TEXTURE *texture);
// The texture's second name: the library it was taken from.
std::string textureLibraryName(TEXTURE *texture);
// Writes the library name into the texture (cut to its field).
void setTextureLibraryName(TEXTURE *texture, const std::string &name);

// The textures of a library in list order (the library is read, so it
// should be acquired).
std::vector<TEXTURE *> texturesOf(TEXTURE_LIBRARY *library);
TEXTURE *findTexture(TEXTURE_LIBRARY *library, const std::string &name);

// The texture libraries of the folder in its order, each opened through
// the session's cache (not acquired).
struct LIBRARY_ENTRY {
    std::string name;
    TEXTURE_LIBRARY *library;
};
std::vector<LIBRARY_ENTRY> librariesOf(TEXTURE_LIB_DIRECTORY *folder);

void acquireLibrary(TEXTURE_LIBRARY *library);
void releaseLibrary(TEXTURE_LIBRARY *library);

// Bitmap 6325: a 63 x 63 grey picture in the device's 24-bit format
// (blue, green, red; rows padded to four bytes, top row first).
struct TEXTURE_BITMAP {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t rowBytes = 0;
    std::vector<uint8_t> bits;
};
const TEXTURE_BITMAP &defaultTextureBitmap();
// The grey level each pixel of the bitmap becomes, rows top first.
std::vector<uint8_t> greyLevelsOf(const TEXTURE_BITMAP &bitmap);

// A copy of the texture (both images) through the raster manager, its
// images opened for the copy and closed again; null after an error.
TEXTURE *duplicateTexture(TEXTURE *texture, OP_RASTER_MGR *mgr);

// Adds the texture "Default" made from bitmap 6325 to the (acquired)
// library, commits it and answers the texture found by that name.  The
// scratch stores go back to the scratch manager whatever happens.
TEXTURE *addDefaultTexture(TEXTURE_LIBRARY *library);

} // namespace texture_choice
