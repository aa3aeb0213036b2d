/*
 * Runs the shared media and brush panel on paint strokes, using template 167.
 */
#include "app/panels/options/paint_options_panel.h"

IMPLEMENT_DYNAMIC(CPaintOptionsPanel, CMediaBrushPanel)

CPaintOptionsPanel::CPaintOptionsPanel(int nEditFlag, CWnd *pParent)
    : CMediaBrushPanel(IDD, KIND::PAINT, nEditFlag, pParent)
{
}
