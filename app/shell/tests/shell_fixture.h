// An engine in the test process: the application object with its
// templates, session and (hidden) main frame, without the bus; messages go
// to a recording host.
#pragma once

#include "app/afx/afx_script.h"
#include "app/shell/main_frame.h"
#include "app/shell/tessaly_app.h"
#include "foundation/error_slots.h"
#include "platform/message_host.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

// File New, its New Image dialog accepted as it opens.
inline void newPictureThroughTheDialog(CTessalyApp &app)
{
    AfxScriptAnswer("dialog", "ok");
    app.OnFileNew();
}

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        AfxScriptEnable(true);
        app = std::make_unique<CTessalyApp>();
        ASSERT_TRUE(app->InitEngine());
        installMessageHost(&messages);
    }
    void TearDown() override
    {
        installMessageHost(nullptr);
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, 0);
        resetErrorState();
    }
    CMainFrame *frame() { return app->MainFrame(); }
    std::size_t documentCount()
    {
        std::size_t count = 0;
        for (const auto &docTemplate : app->DocManager().Templates())
            count += docTemplate->Documents().size();
        return count;
    }

    std::unique_ptr<CTessalyApp> app;
    SCRIPTED_MESSAGE_HOST messages;
};
