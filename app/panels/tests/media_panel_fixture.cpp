/*
 * Prepares an operation, a texture library and a render recorder for tests of the option panels,
 * and gives them helpers to run a panel and read the results. SetUp builds the operation and only
 * then installs the recorder, so its own calls are not recorded. run hands the operation to a
 * panel, whose steps work the controls inside the modal loop. Render requests arrive at
 * UpdateObject, which notes the state at that moment, while recordBytes, opacity and brushWidth
 * read the operation directly. TearDown uninstalls the recorder before it frees the operation.
 */
#include "app/panels/tests/media_panel_fixture.h"

#include "app/panels/tests/color_panel_fixture.h"
#include "app/panels/textures/texture_libraries.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "picture/libraries/element_lists.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/media.h"
#include "geometry/brushes/brush.h"
#include "paint/brush_box.h"
#include "paint/paint_op.h"
#include "paint/raster_op.h"
#include "pixels/color.h"

namespace panels_test {

void RENDER_RECORDER::UpdateObject(BRED_OP *pOp, void *pContext)
{
    // The callback runs before the values are read, so a change it makes to the operation shows in
    // this record.
    if (onCall)
        onCall(calls.size());
    // The opacity stays -1 when the operation is no painting one, and the width 0 when it has no
    // brush.
    float opacity = -1.0f, width = 0.0f, height = 0.0f;
    if (auto *painting = PaintingOf(pOp); painting != nullptr)
        painting->viewOpacity(&opacity);
    if (BRUSH *brush = BrushOf(pOp); brush != nullptr)
        brush->viewSize(&width, &height);
    calls.push_back({pOp, pContext, opacity, width});
}

GRAPHIST_GI_OP *MediaPanelFixture::newOp() { return new PAINT_OP(PAINT_OP::newArgs()); }

void MediaPanelFixture::SetUp()
{
    TextureFixture::SetUp();
    CBrushBox::instance().initialize(0, 0);
    library = makeLibrary("Stones", {"Granite", "Slate"});
    ASSERT_NE(library, nullptr);
    texture_choice::acquireLibrary(library);
    texture_choice::setCurrentTextureLib(library);
    texture_choice::setCurrentTexture(texture_choice::findTexture(library, "Slate"));
    op.reset(newOp());
    op->setRecorded(TRUE);
    op->setBrush(4, 0, 2);
    ASSERT_NE(BrushOf(op.get()), nullptr);
    // Not a whole percentage, so a trip through percent changes it: 55 gives back 0.55 and 56
    // gives 0.56.
    op->setOpacity(0.555f);
    BrushOf(op.get())->setEdgePercent(75);
    color = rgbColor(200, 40, 10);
    // A derived fixture may supply another kind of operation; one that is neither of these two
    // gets no colour.
    if (auto *paint = dynamic_cast<PAINT_OP *>(op.get()); paint != nullptr)
        paint->setColor(color.get());
    else if (auto *raster = dynamic_cast<RASTER_OP *>(op.get()); raster != nullptr)
        raster->setColor(color.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PANEL_RERENDER::install(&renders);
}

void MediaPanelFixture::TearDown()
{
    PANEL_RERENDER::install(nullptr);
    if (mediaLibrary != nullptr && mediaLibrary->isAcquired())
        mediaLibrary->release(FALSE);
    mediaLibrary.reset();
    // Freed here, the operation goes before color, which is declared after it and would otherwise
    // be destroyed first.
    op.reset();
    // The current texture comes from the library, so it is dropped before the library is released.
    texture_choice::setCurrentTexture(nullptr);
    texture_choice::releaseLibrary(library);
    TextureFixture::TearDown();
}

MEDIUM_LIBRARY *MediaPanelFixture::makeMediaLibrary(const std::vector<std::pair<std::string, int>> &media)
{
    const std::string path = std::string(SESSION::viewLibraryFolder()) + "Panel Media";
    TY_PATH at(path.c_str());
    mediaLibrary = std::make_unique<MEDIUM_LIBRARY>(&at);
    mediaLibrary->create();
    for (const auto &[name, count] : media) {
        MEDIA *group = new MEDIA(name.c_str(), MEDIA::newArgs());
        for (int i = 0; i < count; ++i) {
            MEDIUM *medium = new MEDIUM(MEDIUM::newArgs());
            const std::string entry = name + " " + std::to_string(i);
            // The column counts down from 4, so groups of up to 5 entries keep it at 0 or above.
            medium->setParams(entry.c_str(), "", "", int16_t(4 - i), 0, 0, 25, FALSE, FALSE, FALSE, FALSE, 0, 0, 0, 2,
                              FALSE, FALSE);
            group->viewMediumList()->addAtEnd(medium);
        }
        mediaLibrary->addMedia(group);
    }
    mediaLibrary->commit();
    // EXPECT and not ASSERT, which needs a function returning void.
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    return mediaLibrary.get();
}

std::vector<unsigned char> MediaPanelFixture::recordBytes() const
{
    unsigned char *body = op->viewBody();
    return std::vector<unsigned char>(body, body + GRAPHIST_GI_OP_BODY_END);
}

float MediaPanelFixture::opacity() const
{
    float value = -1.0f;
    op->viewOpacity(&value);
    return value;
}

float MediaPanelFixture::brushWidth() const
{
    float width = 0.0f, height = 0.0f;
    if (BRUSH *brush = BrushOf(op.get()); brush != nullptr)
        brush->viewSize(&width, &height);
    return width;
}

INT_PTR MediaPanelFixture::run(CMediaBrushPanel &panel, std::function<void(CMediaBrushPanel &)> steps)
{
    panel.m_pEditOp = op.get();
    panel.m_editContext = &context;
    // Queued before DoModal, which returns only when the window closes; the steps have to close
    // it.
    whenShown<CMediaBrushPanel>(steps);
    return panel.DoModal();
}

void pickPickerCell(CBitmapPickerButton &picker, int index)
{
    mouse(&picker, QEvent::MouseButtonPress, CPoint{6, 6});
    process();
    CBitmapGridPopup &popup = picker.Popup();
    // A failure leaves only this function; the steps that called it go on.
    ASSERT_TRUE(popup.IsWindow());
    const CRect cell = popup.CellRect(index);
    const CPoint centre{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    // The press went to the button, but the move and the release go to the popup it opened.
    mouse(&popup, QEvent::MouseMove, centre);
    mouse(&popup, QEvent::MouseButtonRelease, centre);
    process();
}

void MediaPanelFixture::pickMedium(CMediaBrushPanel &panel, int index) { pickPickerCell(panel.MediaPicker(), index); }

void MediaPanelFixture::presetCommand(CMediaBrushPanel &panel, UINT id)
{
    // A high word and an lParam of 0 mark a menu command, not a control's notification.
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    process();
}

bool MediaPanelFixture::checked(const CWnd *panel, UINT id) { return panel->IsDlgButtonChecked(int(id)) != 0; }

bool MediaPanelFixture::enabled(const CWnd *panel, UINT id)
{
    CWnd *item = panel->GetDlgItem(int(id));
    // A missing control answers false too, just like a disabled one.
    return item != nullptr && item->IsWindowEnabled();
}

bool MediaPanelFixture::shown(const CWnd *panel, UINT id)
{
    CWnd *item = panel->GetDlgItem(int(id));
    return item != nullptr && item->IsWindowVisible();
}

} // namespace panels_test
