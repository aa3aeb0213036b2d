// An engine in the test process: the application object with its
// templates, session and (hidden) main frame, without the bus; messages go
// to a recording host.
#pragma once

#include "app/afx/afx_script.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/shell/app_objects.h"
#include "app/shell/main_frame.h"
#include "app/shell/tessaly_app.h"
#include "editor/display/canvas.h"
#include "foundation/error_slots.h"
#include "platform/display_surface.h"
#include "platform/message_host.h"
#include "platform/settings_file.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

// File New, its New Image dialog accepted as it opens.
inline void newPictureThroughTheDialog(CTessalyApp &app)
{
    AfxScriptAnswer("dialog", "ok");
    app.OnFileNew();
}

// A folder of picture files the documents really read: a bitmap and a PNG
// written by Qt, and native pictures made by File New and saved there.
inline std::string samplePictures(CTessalyApp *app, CMainFrame *frame, const std::vector<std::string> &native)
{
    const std::string dir = ::testing::TempDir() + "lw-shell-pictures-" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(dir);
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 230));
    EXPECT_TRUE(image.save(QString::fromStdString(dir + "a.bmp"), "BMP"));
    EXPECT_TRUE(image.save(QString::fromStdString(dir + "sea.bmp"), "BMP"));
    EXPECT_TRUE(image.save(QString::fromStdString(dir + "b.PNG"), "PNG"));
    EXPECT_TRUE(image.save(QString::fromStdString(dir + "sky.png"), "PNG"));
    for (const std::string &name : native) {
        newPictureThroughTheDialog(*app);
        auto *made = dynamic_cast<CTessalyDoc *>(frame->ActiveDocument());
        EXPECT_NE(made, nullptr);
        if (made != nullptr) {
            EXPECT_TRUE(made->SaveDocument((dir + name).c_str(), 1, 1, nullptr)) << name;
        }
    }
    return dir;
}

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        // Each test starts as a first start: no answers left queued by an
        // earlier test, no settings it saved (a unit of measure it chose).
        AfxScriptReset();
        std::filesystem::remove(SETTINGS_FILE::defaultPath());
        // Nor a modifier held: Qt keeps the modifiers of the last key it
        // was given as input, and an earlier test's Control+Z left Control
        // held, and a lasso drawn with Control held selects no lens.
        QWidget keys;
        QTest::keyRelease(&keys, Qt::Key_Control);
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

// The engine as the program starts it: the application's objects (the
// library's start-up, the operations' prototypes among them) before the
// application object.
class ProgramFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        objects = std::make_unique<APP_OBJECTS>();
        ShellFixture::SetUp();
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        objects.reset();
    }
    // What was posted is handled and the event loop has done its own work,
    // as between two of a person's actions.
    static void settle()
    {
        for (int n = 0; n < 3; ++n) {
            QCoreApplication::sendPostedEvents(nullptr, 0);
            QApplication::processEvents();
        }
    }
    // The bytes a picture's window shows, as its canvas composed them.
    static std::vector<uint8_t> windowBytes(CTessalyView *view)
    {
        V787_CANVAS *canvas = view->Canvas();
        const uint8_t *pixels = canvas->viewDisplayBuffer();
        return std::vector<uint8_t>(pixels, pixels + std::size_t(canvas->viewRowBytes()) *
                                                         std::size_t(canvas->viewSurface()->height()));
    }
    std::unique_ptr<APP_OBJECTS> objects;
};

// The engine with its main window shown, so that the pointer reaches a
// picture's window as a person's would.
class ShownProgramFixture : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        frame()->ShowWindow(SW_SHOW);
    }
};
