// The picture view's two ways out of the program, chained into the
// application's routing after its own map: Web Saver (33816), which saves
// the current picture as JPEG, GIF or PNG through the document's save, and
// printing (Print 57607, Print Direct 57608, Print Preview 57609) with the
// scale-and-placement print dialog.
//
// Each view keeps its own settings while it lives: the last Web Saver
// format (JPEG at first) and the print scale, placement, print quality and
// vertical resolution of its last confirmed print dialog (100 %, centred
// at first).  A printed or previewed page shows the picture at that scale
// and placement; a placement of -100, -100 centres it on the page.
#pragma once

#include "app/afx/afx_core.h"
#include "app/afx/afx_print.h"

#include <cstdint>
#include <map>

class CTessalyView;
class PICTURE;

class CViewOutputCommands : public CCmdTarget {
public:
    enum : UINT { ID_WEB_SAVER = 33816 };
    // The rows of Web Saver's format list.
    struct WEB_FORMAT {
        const char *text;
        const char *pattern;
        const char *extension;
        int16_t formatCode;
    };
    static const WEB_FORMAT WEB_FORMATS[3];

    struct VIEW_OUTPUT {
        int exportFormat = 0;      // the row last saved: 0 JPEG, 1 GIF, 2 PNG
        float printScale = 1.0f;   // a fraction: the dialog's percent x 0.01
        int16_t printQuality = 0;  // the printer's dots per inch across
        int16_t yResolution = 0;   // and down
        int32_t xPlacement = -100; // the picture's corner on the page in dots;
        int32_t yPlacement = -100; // -100, -100 centres it
    };
    // The settings of the view (made on first use).
    VIEW_OUTPUT &OutputOf(CTessalyView *view);

    // The print hooks of a view, as printing and the preview call them.
    BOOL OnPreparePrinting(CTessalyView *view, CPrintInfo *pInfo);
    void OnPrint(CTessalyView *view, CDC *pDC, CPrintInfo *pInfo);

    // The active picture view of the main frame, if any.
    static CTessalyView *ActiveView();

protected:
    void OnWebSaver();
    void OnUpdateWebSaver(CCmdUI *pCmdUI);
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnUpdateNeedsView(CCmdUI *pCmdUI);
    std::unique_ptr<AFX_PRINTING> PrintingOf(CTessalyView *view);

    // Settings of views that have closed are dropped at each look-up.
    struct VIEW_KEY {
        CTessalyView *view;
        const void *document;
        bool operator<(const VIEW_KEY &other) const
        {
            return view != other.view ? view < other.view : document < other.document;
        }
    };
    std::map<VIEW_KEY, VIEW_OUTPUT> m_outputs;

    DECLARE_MESSAGE_MAP()
};
