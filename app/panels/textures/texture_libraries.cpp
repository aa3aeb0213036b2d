/*
 * Stands between the library kernel and the texture dialogs and start-up manager: the current
 * library and texture are read and set through the session's painting host, the folder comes from
 * the session itself. Kernel calls leave a failure pending, and AfxCheckLibraryError turns it into
 * a CUserException, so a caller must catch it or let the command end. Libraries are listed
 * unacquired; a caller acquires one before reading its textures. The built-in grey picture goes
 * from makeDefaultBitmap through greyLevelsOf into scratch stores, from which addDefaultTexture
 * makes a texture.
 */
#include "app/panels/textures/texture_libraries.h"

#include "app/afx/afx_dlg.h"

#include "app/controls/pix_store_bitmap.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/textures/scratch_store.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "paint/session_gi_op_host.h"
#include "picture/libraries/element.h"
#include "picture/libraries/element_lists.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/texture.h"
#include "picture/libraries/typed_lists.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "resources/string_table.h"

#include <cstring>
#include <memory>

namespace texture_choice {

namespace {

// The cast gives null both when no host is current and when the current one is of another kind;
// the four accessors below treat the two alike.
SESSION_GI_OP_HOST *sessionHost() { return dynamic_cast<SESSION_GI_OP_HOST *>(GRAPHIST_GI_OP_HOST::current()); }

// The grey canvas of bitmap 6325: a soft weave of two thread directions
// with a fine grain, levels between 96 and 200.
uint8_t weaveLevel(int32_t x, int32_t y)
{
    const int32_t across = (y / 3) % 2 == 0 ? 24 : -24;
    const int32_t down = (x / 3) % 2 == 0 ? 16 : -16;
    // For coordinates from 0 up the remainder is 0 to 22, so the grain runs from -11 to 11. It
    // depends on the position alone, so the picture comes out the same at each start.
    const int32_t grain = ((x * 37 + y * 61 + (x * y) % 13) % 23) - 11;
    // Cells of 3 x 3 pixels alternate between the two directions like a chessboard. Pixel (0, 0)
    // takes across: 148 + 24 - 11 = 161; pixel (3, 0) takes down: 148 - 16 + 8 = 140. The sum
    // stays within 113 to 183, so the byte cannot wrap.
    return uint8_t(148 + ((x / 3 + y / 3) % 2 == 0 ? across : down) + grain);
}

TEXTURE_BITMAP makeDefaultBitmap()
{
    TEXTURE_BITMAP bitmap;
    bitmap.width = 63;
    bitmap.height = 63;
    bitmap.bitsPerPixel = 24;
    // 63 pixels take 189 bytes, rounded up to 192; the three spare bytes of a row keep their zero.
    bitmap.rowBytes = (bitmap.width * 3 + 3) / 4 * 4;
    bitmap.bits.assign(size_t(bitmap.rowBytes) * size_t(bitmap.height), 0);
    for (int32_t y = 0; y < bitmap.height; ++y)
        for (int32_t x = 0; x < bitmap.width; ++x) {
            uint8_t *at = bitmap.bits.data() + size_t(y) * size_t(bitmap.rowBytes) + size_t(x) * 3;
            at[0] = at[1] = at[2] = weaveLevel(x, y);
        }
    return bitmap;
}

// A scratch store given back when the holder goes, also on the way out
// of an abandoned command.
struct SCRATCH_HOLDER {
    PIX_STORE *store = nullptr;
    ~SCRATCH_HOLDER()
    {
        // A destructor is noexcept by default, so an exception leaving it would end the program; a
        // failed release is dropped instead.
        try {
            ReleaseScratchStore(store);
        } catch (const CUserException &) {
        }
    }
};

} // namespace

TEXTURE_LIBRARY *viewCurrentTextureLib()
{
    SESSION_GI_OP_HOST *host = sessionHost();
    return host != nullptr ? host->viewCurrentTextureLib() : nullptr;
}

// Makes no check for a pending error; setCurrentTexture, which MakeCurrent calls right after this,
// does.
void setCurrentTextureLib(TEXTURE_LIBRARY *library)
{
    if (SESSION_GI_OP_HOST *host = sessionHost(); host != nullptr)
        host->setCurrentTextureLib(library);
}

TEXTURE *viewCurrentTexture()
{
    SESSION_GI_OP_HOST *host = sessionHost();
    return host != nullptr ? host->viewCurrentTextureObject() : nullptr;
}

void setCurrentTexture(TEXTURE *texture)
{
    if (SESSION_GI_OP_HOST *host = sessionHost(); host != nullptr)
        host->setCurrentTexture(texture);
    AfxCheckLibraryError();
}

// Without a session the error reported here makes the check throw, so the caller gets a
// CUserException and not a null folder.
TEXTURE_LIB_DIRECTORY *viewTextureLibDir()
{
    TEXTURE_LIB_DIRECTORY *folder = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentTextureLibDir(&folder);
    else
        reportError(ERR_INVALID_INVOCATION, "No session", "texture_choice::viewTextureLibDir( )");
    AfxCheckLibraryError();
    return folder;
}

std::string libraryName(TEXTURE_LIBRARY *library)
{
    if (library == nullptr || library->viewStore() == nullptr)
        return {};
    const char *name = library->viewStore()->viewPath()->viewFileName();
    return name != nullptr ? name : "";
}

std::string textureName(TEXTURE *texture)
{
    if (texture == nullptr)
        return {};
    char name[TEXTURE_NAME_BYTES + 1];
    texture->viewName(name);
    return name;
}

std::string textureLibraryName(TEXTURE *texture)
{
    if (texture == nullptr)
        return {};
    char name[TEXTURE_LIB_NAME_BYTES + 1];
    texture->viewLibraryName(name);
    return name;
}

void setTextureLibraryName(TEXTURE *texture, const std::string &name)
{
    if (texture == nullptr)
        return;
    // One byte less than the field, which leaves room for the terminating zero.
    texture->setLibraryName(name.substr(0, size_t(TEXTURE_LIB_NAME_BYTES - 1)).c_str());
    AfxCheckLibraryError();
}

std::vector<TEXTURE *> texturesOf(TEXTURE_LIBRARY *library)
{
    std::vector<TEXTURE *> textures;
    if (library == nullptr)
        return textures;
    TEXTURE_ELEMENT_LIST *list = nullptr;
    library->viewTextures(&list);
    AfxCheckLibraryError();
    if (list == nullptr)
        return textures;
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    // The list itself keeps the position of the walk. An error ends the loop early and the check
    // after it throws, so a partly filled vector is not returned.
    for (list->viewFirst(&member, &found); found && !errorPending(); list->viewNext(&member, &found))
        if (auto *texture = dynamic_cast<TEXTURE *>(member); texture != nullptr)
            textures.push_back(texture);
    AfxCheckLibraryError();
    return textures;
}

TEXTURE *findTexture(TEXTURE_LIBRARY *library, const std::string &name)
{
    if (library == nullptr)
        return nullptr;
    TEXTURE *texture = nullptr;
    library->findTexture(name.c_str(), &texture);
    AfxCheckLibraryError();
    return texture;
}

std::vector<LIBRARY_ENTRY> librariesOf(TEXTURE_LIB_DIRECTORY *folder)
{
    std::vector<LIBRARY_ENTRY> entries;
    if (folder == nullptr)
        return entries;
    ELEMENT_LIST *list = nullptr;
    folder->viewElements(&list);
    AfxCheckLibraryError();
    // The members are gathered first and opened in a second loop, so that no library is opened in
    // the middle of a walk whose position the list holds.
    std::vector<ELEMENT *> elements;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    // With no list the conditional does nothing, found stays FALSE and the loop is not entered.
    for (list != nullptr ? list->viewFirst(&member, &found) : void(); found; list->viewNext(&member, &found))
        elements.push_back(static_cast<ELEMENT *>(member));
    for (ELEMENT *element : elements) {
        if (element->viewType() != ELEMENT_TEXTURE_LIBRARY)
            continue;
        TEXTURE_LIBRARY *library = nullptr;
        element->viewTextureLib(&library);
        AfxCheckLibraryError();
        if (library != nullptr)
            entries.push_back({element->viewName(), library});
    }
    return entries;
}

// Does nothing for a library already acquired, so calls do not add up: one releaseLibrary undoes
// them, also for another holder of the same library.
void acquireLibrary(TEXTURE_LIBRARY *library)
{
    if (library != nullptr && !library->isAcquired())
        library->acquire(FALSE);
    AfxCheckLibraryError();
}

void releaseLibrary(TEXTURE_LIBRARY *library)
{
    if (library != nullptr && library->isAcquired())
        library->release(FALSE);
    AfxCheckLibraryError();
}

const TEXTURE_BITMAP &defaultTextureBitmap()
{
    static const TEXTURE_BITMAP bitmap = makeDefaultBitmap();
    return bitmap;
}

// The weights add up to 1000 and the 500 rounds: grey 161 gives 161500 / 1000 = 161, pure red 255
// gives 76745 / 1000 = 76. Pixels need at least three bytes. The result has no row padding, unlike
// the rows it is read from.
std::vector<uint8_t> greyLevelsOf(const TEXTURE_BITMAP &bitmap)
{
    std::vector<uint8_t> levels(size_t(bitmap.width) * size_t(bitmap.height));
    const int32_t step = bitmap.bitsPerPixel / 8;
    for (int32_t y = 0; y < bitmap.height; ++y) {
        const uint8_t *row = bitmap.bits.data() + size_t(y) * size_t(bitmap.rowBytes);
        for (int32_t x = 0; x < bitmap.width; ++x) {
            const uint8_t *pixel = row + size_t(x) * size_t(step);
            // The luminance, rounded: a grey pixel keeps its level (the
            // colour's own grey value is truncated, one step too dark).
            const uint32_t level = (299u * pixel[2] + 587u * pixel[1] + 114u * pixel[0] + 500u) / 1000u;
            levels[size_t(y) * size_t(bitmap.width) + size_t(x)] = uint8_t(level > 255u ? 255u : level);
        }
    }
    return levels;
}

TEXTURE *duplicateTexture(TEXTURE *texture, OP_RASTER_MGR *mgr)
{
    if (texture == nullptr)
        return nullptr;
    std::vector<PIX_STORE *> opened;
    for (PIX_STORE *image : {texture->viewImage(), texture->viewSecondImage()})
        if (image != nullptr && !errorPending()) {
            image->open(TRUE);
            // Only images that did open are noted for closing; after a failure the next image and
            // the copy are skipped.
            if (!errorPending())
                opened.push_back(image);
        }
    ATTENUATOR *copy = nullptr;
    if (!errorPending())
        texture->duplicate(mgr, &copy);
    {
        // Closing comes before the check, because the check throws and would leave the images
        // open.
        NESTED_LEVEL closing;
        for (PIX_STORE *image : opened)
            image->close(TRUE);
    }
    AfxCheckLibraryError();
    return dynamic_cast<TEXTURE *>(copy);
}

TEXTURE *addDefaultTexture(TEXTURE_LIBRARY *library)
{
    const TEXTURE_BITMAP &bitmap = defaultTextureBitmap();
    const std::vector<uint8_t> levels = greyLevelsOf(bitmap);
    AfxCheckLibraryError();
    const int32_t w = bitmap.width, h = bitmap.height;

    // Declared before the stores are made, so that a throw from a later check still gives back
    // what exists by then.
    SCRATCH_HOLDER grey, thumbnail;
    CreateScratchStore(grey.store);
    grey.store->createDefault(uint32_t(w), uint32_t(h), OTYPE_MASK, uint32_t(w), uint32_t(h));
    AfxCheckLibraryError();
    // The corners are inclusive: 0 to 62 for 63 pixels.
    const BBOX box(0, 0, w - 1, h - 1);
    grey.store->setPixelBuffer(reinterpret_cast<char *>(const_cast<uint8_t *>(levels.data())), box,
                               PIX_STORE_REPLACE_PIXELS);
    AfxCheckLibraryError();

    // The thumbnail keeps the picture's proportions at its full height.
    const float ratio = float(h) / float(w);
    const int32_t tw = ratio >= 1.0f ? int32_t(float(w) / ratio) : w;
    const int32_t th = ratio >= 1.0f ? h : int32_t(ratio * float(h));
    CreateScratchStore(thumbnail.store);
    thumbnail.store->createDefault(uint32_t(tw), uint32_t(th), OTYPE_RGBA, uint32_t(tw), uint32_t(th));
    AfxCheckLibraryError();
    const BBOX thumbnailBox(0, 0, tw - 1, th - 1);
    thumbnail.store->bitCopyFrom(grey.store, box, thumbnailBox);
    AfxCheckLibraryError();

    // CreateDefaultTexture searches for this same string. If the two differed, a start without a
    // current library would not find the texture and would add another.
    std::string name = loadString(5013);
    library->addTextureFrom(grey.store, box, name.data(), thumbnail.store, thumbnailBox);
    AfxCheckLibraryError();
    library->commit();
    AfxCheckLibraryError();
    return findTexture(library, name);
}

} // namespace texture_choice
