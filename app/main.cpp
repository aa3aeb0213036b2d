// lensworks-engine: the application.  `--editor` opens the main window
// with its menus; File New opens an empty picture window; File Exit ends.
#include "app/afx/afx_wnd.h"
#include "app/afx/afx_dc.h"
#include "app/res/resource_ids.h"

#include <cstdio>
#include <cstring>

namespace {

class CEngineDoc : public CDocument {
    DECLARE_DYNCREATE(CEngineDoc)
};
IMPLEMENT_DYNCREATE(CEngineDoc, CDocument)

class CEngineView : public CView {
    DECLARE_DYNCREATE(CEngineView)
public:
    void OnDraw(CDC *pDC) override
    {
        CRect client;
        GetClientRect(&client);
        pDC->FillSolidRect(client, RGB(255, 255, 255));
    }
};
IMPLEMENT_DYNCREATE(CEngineView, CView)

class CEngineApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        auto *frame = new CMDIFrameWnd;
        m_pMainWnd = frame;
        if (!frame->LoadFrame(IDR_MAINFRAME))
            return FALSE;
        frame->SetWindowText("lensworks");
        AddDocTemplate(new CDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CEngineDoc), RUNTIME_CLASS(CMDIChildWnd),
                                        RUNTIME_CLASS(CEngineView)));
        frame->ShowWindow(SW_SHOW);
        frame->SetFocus();
        return TRUE;
    }
};

} // namespace

int main(int argc, char **argv)
{
    bool editor = false;
    for (int i = 1; i < argc; ++i)
        editor = editor || std::strcmp(argv[i], "--editor") == 0;
    if (!editor) {
        std::fprintf(stderr, "usage: lensworks-engine --editor\n");
        return 1;
    }
    return AfxWinMain(argc, argv, []() -> CWinApp * { return new CEngineApp; });
}
