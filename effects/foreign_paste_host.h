// The painting and text layers' part in pasting another program's data,
// installed for the session by LIBRARY_START_UP: an image becomes the
// image-clip operation (the stored clip operation, type 5, made through
// the object factory, so the paste works once that operation is linked
// in), a text becomes the text-defining prototype set to the text.
#pragma once

#include "editor/clipboard_ops.h"

class LIBRARY_PASTE_HOST : public FOREIGN_PASTE_HOST {
public:
    BRED_OP *makeImageClipOp(OP_RASTER_MGR *mgr, char *pixels, const BBOX &box, GEOM_COMP *rectangle,
                             COLOR *color) override;
    BRED_OP *viewTextOp(const char *text, int32_t length, Boolean anti_alias) override;
};
