// What the texture and replace-what tests share: a session with its
// operation host (which keeps the current texture and library), an empty
// texture library folder, previews of "pictures" that are plain colours of
// a chosen size, and input on the real controls of shown dialogs.
#pragma once

#include "app/panels/tests/modal_steps.h"
#include "app/panels/textures/replace_what_group.h"
#include "editor/session.h"
#include "paint/session_gi_op_host.h"
#include "picture/picture/picture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class TEXTURE;
class TEXTURE_LIBRARY;
class TEXTURE_LIB_DIRECTORY;

namespace panels_test {

// Previews of each picture: a store of the picture's size (capped at the
// asked size) filled with its colour (0xRRGGBB).
class COLOR_PREVIEWS : public REPLACE_PREVIEW_SOURCE {
public:
    struct LOOK {
        uint32_t rgb = 0x808080;
        int32_t width = -1, height = -1;  // -1: the size asked for
    };
    std::map<const PICTURE *, LOOK> looks;
    int renders = 0;
    void RenderPreview(PICTURE *picture, int32_t width, int32_t height, PIX_STORE **store) override;
};

class TextureFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A picture that is only a name for the previews.
    PICTURE *newPicture(uint32_t rgb, int32_t width = -1, int32_t height = -1);
    // The texture library folder and a library in it holding textures of
    // these names (each a small grey ramp).
    TEXTURE_LIB_DIRECTORY *folder();
    TEXTURE_LIBRARY *makeLibrary(const char *name, const std::vector<std::string> &textures);
    static std::vector<std::string> textureNames(TEXTURE_LIBRARY *library);
    static std::string nameOf(TEXTURE *texture);
    static std::string libraryNameOf(TEXTURE *texture);
    static std::string fileNameOf(TEXTURE_LIBRARY *library);
    // Message ids the stand-in's hook was asked to show.
    static std::vector<int> messagesShown();
    std::string libraryFolder() const;

    std::unique_ptr<SESSION> session;
    std::unique_ptr<SESSION_GI_OP_HOST> opHost;
    COLOR_PREVIEWS previews;
    std::vector<std::unique_ptr<PICTURE>> pictures;
    MODAL_WATCHDOG watchdog;
};

// A scratch store of one colour (0xRRGGBB); the caller gives it back.
PIX_STORE *plainScratchStore(int32_t width, int32_t height, uint32_t rgb);
// The pixel (x, y) of a 4-byte store as 0xRRGGBB.
uint32_t storePixel(PIX_STORE *store, int32_t x, int32_t y);

} // namespace panels_test
