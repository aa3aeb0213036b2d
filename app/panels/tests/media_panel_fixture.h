// What the Paint, Clone and Reveal panel tests share: a recorded painting
// operation with a brush of the brush box, an opacity of 0.555 and a
// spacing of 25 %, the renders the lens editor was asked for (with the
// opacity and brush width at that moment), the panel run modally with
// steps on its real controls, and a texture library "Stones".
#pragma once

#include "app/panels/options/media_brush_panel.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/tests/modal_steps.h"
#include "app/panels/tests/texture_fixture.h"
#include "picture/libraries/library_files.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GRAPHIST_GI_OP;
class RGB_COLOR;

namespace panels_test {

// One render request: the operation's opacity and brush width then.
struct RENDER_CALL {
    BRED_OP *op;
    void *context;
    float opacity;
    float brushWidth;
};

class RENDER_RECORDER : public PANEL_RERENDER {
public:
    std::vector<RENDER_CALL> calls;
    // Called with the request's index before it is recorded.
    std::function<void(size_t)> onCall;
    void UpdateObject(BRED_OP *pOp, void *pContext) override;
};

// Opens the picker's grid and releases over the cell, as the user picks.
void pickPickerCell(CBitmapPickerButton &picker, int index);

class MediaPanelFixture : public TextureFixture {
public:
    static bool checked(const CWnd *panel, UINT id);
    static bool enabled(const CWnd *panel, UINT id);
    static bool shown(const CWnd *panel, UINT id);

protected:
    // The operation under edit (a paint operation unless replaced).
    virtual GRAPHIST_GI_OP *newOp();
    void SetUp() override;
    void TearDown() override;

    // The operation's record bytes.
    std::vector<unsigned char> recordBytes() const;
    float opacity() const;
    float brushWidth() const;
    // Runs the panel over the operation with the steps once it shows.
    INT_PTR run(CMediaBrushPanel &panel, std::function<void(CMediaBrushPanel &)> steps);

    // Picks a medium on the real picker (its grid's cell).
    static void pickMedium(CMediaBrushPanel &panel, int index);
    // Sends a command of the preset popup as its menu does.
    static void presetCommand(CMediaBrushPanel &panel, UINT id);
    // A media library of these media, each with that many entries ("<name>
    // <i>", brush column 4 - i); released by the fixture.
    MEDIUM_LIBRARY *makeMediaLibrary(const std::vector<std::pair<std::string, int>> &media);
    std::unique_ptr<GRAPHIST_GI_OP> op;
    std::unique_ptr<RGB_COLOR> color;
    RENDER_RECORDER renders;
    int context = 0;
    TEXTURE_LIBRARY *library = nullptr;
    std::unique_ptr<MEDIUM_LIBRARY> mediaLibrary;
};

} // namespace panels_test
