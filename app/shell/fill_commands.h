// The Effects menu's Pattern Fill (32947) and Highlighted Texture (32950),
// chained into the application's routing after its own map.  Each runs its
// dialog over the program's prototype of its operation, which keeps the
// last settings; Pattern Fill is offered only while a pattern library
// holds a pattern, both only with a picture to paint on.
#pragma once

#include "app/afx/afx_core.h"

class CFillCommands : public CCmdTarget {
public:
    enum : UINT {
        ID_EFFECTS_PATTERN_FILL = 32947,
        ID_EFFECTS_HIGHLIGHTED_TEXTURE = 32950,
    };

protected:
    void OnPatternFill();
    void OnHighlightedTexture();
    void OnUpdatePatternFill(CCmdUI *pCmdUI);
    void OnUpdateHighlightedTexture(CCmdUI *pCmdUI);

    DECLARE_MESSAGE_MAP()
};
