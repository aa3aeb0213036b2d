/*
 * Builds a fresh session for each test and tears it down again, and makes the pictures, scratch
 * stores and texture libraries that the tests work on. Pixel data starts in one store filler,
 * which serves the colour previews, the plain stores and the textures put into libraries. The
 * session must exist before the operation host, the folder or a library is used, and it goes last.
 * Error state is global, so helpers either check it or clear it before returning.
 */
#include "app/panels/tests/texture_fixture.h"

#include "app/panels/textures/scratch_store.h"
#include "foundation/error_slots.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/libraries/element_lists.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/texture.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "platform/settings_file.h"

#include <filesystem>

namespace panels_test {

namespace {

// A scratch store of the size, every pixel from `pixel(x, y)` (0xRRGGBB).
template <typename F>
PIX_STORE *filledStore(int32_t w, int32_t h, F pixel)
{
    // The caller owns the returned store; `makeLibrary` gives it back with `ReleaseScratchStore`.
    PIX_STORE *store = nullptr;
    SCRATCH_MANAGER::ofSession()->viewSimpleStore(&store);
    store->createDefault(uint32_t(w), uint32_t(h), OTYPE_RGBA, 32, 32);
    std::vector<char> buffer(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t rgb = pixel(x, y);
            char *at = buffer.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            // The colour follows the 0xFF byte, so 0x123456 is stored as FF 12 34 56; `storePixel`
            // reads bytes 1 to 3 to match.
            at[0] = char(0xFF);
            at[1] = char(rgb >> 16);
            at[2] = char(rgb >> 8);
            at[3] = char(rgb);
        }
    store->setPixelBuffer(buffer.data(), BBOX(0, 0, w - 1, h - 1), PIX_STORE_REPLACE_PIXELS);
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    return store;
}

} // namespace

void COLOR_PREVIEWS::RenderPreview(PICTURE *picture, int32_t width, int32_t height, PIX_STORE **store)
{
    ++renders;
    // A picture without an entry gets the default look here, grey at the asked size.
    const LOOK look = looks[picture];
    // With 64 asked for, a look of 10 gives 10, one of 100 gives 64 and -1 gives 64; 0 leads to
    // the unset store below.
    const int32_t w = look.width >= 0 ? std::min(look.width, width) : width;
    const int32_t h = look.height >= 0 ? std::min(look.height, height) : height;
    if (w <= 0 || h <= 0) {
        // A picture with nothing to show: an unset store.
        SCRATCH_MANAGER::ofSession()->viewSimpleStore(store);
        return;
    }
    *store = filledStore(w, h, [&](int32_t, int32_t) { return look.rgb; });
}

PIX_STORE *plainScratchStore(int32_t width, int32_t height, uint32_t rgb)
{
    return filledStore(width, height, [rgb](int32_t, int32_t) { return rgb; });
}

uint32_t storePixel(PIX_STORE *store, int32_t x, int32_t y)
{
    char *buffer = nullptr;
    // The box takes top, left, right, bottom, so a single pixel is y, x, x, y.
    store->viewPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), &buffer, TRUE, FALSE);
    if (buffer == nullptr) {
        resetErrorState();
        // A colour has only 24 bits, so this value can't be mistaken for a pixel.
        return 0xFFFFFFFFu;
    }
    const auto *p = reinterpret_cast<const uint8_t *>(buffer);
    const uint32_t rgb = uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    PIX_STORE::deletePixelBuffer(buffer);
    return rgb;
}

void TextureFixture::SetUp()
{
    resetErrorState();
    // Settings go before the session is made, so that none saved by an earlier test reach it.
    std::remove(SETTINGS_FILE::defaultPath().c_str());
    std::error_code ignored;
    session = std::make_unique<SESSION>();
    // The error code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(libraryFolder(), ignored);
    opHost = std::make_unique<SESSION_GI_OP_HOST>(session.get());
    opHost->install();
    installReplacePreviewSource(&previews);
    AfxScriptEnable(true);
    AfxScriptReset();
    ASSERT_FALSE(errorPending());
}

void TextureFixture::TearDown()
{
    // Dialogs that the pending events may still open are answered with cancel, up to four, instead
    // of waiting for a user.
    for (int i = 0; i < 4; ++i)
        AfxScriptAnswer("dialog", "cancel");
    process();
    installReplacePreviewSource(nullptr);
    opHost->uninstall();
    // The host was built on the session pointer, so it goes first. Tests that loop over cases call
    // `TearDown` and `SetUp` themselves, so the pair must be repeatable.
    opHost.reset();
    pictures.clear();
    session.reset();
    AfxScriptReset();
    AfxScriptEnable(false);
    resetErrorState();
}

std::string TextureFixture::libraryFolder() const { return std::string(SESSION::viewLibraryFolder()) + "Texture Library/"; }

PICTURE *TextureFixture::newPicture(uint32_t rgb, int32_t width, int32_t height)
{
    // The count of pictures so far makes each path distinct within a test.
    const std::string path = std::string(SESSION::viewLibraryFolder()) + "picture" +
                             std::to_string(pictures.size()) + ".tsy";
    TY_PATH at(path.c_str());
    pictures.push_back(std::make_unique<PICTURE>(&at));
    previews.looks[pictures.back().get()] = {rgb, width, height};
    // An error from making the picture is dropped, as it serves only as a key for its look.
    resetErrorState();
    return pictures.back().get();
}

TEXTURE_LIB_DIRECTORY *TextureFixture::folder()
{
    TEXTURE_LIB_DIRECTORY *directory = nullptr;
    session->viewCurrentTextureLibDir(&directory);
    EXPECT_NE(directory, nullptr);
    return directory;
}

TEXTURE_LIBRARY *TextureFixture::makeLibrary(const char *name, const std::vector<std::string> &textures)
{
    TEXTURE_LIBRARY *library = nullptr;
    folder()->createTextureLib(name, &library);
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    if (library == nullptr)
        return nullptr;
    library->acquire(FALSE);
    int n = 0;
    for (const std::string &texture : textures) {
        ++n;
        PIX_STORE *source = filledStore(6, 5, [n](int32_t x, int32_t y) {
            // The ramp differs per texture: the first runs from 30 at (0, 0) to 170 at (5, 4).
            // From the fourth on it can wrap, as 260 becomes 4.
            const uint32_t level = uint32_t(x * 20 + y * 10 + n * 30) & 0xFF;
            return level << 16 | level << 8 | level;
        });
        // `addTexture` is given a writable buffer, which the const name can't supply.
        std::string copy = texture;
        library->addTexture(source, BBOX(0, 0, 5, 4), copy.data());
        ReleaseScratchStore(source);
    }
    // Commit comes while the library is still acquired; afterwards callers must acquire it
    // themselves to work with its textures.
    library->commit();
    library->release(FALSE);
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    return library;
}

std::vector<std::string> TextureFixture::textureNames(TEXTURE_LIBRARY *library)
{
    std::vector<std::string> names;
    if (library == nullptr)
        return names;
    // Read as a browser does, leaving the library as acquired as it was.
    library->acquire(TRUE);
    TEXTURE_ELEMENT_LIST *list = nullptr;
    library->viewTextures(&list);
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    // Without a list `found` stays FALSE, so the loop ends before `viewNext` could use the null
    // pointer.
    for (list != nullptr ? list->viewFirst(&member, &found) : void(); found; list->viewNext(&member, &found))
        names.push_back(nameOf(dynamic_cast<TEXTURE *>(member)));
    library->release(TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    return names;
}

std::string TextureFixture::nameOf(TEXTURE *texture)
{
    if (texture == nullptr)
        return "<none>";
    char name[TEXTURE_NAME_BYTES + 1];
    texture->viewName(name);
    return name;
}

std::string TextureFixture::libraryNameOf(TEXTURE *texture)
{
    if (texture == nullptr)
        return "<none>";
    char name[TEXTURE_LIB_NAME_BYTES + 1];
    texture->viewLibraryName(name);
    return name;
}

std::string TextureFixture::fileNameOf(TEXTURE_LIBRARY *library)
{
    if (library == nullptr || library->viewStore() == nullptr)
        return "<none>";
    // This is the name of the file on disk, which can differ from the library name recorded in a
    // texture.
    return library->viewStore()->viewPath()->viewFileName();
}

std::vector<int> TextureFixture::messagesShown()
{
    std::vector<int> ids;
    for (const std::string &line : AfxScriptAsked())
        if (line.rfind("message ", 0) == 0)
            ids.push_back(std::atoi(line.c_str() + 8));
    return ids;
}

} // namespace panels_test
