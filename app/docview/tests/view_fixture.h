// A picture in a window for the tests of the view's input and zoom: the
// picture read from a file Qt wrote, the view's client area set, a host
// that records what the view tells the main frame, and a tool operation
// of any kind that records the events it gets.
#pragma once

#include "app/docview/tests/doc_fixture.h"

#include "app/afx/qt/peer.h"
#include "editor/display/canvas.h"
#include "editor/tool_switcher.h"
#include "geometry/shape_events.h"
#include "picture/op_bases/bred_op.h"

#include <QTest>

#include <string>
#include <vector>

// What a recording tool operation got.
struct SEEN_EVENT {
    // The viewKind of the event, which tests compare with that of a freshly made event such as
    // DOWN_EVENT.
    int16_t kind;
    float x, y;
    // Modifier keys as virtual key codes, in the order the event gives them: a press with Ctrl and
    // Shift gives 16 then 17, one with Alt has 18 first.
    int16_t key1, key2;
    // Stays 0 except for key events.
    int32_t keyCode;
};

class RECORDING_TOOL_OP : public BRED_OP {
public:
    // The alternate is held as a plain pointer and not deleted here, so it must outlive this
    // operation.
    explicit RECORDING_TOOL_OP(int32_t kind, RECORDING_TOOL_OP *alternate = nullptr)
        : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), kind(kind), alternate(alternate) {}
    int32_t viewKind() override { return kind; }
    // Lets a test tell an Alt press from a plain one: with an alternate set, its events land in
    // that operation's list. Without one, both land here.
    BRED_OP *viewAltOp() override { return alternate != nullptr ? static_cast<BRED_OP *>(alternate) : this; }
    Boolean isConstructing() override { return constructing; }
    void finishConstruction() override
    {
        ++finished;
        // With finishes FALSE the call is still counted but the construction stays under way.
        if (finishes)
            constructing = FALSE;
    }
    void handleEvent(DOWN_EVENT &e, BRED *, Boolean *done) override { note(e); }
    void handleEvent(DRAG_EVENT &e, Boolean *done) override { note(e); }
    void handleEvent(MOTION_EVENT &e, Boolean *done) override { note(e); }
    void handleEvent(UP_EVENT &e, Boolean *done) override
    {
        note(e);
        // A multi-click outline needs completesOnUp FALSE, or its first release would already
        // report the operation done.
        if (completesOnUp && done != nullptr)
            *done = TRUE;
    }
    void handleEvent(MULTI_CLICK_EVENT &e, Boolean *done) override
    {
        note(e);
        // Unlike a release or Return, a multi-click completes the operation whatever the flags
        // say.
        if (done != nullptr)
            *done = TRUE;
    }
    void handleEvent(TY_KEY_EVENT &e, Boolean *done) override
    {
        note(e);
        // Relies on note having just added the entry, which it does with a key code of 0.
        seen.back().keyCode = e.viewKeyCode();
        if (completesOnReturn && e.viewKeyCode() == 13 && done != nullptr)
            *done = TRUE;
    }
    using BRED_OP::handleEvent;

    // Copies the values out, so that they can be checked after the event object is gone.
    void note(V787_EVENT &e)
    {
        seen.push_back({e.viewKind(), e.viewPosition().x, e.viewPosition().y, e.viewFirstKey(), e.viewSecondKey(), 0});
    }
    std::vector<int16_t> kinds() const
    {
        std::vector<int16_t> k;
        for (const SEEN_EVENT &e : seen)
            k.push_back(e.kind);
        return k;
    }

    int32_t kind;
    RECORDING_TOOL_OP *alternate;
    std::vector<SEEN_EVENT> seen;
    Boolean completesOnUp = TRUE;
    Boolean completesOnReturn = FALSE;
    Boolean constructing = FALSE;
    Boolean finishes = TRUE;
    int finished = 0;
};

class ViewHost : public RecordingDocviewHost {
public:
    void ShowZoomLevel(int32_t level) override { shownLevels.push_back(level); }
    int ZoomBoxSelection() override { return boxSelection; }
    void PostToolKey(UINT key, UINT repeat) override { toolKeys.push_back(key); }
    BOOL IsEditingLensSource() override { return editingSource; }
    BOOL IsDragConfined() override { return dragConfined; }
    struct POINTER_MOVE {
        CView *view;
        // The view point includes scroll and centring, the client point does not: client (60, 50)
        // scrolled by (90, 40) with no centring is view point (150, 90).
        CPoint viewPoint, client;
        int32_t zoomLevel;
    };
    void PointerMoved(CView *view, CPoint viewPoint, CPoint client, int32_t zoomLevel) override
    {
        pointerMoves.push_back({view, viewPoint, client, zoomLevel});
    }
    std::vector<POINTER_MOVE> pointerMoves;
    void DropFiles(HDROP files) override
    {
        // Index 0xFFFFFFFF asks for the number of files rather than a name.
        for (UINT i = 0; i < DragQueryFile(files, 0xFFFFFFFF, nullptr, 0); ++i) {
            std::string name(DragQueryFile(files, i, nullptr, 0), '\0');
            // The length asked for above leaves out the closing null, so the buffer size passed is
            // one more: 6 for a name of 5 characters.
            DragQueryFile(files, i, name.data(), UINT(name.size() + 1));
            droppedFiles.push_back(name);
        }
        // Frees the drop handle, so it comes after the last query.
        DragFinish(files);
    }
    std::vector<std::string> droppedFiles;
    BOOL dragConfined = FALSE;
    std::vector<int32_t> shownLevels;
    std::vector<UINT> toolKeys;
    int boxSelection = -1;
    BOOL editingSource = FALSE;
};

class ViewFixture : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        installDocviewHost(&viewHost);
    }
    void TearDown() override
    {
        if (TOOL_SWITCHER *switcher = session->viewToolSwitcher(); switcher != nullptr)
            switcher->setCurrentOp(nullptr);
        installDocviewHost(&host);
        DocFixture::TearDown();
    }
    // A picture of w x h in a window whose client area is cw x ch.
    CTessalyView *openPicture(int w, int h, int cw = 300, int ch = 200)
    {
        // The size in the name keeps pictures of different sizes in one test in separate files.
        const std::string path = writeImage("picture" + std::to_string(w) + "x" + std::to_string(h) + ".bmp", w, h, "BMP");
        CDocument *doc = templateOf(159)->OpenDocumentFile(path.c_str(), TRUE);
        if (doc == nullptr || doc->Views().empty())
            return nullptr;
        auto *view = dynamic_cast<CTessalyView *>(doc->Views().front());
        setClientSize(view, cw, ch);
        return view;
    }
    void setClientSize(CTessalyView *view, int w, int h)
    {
        CFrameWnd *child = view->GetParentFrame();
        CRect frameRect, client;
        child->GetWindowRect(&frameRect);
        view->GetClientRect(&client);
        // Borders and bars keep their size, so the frame changes by what the client area lacks: a
        // frame 320 wide around a client of 310, asked for 300, becomes 310.
        child->SetWindowSize(frameRect.Width() + w - client.Width(), frameRect.Height() + h - client.Height());
        QApplication::processEvents();
    }
    void useTool(BRED_OP *op) { session->viewToolSwitcher()->setCurrentOp(op); }
    // The widget that mouse events are sent to, as its coordinates are client points.
    static QWidget *viewport(CTessalyView *view) { return view->Peer()->client(); }
    // Level 0 is what SetZoom(1) gives; zooming in raises it and zooming out lowers it below zero.
    static int32_t level(CTessalyView *view) { return view->Canvas()->viewZoomLevel(); }

    ViewHost viewHost;
};
