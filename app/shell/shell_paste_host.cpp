/*
 * Turns pasted pixels into a newly made clip operation and pasted text into the one text operation
 * held as a member. The clip passes to the caller, while the text operation stays owned here and
 * the next text call sets it again. Both answer null when an error is pending.
 */
#include "app/shell/shell_paste_host.h"

#include "foundation/error_slots.h"
#include "foundation/long_point.h"
#include "geometry/ty_text.h"
#include "kernels/otype.h"
#include "paint/clip_op.h"
#include "paint/fill_interp.h"

#include <memory>
#include <new>

BRED_OP *SHELL_PASTE_HOST::makeImageClipOp(OP_RASTER_MGR *mgr, char *pixels, const BBOX &box, GEOM_COMP *rectangle,
                                           COLOR *color)
{
    static const char where[] = "SHELL_PASTE_HOST::makeImageClipOp( OP_RASTER_MGR *, char *, BBOX, GEOM_COMP *, COLOR * )";
    std::unique_ptr<CLIP_OP> clip(new (std::nothrow) CLIP_OP());
    if (clip == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    // The clip owns the parts it is given, as a recorded operation does.
    clip->setRecorded(TRUE);
    FILL_INTERP fill(FILL_INTERP::newArgs());
    // Each step runs only while no error is pending; a clip left half built is destroyed by its
    // unique_ptr on the way out.
    if (!errorPending())
        clip->setPixelBuffer(mgr, pixels, box, OTYPE_RGBA, 1.0f, rectangle, &fill, 0, 0);
    // A null colour leaves the clip with the colour it already has.
    if (!errorPending() && color != nullptr)
        clip->setColor(color);
    if (errorPending())
        return nullptr;
    return clip.release();
}

BRED_OP *SHELL_PASTE_HOST::viewTextOp(const char *text, int32_t length, Boolean anti_alias)
{
    TY_FONT font = TY_FONT::zeroed();
    font.setFaceName("Times New Roman");
    font.setSize(48);
    const LONG_POINT start(0, 48);
    m_textOp.setParams(text, length, 0, TEXT_NO_ALIGNMENT, 0, anti_alias, &font, 0, nullptr, &start);
    return errorPending() ? nullptr : &m_textOp;
}
