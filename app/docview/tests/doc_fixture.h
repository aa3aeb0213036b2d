// A small engine for the document, frame and view tests: an application
// object, a shown MDI main frame of the engine's menu, a session, the
// picture templates the tests open through, a recording message host and a
// folder of sample files.
#pragma once

#include "app/afx/afx_multidoc.h"
#include "app/afx/afx_script.h"
#include "app/docview/child_frame.h"
#include "app/docview/docview_host.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/res/resource_ids.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "platform/message_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// A main frame host that records what the documents and frames tell it.
class RecordingDocviewHost : public DOCVIEW_HOST {
public:
    BOOL IsAnimationMode() override { return animation; }
    void ReturnToWorkingVersion() override { ++backToWorking; }
    void EnableOpList(BOOL enable) override { opListEnabled = enable; }
    void DocumentSaved(CDocument *, const char *path) override { saved.push_back(path); }
    void AddToRecentFileList(const char *path) override { recent.push_back(path); }
    void SnapshotReverted() override { ++reverted; }
    BOOL IsQuietNew() override { return quietNew; }
    // Notes the settings as they were offered, then answers in one of three ways: with no answer
    // set the base class decides; a negative width without sessionBackground counts as Cancel and
    // leaves the settings alone; anything else is copied over them. A width of -1 with
    // sessionBackground set is therefore an answer, not a Cancel.
    BOOL AskNewPicture(NEW_PICTURE_SETTINGS *settings) override
    {
        asked.push_back(*settings);
        if (answer == nullptr)
            return DOCVIEW_HOST::AskNewPicture(settings);
        if (!answer->sessionBackground && answer->width < 0)
            return FALSE;  // cancelled
        *settings = *answer;
        return TRUE;
    }
    int32_t RulerStyle() override { return rulerStyle; }
    int32_t MeasurementUnit() override { return unit; }
    int32_t rulerStyle = 6150;
    int32_t unit = 0;
    BOOL quietNew = FALSE;
    // The New Image dialog's answer; null: the settings as they come.
    const NEW_PICTURE_SETTINGS *answer = nullptr;
    std::vector<NEW_PICTURE_SETTINGS> asked;
    BOOL animation = FALSE;
    int backToWorking = 0;
    int reverted = 0;
    // Starts TRUE so that a call to EnableOpList(FALSE) can be seen.
    BOOL opListEnabled = TRUE;
    std::vector<std::string> saved;
    std::vector<std::string> recent;
};

// GoogleTest makes a new object for each test, so none of these members carry over. A fixture that
// extends this one calls SetUp here before its own work and TearDown after it.
class DocFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The error slots are global, so an error left by an earlier test would fail the check
        // after the session is made.
        resetErrorState();
        AfxScriptEnable(true);
        AfxScriptReset();
        app = std::make_unique<CWinApp>();
        frame = new CMDIFrameWnd;
        // A failed ASSERT leaves SetUp at once; GoogleTest then skips the test's body but still
        // runs TearDown.
        ASSERT_TRUE(frame->LoadFrame(IDR_ENGINE_FRAME));
        app->m_pMainWnd = frame;
        frame->SetWindowSize(1000, 800);
        frame->ShowWindow(SW_SHOW);
        session = std::make_unique<SESSION>(0, nullptr);
        ASSERT_FALSE(errorPending());
        installMessageHost(&messages);
        installDocviewHost(&host);
        struct ROW {
            UINT id;
            const CRuntimeClass *docClass;
        } rows[] = {
            {159, RUNTIME_CLASS(CForeignDoc)}, {129, RUNTIME_CLASS(CTsyDoc)},      {130, RUNTIME_CLASS(CTifDoc)},
            {133, RUNTIME_CLASS(CJpegDoc)},    {161, RUNTIME_CLASS(CForeignDoc)},  {139, RUNTIME_CLASS(CScitexLwDoc)},
            {142, RUNTIME_CLASS(CSunDoc)},     {166, RUNTIME_CLASS(CImportImageDoc)},
        };
        // The rows differ in id and document class and share frame and view. CForeignDoc stands
        // under both 159 and 161, which is why templateOf looks up by id.
        for (const ROW &row : rows)
            app->AddDocTemplate(
                new CMultiDocTemplate(row.id, row.docClass, RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CTessalyView)));
        // A parameterised test's name holds a '/': the folder stays one
        // level deep, so that removing it leaves nothing behind.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A test named "Reads/0" gets a folder ending in "Reads-0".
        std::replace(name.begin(), name.end(), '/', '-');
        // The process id keeps test programs that run at the same time apart.
        folder = ::testing::TempDir() + "lw-docview-" + std::to_string(::getpid()) + "-" + name + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // Raised just for this loop. The flag is static, so if it stayed TRUE it would reach the
        // next test, and the frame tests expect it to be FALSE.
        CChildFrame::s_bClosingAllowed = TRUE;
        for (CMDIChildWnd *child : frame->MDIChildren())
            child->DestroyWindow();
        CChildFrame::s_bClosingAllowed = FALSE;
        // Deletions put off by the windows run here, while the hosts, the main frame and the
        // session still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both hosts are members of this fixture, so the installed pointers must go before the
        // object does.
        installDocviewHost(nullptr);
        installMessageHost(nullptr);
        app->m_pMainWnd = nullptr;
        frame->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The session goes after the windows that show its pictures, and the application, which
        // owns the document templates, goes last.
        session.reset();
        app.reset();
        // Type 0 means all kinds of posted events, so none are left for the next test.
        QCoreApplication::sendPostedEvents(nullptr, 0);
        resetErrorState();
        std::error_code ignored;
        // With an error code the call does not throw when a file cannot be removed.
        std::filesystem::remove_all(folder, ignored);
    }

    // Null for an id that SetUp did not register; newNativeDocument needs 129 to stay among the
    // rows.
    CMultiDocTemplate *templateOf(UINT id)
    {
        for (const auto &owned : app->DocManager().Templates())
            if (auto *t = dynamic_cast<CMultiDocTemplate *>(owned.get()); t != nullptr && t->GetResourceID() == id)
                return t;
        return nullptr;
    }
    std::size_t documentCount()
    {
        std::size_t count = 0;
        for (const auto &docTemplate : app->DocManager().Templates())
            count += docTemplate->Documents().size();
        return count;
    }
    // A picture file written by Qt: a gradient of w x h.
    std::string writeImage(const std::string &name, int w, int h, const char *format)
    {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgb((x * 5) & 0xFF, (y * 7) & 0xFF, (x + y) & 0xFF));
        const std::string path = folder + name;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a string.
        EXPECT_TRUE(image.save(QString::fromStdString(path), format)) << path;
        return path;
    }
    std::string writeBytes(const std::string &name, const std::string &bytes)
    {
        const std::string path = folder + name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string readBytes(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened gives an empty string, the same as an empty file.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A new native picture of the remembered size in a window.
    CTsyDoc *newNativeDocument(CSize size = {64, 48})
    {
        // The size travels through a static and stays there after the call. The null path below
        // asks the template for a new document instead of opening a file.
        CTsyDoc::s_rememberedNewSize = size;
        return dynamic_cast<CTsyDoc *>(templateOf(129)->OpenDocumentFile(nullptr, TRUE));
    }
    std::vector<std::string> messageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto &shown : messages.shown)
            texts.push_back(shown.text);
        return texts;
    }
    bool shownMessageStartingWith(const std::string &start) const
    {
        for (const auto &shown : messages.shown)
            if (shown.text.rfind(start, 0) == 0)
                return true;
        return false;
    }

    std::unique_ptr<CWinApp> app;
    CMDIFrameWnd *frame = nullptr;
    std::unique_ptr<SESSION> session;
    SCRIPTED_MESSAGE_HOST messages;
    RecordingDocviewHost host;
    std::string folder;
};
