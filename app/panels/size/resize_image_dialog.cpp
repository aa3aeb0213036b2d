/*
 * Opens on the current picture's size and resolution and resamples the picture when OK finds a
 * difference. The constructor stores the same numbers as field values and as references, and OnOK
 * compares against those references later. On OK the base closes the dialog first; after that the
 * fields become whole pixels, the unit preference is adopted, and the document link does the
 * resizing.
 */
#include "app/panels/size/resize_image_dialog.h"

#include "app/controls/message_dialog.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/panel_shell.h"
#include "app/panels/size/canvas_size_dialog.h"
#include "platform/settings_file.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CResizeImageDialog, CImageSizeDialog)

namespace {

// Constrain as last chosen in this run.
int32_t rememberedResizeConstrain = 0;

} // namespace

CResizeImageDialog::CResizeImageDialog(CWnd *pParent) : CImageSizeDialog(IDD_RESIZE_IMAGE, pParent)
{
    m_nRefWidth = m_nRefHeight = 256;
    SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink();
    int32_t width = 0, height = 0, type = 1;
    bool suspended = false;
    if (link != nullptr && link->CurrentPicture(&width, &height, &type, &suspended)) {
        m_nRefWidth = uint32_t(std::clamp<int32_t>(width, 1, 30001));
        m_nRefHeight = uint32_t(std::clamp<int32_t>(height, 1, 30001));
        m_pixelType = type;
    }
    m_fWidth = float(m_nRefWidth);
    m_fHeight = float(m_nRefHeight);
    const float resolution = link != nullptr ? link->DocumentResolution() : 72.0f;
    // A resolution outside the limits opens as 72, and that becomes the opening value too, so OK
    // without an edit sees no change.
    m_fOpeningResolution = resolution >= MIN_RESOLUTION && resolution <= MAX_RESOLUTION ? resolution : 72.0f;
    m_fResolution = m_fRefResolution = m_fOpeningResolution;
    m_bConstrain = rememberedResizeConstrain;
}

INT_PTR CResizeImageDialog::RunCommand(CWnd *pParent)
{
    // Must come before the dialog is built, because the constructor reads whichever picture is
    // current at that moment.
    if (!GoOnWithCurrentPicture(pParent))
        return IDCANCEL;
    CResizeImageDialog dialog(pParent);
    return dialog.DoModal();
}

void CResizeImageDialog::OnOK()
{
    CImageSizeDialog::OnOK();
    if (m_bValidationFailed || !m_bEnded)
        return;
    // Stored ahead of the no-change test, so a changed Constrain carries over even when the size
    // stays.
    rememberedResizeConstrain = m_bConstrain;
    float width = 0, height = 0;
    GetPixelSize(MODE_UNIT, m_nUnit, &width, &height);
    const int32_t newWidth = int32_t(std::clamp(width, MIN_PIXELS, MAX_PIXELS));
    const int32_t newHeight = int32_t(std::clamp(height, MIN_PIXELS, MAX_PIXELS));
    if (newWidth == int32_t(m_nRefWidth) && newHeight == int32_t(m_nRefHeight) &&
        m_fResolution == m_fOpeningResolution)
        return;
    SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink();
    if (!AdoptUnit(m_nUnit))
        return;
    // A picture that could not be made (too large for memory or disk, say)
    // is said so.
    if (link != nullptr && !link->ResizePicture(newWidth, newHeight, int32_t(m_fResolution)))
        color_drawing::reportPendingError();
}
