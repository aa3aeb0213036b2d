// SHELL_PASTE_HOST: what a paste of another program's data needs from the
// painting and text layers: the image becomes an image-clip operation
// (CLIP_OP) over the pasted pixels, a text a new text lens in
// "Times New Roman" at 48 points.  The application installs it with the
// session.
#pragma once

#include "editor/clipboard_ops.h"
#include "text/define_text_op.h"

class SHELL_PASTE_HOST : public FOREIGN_PASTE_HOST {
public:
    BRED_OP *makeImageClipOp(OP_RASTER_MGR *mgr, char *pixels, const BBOX &box, GEOM_COMP *rectangle,
                             COLOR *color) override;
    BRED_OP *viewTextOp(const char *text, int32_t length, Boolean anti_alias) override;

private:
    DEFINE_TEXT_OP m_textOp;
};
