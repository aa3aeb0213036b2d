// The start-up texture manager run as the main frame runs it (the Texture
// page made and deleted at once): which library and texture become
// current, what is built and where, and what stays on disk.
#include "app/panels/tests/texture_fixture.h"

#include "app/panels/textures/texture_libraries.h"
#include "app/panels/textures/texture_library_manager.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/libraries/element.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/texture.h"
#include "picture/libraries/typed_lists.h"
#include "pixels/pix_store.h"

#include <QImage>

#include <cstdlib>
#include <cstring>

namespace panels_test {

namespace {

std::string goldenPath(const char *name)
{
    const std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/golden/" + name;
}

// The one-byte image of a texture, rows top first.
std::vector<uint8_t> imageBytes(TEXTURE *texture, int32_t *width, int32_t *height)
{
    PIX_STORE *image = texture->viewImage();
    image->open(TRUE);
    BBOX box;
    image->viewBBox(box);
    *width = box.right - box.left + 1;
    *height = box.bottom - box.top + 1;
    char *buffer = nullptr;
    image->viewPixelBuffer(OTYPE_MASK, box, &buffer, TRUE, FALSE);
    std::vector<uint8_t> bytes;
    if (buffer != nullptr)
        bytes.assign(buffer, buffer + size_t(*width) * size_t(*height));
    PIX_STORE::deletePixelBuffer(buffer);
    image->close(TRUE);
    return bytes;
}

class TextureLibraryManager : public TextureFixture {
protected:
    // The texture libraries of the folder in the folder's own order.
    std::vector<std::string> folderOrder()
    {
        std::vector<std::string> names;
        ELEMENT_LIST *list = nullptr;
        folder()->viewElements(&list);
        LL_Member member = nullptr;
        Boolean found = FALSE;
        for (list->viewFirst(&member, &found); found; list->viewNext(&member, &found))
            names.push_back(static_cast<ELEMENT *>(member)->viewName());
        return names;
    }
    TEXTURE_LIBRARY *libraryNamed(const std::string &name)
    {
        for (const texture_choice::LIBRARY_ENTRY &entry : texture_choice::librariesOf(folder()))
            if (entry.name == name)
                return entry.library;
        return nullptr;
    }
};

// First start with an empty folder: the library "Default" holds the
// texture "Default", the grey picture of bitmap 6325, both are current,
// the library is on disk, and no page is left.
TEST_F(TextureLibraryManager, EmptyFolderGetsTheDefaultLibraryAndTexture)
{
    CTexturePage::RunAtStartUp();
    EXPECT_EQ(g_pTexturePage, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TEXTURE_LIBRARY *library = texture_choice::viewCurrentTextureLib();
    TEXTURE *texture = texture_choice::viewCurrentTexture();
    ASSERT_NE(library, nullptr);
    ASSERT_NE(texture, nullptr);
    // The current library stays acquired, so that its texture stays loaded.
    ASSERT_TRUE(library->isAcquired());
    EXPECT_EQ(fileNameOf(library), "Default");
    EXPECT_EQ(nameOf(texture), "Default");
    EXPECT_EQ(libraryNameOf(texture), "Default");
    EXPECT_EQ(folderOrder(), std::vector<std::string>{"Default"});

    // Committed: the file read afresh holds the texture.
    TY_PATH path((libraryFolder() + "Default").c_str());
    TEXTURE_LIBRARY reread(&path);
    reread.acquire(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(textureNames(&reread), std::vector<std::string>{"Default"});
    reread.release(TRUE);

    // The image: every grey level of the bitmap as it is, and the golden
    // picture (LW_UPDATE_GOLDEN=1 writes it anew).
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> bytes = imageBytes(texture, &w, &h);
    ASSERT_EQ(w, 63);
    ASSERT_EQ(h, 63);
    const texture_choice::TEXTURE_BITMAP &bitmap = texture_choice::defaultTextureBitmap();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(bytes[size_t(y * w + x)], bitmap.bits[size_t(y * bitmap.rowBytes + x * 3)]) << x << "," << y;
    QImage shown(w, h, QImage::Format_Grayscale8);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(shown.scanLine(y), bytes.data() + size_t(y * w), size_t(w));
    const std::string golden = goldenPath("default_texture.png");
    if (const char *update = std::getenv("LW_UPDATE_GOLDEN"); update != nullptr && std::strcmp(update, "1") == 0) {
        ASSERT_TRUE(shown.save(QString::fromStdString(golden), "PNG"));
    }
    QImage expected(QString::fromStdString(golden));
    ASSERT_FALSE(expected.isNull()) << golden;
    EXPECT_EQ(expected.convertToFormat(QImage::Format_Grayscale8), shown);
}

// Libraries without a texture "Default" and no current library: the
// texture goes into the last library of the folder's order; no library
// "Default" is made.  A library that holds "Default" wins.
TEST_F(TextureLibraryManager, DefaultTextureGoesWhereTheFolderSays)
{
    struct CASE {
        const char *name;
        std::vector<std::pair<const char *, std::vector<std::string>>> libraries;
        const char *expected;  // null: the last in the folder's order
    };
    const CASE cases[] = {
        {"the last library receives it", {{"Alpha", {"Moss"}}, {"Beta", {}}, {"Gamma", {"Slate"}}}, nullptr},
        {"a library holding it wins", {{"Alpha", {"Moss"}}, {"Stones", {"Slate", "Default"}}, {"Gamma", {}}},
         "Stones"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const auto &[name, textures] : c.libraries)
            makeLibrary(name, textures);
        const std::vector<std::string> order = folderOrder();
        const std::string expected = c.expected != nullptr ? c.expected : order.back();
        const std::vector<std::string> before = textureNames(libraryNamed(expected));

        CTexturePage::RunAtStartUp();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(AfxScriptAsked().empty()) << AfxScriptAsked().front();
        EXPECT_EQ(fileNameOf(texture_choice::viewCurrentTextureLib()), expected);
        EXPECT_EQ(nameOf(texture_choice::viewCurrentTexture()), "Default");
        EXPECT_EQ(folderOrder().size(), c.libraries.size());
        std::vector<std::string> after = before;
        if (c.expected == nullptr)
            after.push_back("Default");
        EXPECT_EQ(textureNames(libraryNamed(expected)), after);
        // The libraries looked at on the way are given back; the current
        // one stays acquired.
        for (const texture_choice::LIBRARY_ENTRY &entry : texture_choice::librariesOf(folder()))
            EXPECT_EQ(bool(entry.library->isAcquired()), entry.name == expected) << entry.name;
    }
}

// A current library with textures: nothing is built; its first texture
// becomes current when none was, a current texture stays.
TEST_F(TextureLibraryManager, CurrentLibraryWithTexturesIsKept)
{
    TEXTURE_LIBRARY *woods = makeLibrary("Woods", {"Moss", "Fern"});
    texture_choice::setCurrentTextureLib(woods);
    CTexturePage::RunAtStartUp();
    EXPECT_EQ(texture_choice::viewCurrentTextureLib(), woods);
    EXPECT_EQ(nameOf(texture_choice::viewCurrentTexture()), "Moss");
    EXPECT_EQ(textureNames(woods), (std::vector<std::string>{"Moss", "Fern"}));
    EXPECT_EQ(folderOrder(), std::vector<std::string>{"Woods"});

    texture_choice::setCurrentTexture(texture_choice::findTexture(woods, "Fern"));
    CTexturePage::RunAtStartUp();
    EXPECT_EQ(nameOf(texture_choice::viewCurrentTexture()), "Fern");
    EXPECT_EQ(g_pTexturePage, nullptr);
}

} // namespace

} // namespace panels_test
