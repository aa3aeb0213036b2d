// GRAPHIC_SELECT_HOST: how a picture selects or deselects one graphic.  The
// selection tool does it (its select mode, the tool switcher's remembered
// operation, performing through the session), and it lives above the
// picture, so it installs itself here.  Without one a picture selects only
// operations; selecting a graphic is refused.
#pragma once

#include "foundation/types.h"

class INT_OBJECT;
class PICTURE;

class GRAPHIC_SELECT_HOST {
public:
    static GRAPHIC_SELECT_HOST *current() { return installed; }
    static void install(GRAPHIC_SELECT_HOST *host) { installed = host; }

    // Adds the graphic (a lens of a group comes as its group) to the
    // picture's selection, or with add FALSE takes it out.
    virtual void selectThroughTool(PICTURE *picture, INT_OBJECT *graphic, Boolean add) = 0;

protected:
    GRAPHIC_SELECT_HOST() = default;
    virtual ~GRAPHIC_SELECT_HOST() = default;

private:
    static inline GRAPHIC_SELECT_HOST *installed = nullptr;
};
