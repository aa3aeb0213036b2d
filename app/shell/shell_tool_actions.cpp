/*
 * Fits the zoom of the view that shows a given editor, found by walking the application's
 * templates, their documents and their views.
 */
#include "app/shell/shell_tool_actions.h"

#include "app/docview/tessaly_view.h"
#include "app/shell/tessaly_app.h"

void SHELL_TOOL_ACTIONS::fitZoomToWindow(BRED *editor)
{
    if (m_app == nullptr || editor == nullptr)
        return;
    for (const auto &docTemplate : m_app->DocManager().Templates())
        for (CDocument *document : docTemplate->Documents())
            for (CView *view : document->Views())
                if (auto *picture = dynamic_cast<CTessalyView *>(view);
                    picture != nullptr && picture->IsWindow() && picture->Editor() == editor) {
                    // The first match ends the search; views without a window are passed over.
                    picture->FitZoomToWindow();
                    return;
                }
}
