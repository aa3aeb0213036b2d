#include "app/effect_dialogs/tests/effect_dialog_fixture.h"

#include "app/res/resource_ids.h"

#include <QCoreApplication>

namespace effect_dialogs_test {

void EffectDialogFixture::SetUp()
{
    resetErrorState();
    AfxScriptEnable(true);
    AfxScriptReset();
    app = std::make_unique<CWinApp>();
    mainFrame = new CFrameWnd;
    ASSERT_TRUE(mainFrame->LoadFrame(IDR_MAINFRAME));
    app->m_pMainWnd = mainFrame;
    view = new CFrameWnd;
    ASSERT_TRUE(view->LoadFrame(IDR_MAINFRAME));
    session = std::make_unique<SESSION>(0, nullptr);
    ASSERT_FALSE(errorPending());
    installMessageHost(&messages);
    installEffectDialogHost(&picture);
}

void EffectDialogFixture::TearDown()
{
    installEffectDialogHost(nullptr);
    installMessageHost(nullptr);
    app->m_pMainWnd = nullptr;
    view->DestroyWindow();
    mainFrame->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    session.reset();
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, 0);
    resetErrorState();
}

size_t EffectDialogFixture::asked(const std::string &start) const
{
    size_t n = 0;
    for (const std::string &line : AfxScriptAsked())
        n += line.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}

} // namespace effect_dialogs_test
