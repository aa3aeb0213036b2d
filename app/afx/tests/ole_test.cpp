/*
 * Drives drag and drop and the clipboard with hand-made Qt events and checks what reaches the
 * receivers. A drag inside the program starts in COleDataSource::DoDragDrop, which returns only
 * when the drag has ended, so the mouse events are queued on a timer beforehand. Drags from other
 * programs are imitated by sending Qt drag events straight to a widget, and they arrive in a
 * view's handlers or as WM_DROPFILES. The drop targets write their calls to one shared log, which
 * is cleared before a case runs. File names travel as an HDROP, which its receiver ends with
 * DragFinish.
 */
#include "app/afx/afx_ole.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"
#include "platform/clipboard_images.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

namespace {

// Written by the probe target and by the file view. The order of the lines is part of what is
// checked.
std::vector<std::string> oleLog;

// Joins the format numbers with commas in the order the data object lists them, for example
// "8,15,130" and then the registered format.
std::string oleFormats(COleDataObject *data)
{
    std::string text;
    for (CLIPFORMAT format : data->GetFormats())
        text += (text.empty() ? "" : ",") + std::to_string(format);
    return text;
}

// Reads the names out of the object's file list and releases that list, so the names are copies
// that outlive the drop. Without a list the count is 0 and the result is empty.
std::vector<std::string> oleFiles(COleDataObject *data)
{
    std::vector<std::string> names;
    HDROP drop = data->GetGlobalData(CF_HDROP);
    for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
        // The first call, with no buffer, gives the length without the end zero. The second is
        // told one more, because the string has room for that zero behind its characters: a name
        // of 7 characters is read with a size of 8.
        std::string name(DragQueryFile(drop, i, nullptr, 0), '\0');
        DragQueryFile(drop, i, name.data(), UINT(name.size() + 1));
        names.push_back(name);
    }
    DragFinish(drop);
    return names;
}

// A target that logs each call and answers the effect it is told to.
class OleProbeTarget : public COleDropTarget {
public:
    // Returned from both the enter and the over call. The source's allowed effects still limit it.
    DROPEFFECT answer = DROPEFFECT_MOVE;
    std::vector<std::string> dropped;
    std::vector<uint8_t> privateBytes;
    // Filled in by SetUp, because the number is known only once the format has been registered.
    CLIPFORMAT privateFormat = 0;

    DROPEFFECT OnDragEnter(CWnd *, COleDataObject *data, DWORD keys, CPoint point) override
    {
        oleLog.push_back("enter " + std::to_string(point.x) + "," + std::to_string(point.y) + " keys " +
                         std::to_string(keys) + " formats " + oleFormats(data));
        return answer;
    }
    DROPEFFECT OnDragOver(CWnd *, COleDataObject *, DWORD, CPoint point) override
    {
        oleLog.push_back("over " + std::to_string(point.x) + "," + std::to_string(point.y));
        return answer;
    }
    void OnDragLeave(CWnd *) override { oleLog.push_back("leave"); }
    BOOL OnDrop(CWnd *, COleDataObject *data, DROPEFFECT effect, CPoint point) override
    {
        oleLog.push_back("drop " + std::to_string(effect) + " at " + std::to_string(point.x) + "," +
                         std::to_string(point.y));
        // The data is copied out during the call, so the test can compare it after DoDragDrop has
        // returned and the drag is over.
        dropped = oleFiles(data);
        data->GetData(privateFormat, &privateBytes);
        return TRUE;
    }
};

// A window holding a drag source on the left and a drop target on the
// right, placed away from the screen's corner.
class AfxDragDrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        oleLog.clear();
        // Placed away from 0,0 so that mixing up screen and window coordinates would change the
        // logged points.
        ASSERT_TRUE(host.Create(nullptr, CRect{300, 200, 600, 400}, 0));
        ASSERT_TRUE(source.Create(&host, CRect{0, 0, 100, 200}, 0));
        ASSERT_TRUE(target.Create(&host, CRect{150, 0, 300, 200}, 0));
        host.ShowWindow(SW_SHOW);
        // Lets the shown windows take their places before the tests map points between them.
        QApplication::processEvents();
        ASSERT_TRUE(dropTarget.Register(&target));
        dropTarget.privateFormat = RegisterClipboardFormat("Lensworks Test Strip");
    }
    // Drag events have to go to the client widget, the one whose coordinates the target reports.
    QWidget *widgetOf(CWnd &wnd) { return wnd.Peer()->client(); }
    // Sends a mouse event to the widget at a point of its own.
    static void mouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Qt wants the button that caused the event apart from those held down. A move is caused
        // by none, while a release names the left button and the caller passes no button as still
        // held.
        QMouseEvent e(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, modifiers);
        QApplication::sendEvent(widget, &e);
    }

    // Members are destroyed in reverse order, so the drop target goes before the window it is
    // registered on.
    CWnd host, source, target;
    OleProbeTarget dropTarget;
};

TEST_F(AfxDragDrop, ADragInsideTheProgramReachesTheTargetWithItsFormats)
{
    struct CASE {
        const char *name;
        DROPEFFECT answer;
        DWORD allowed;
        Qt::KeyboardModifiers keys;
        bool escape;
        DROPEFFECT result;
        // In the expected lines, keys 1 is the left button and 5 is the left button with Shift (1
        // + 4), "drop 1" is a copy and "drop 2" a move. A star stands for the private format,
        // whose number is known only at run time.
        std::vector<std::string> log;
    } cases[] = {
        {"moved", DROPEFFECT_MOVE, DROPEFFECT_COPY | DROPEFFECT_MOVE, Qt::NoModifier, false, DROPEFFECT_MOVE,
         {"enter 10,20 keys 1 formats 8,15,130,*", "over 30,40", "drop 2 at 30,40"}},
        {"copied with Shift", DROPEFFECT_COPY, DROPEFFECT_COPY | DROPEFFECT_MOVE, Qt::ShiftModifier, false,
         DROPEFFECT_COPY, {"enter 10,20 keys 5 formats 8,15,130,*", "over 30,40", "drop 1 at 30,40"}},
        {"the target refuses", DROPEFFECT_NONE, DROPEFFECT_COPY | DROPEFFECT_MOVE, Qt::NoModifier, false,
         DROPEFFECT_NONE, {"enter 10,20 keys 1 formats 8,15,130,*", "over 30,40", "leave"}},
        {"an effect the source does not allow", DROPEFFECT_MOVE, DROPEFFECT_COPY, Qt::NoModifier, false,
         DROPEFFECT_NONE, {"enter 10,20 keys 1 formats 8,15,130,*", "over 30,40", "leave"}},
        {"Escape cancels", DROPEFFECT_MOVE, DROPEFFECT_MOVE, Qt::NoModifier, true, DROPEFFECT_NONE,
         {"enter 10,20 keys 1 formats 8,15,130,*", "over 30,40", "leave"}},
    };
    const std::string privateNumber = std::to_string(dropTarget.privateFormat);
    // The cases are not const because the star in each expected line is replaced here.
    for (CASE &c : cases) {
        for (std::string &line : c.log)
            if (line.back() == '*')
                line = line.substr(0, line.size() - 1) + privateNumber;
        oleLog.clear();
        // Emptied so that the result of an earlier drop cannot satisfy the checks of this case.
        dropTarget.dropped.clear();
        dropTarget.privateBytes.clear();
        dropTarget.answer = c.answer;

        COleDataSource data;
        data.CacheGlobalData(CF_HDROP, AfxMakeFileList({"/pictures/a.tsy", "/pictures/b c.tsy"}));
        const uint8_t record[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        // The formats are added in another order than the log expects: it lists them by rising
        // number, 8, 15, 130 and then the private one.
        data.CacheData(dropTarget.privateFormat, record, sizeof record);
        data.CacheData(CF_DSPBITMAP, record, 4);
        data.CacheData(CF_DIB, record, 8);

        QWidget *from = widgetOf(source), *to = widgetOf(target);
        // Runs inside DoDragDrop, which is why it may capture the locals of this case by
        // reference: they stay alive until that call returns.
        QTimer::singleShot(0, [&]() {
            mouse(from, QEvent::MouseMove, QPoint(50, 50), Qt::LeftButton, c.keys);  // no target there
            // Sent to the source widget although the point lies over the target, as happens while
            // the source holds the mouse. The target starts at x 150 and the source at 0, so its
            // point 10,20 is 160,20 for the source, and it must be logged as 10,20 again.
            mouse(from, QEvent::MouseMove, to->mapTo(from->window(), QPoint(10, 20)) - from->pos(), Qt::LeftButton,
                  c.keys);
            // The second move over the same target has to be reported as "over", not as another
            // "enter".
            mouse(to, QEvent::MouseMove, QPoint(30, 40), Qt::LeftButton, c.keys);
            if (c.escape) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(to, &escape);
            } else {
                // The release ends the drag. It becomes a drop only if the target's answer is
                // among the allowed effects; a move answered where only a copy is allowed gives
                // "leave" and no effect.
                mouse(to, QEvent::MouseButtonRelease, QPoint(30, 40), Qt::NoButton, c.keys);
            }
        });
        EXPECT_EQ(data.DoDragDrop(c.allowed), c.result) << c.name;
        EXPECT_EQ(oleLog, c.log) << c.name;
        if (c.result != DROPEFFECT_NONE) {
            EXPECT_EQ(dropTarget.dropped, (std::vector<std::string>{"/pictures/a.tsy", "/pictures/b c.tsy"}))
                << c.name;
            // All 16 bytes must arrive, which shows that the size given to CacheData is kept.
            EXPECT_EQ(dropTarget.privateBytes, std::vector<uint8_t>(record, record + 16)) << c.name;
        }
    }
}

TEST_F(AfxDragDrop, ARevokedTargetTakesNothingAndAWindowHasOneTarget)
{
    OleProbeTarget second;
    // The fixture has already registered a target on this window, so a second is refused until the
    // first is revoked.
    EXPECT_FALSE(second.Register(&target));
    dropTarget.Revoke();
    EXPECT_EQ(AfxFindDropTarget(&target), nullptr);
    EXPECT_TRUE(second.Register(&target));
    // Leaves the window with no target at all for the drag below.
    second.Revoke();

    COleDataSource data;
    data.CacheData(CF_TEXT, "x", 2);
    QWidget *to = widgetOf(target);
    QTimer::singleShot(0, [&]() {
        mouse(to, QEvent::MouseMove, QPoint(30, 40), Qt::LeftButton);
        mouse(to, QEvent::MouseButtonRelease, QPoint(30, 40), Qt::NoButton);
    });
    // With nobody to take it the drag still has to end at the release, with no effect and without
    // a call to the revoked targets.
    EXPECT_EQ(data.DoDragDrop(), DROPEFFECT_NONE);
    EXPECT_TRUE(oleLog.empty());
}

// A view that takes files from other programs as a copy and nothing else.
class OleFileView : public CView {
    // Needed so that the frame can create the view from its runtime class in CreateView.
    DECLARE_DYNCREATE(OleFileView)
public:
    void OnDraw(CDC *) override {}
    DWORD OnDragEnter(COleDataObject *data, DWORD, CPoint point) override
    {
        oleLog.push_back("view enter " + std::to_string(point.x) + "," + std::to_string(point.y));
        return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    DWORD OnDragOver(COleDataObject *data, DWORD, CPoint) override
    {
        // Has to repeat the answer given on enter, because this one decides whether Qt's move
        // event is accepted.
        return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    void OnDragLeave() override { oleLog.push_back("view leave"); }
    BOOL OnDrop(COleDataObject *data, DWORD effect, CPoint) override
    {
        oleLog.push_back("view drop " + std::to_string(effect));
        files = oleFiles(data);
        // Kept with the end zero that the test relies on when it reads the bytes as a C string.
        data->GetData(CF_TEXT, &text);
        data->GetData(CF_DIB, &dib);
        return TRUE;
    }
    std::vector<std::string> files;
    std::vector<uint8_t> text, dib;
};
IMPLEMENT_DYNCREATE(OleFileView, CView)

TEST(AfxDropFromOutside, FilesTextAndImagesFromAnotherProgramReachTheViewsDropHandlers)
{
    auto *frame = new CFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(0));
    auto *view = static_cast<OleFileView *>(frame->CreateView(RUNTIME_CLASS(OleFileView), nullptr));
    frame->ShowWindow(SW_SHOW);
    COleDropTarget target;  // the class library's own: hands everything to the view
    ASSERT_TRUE(target.Register(view));
    QWidget *client = view->Peer()->client();

    struct CASE {
        const char *name;
        bool withFiles;
        Qt::DropAction expected;
        std::vector<std::string> log;
    } cases[] = {
        {"files", true, Qt::CopyAction, {"view enter 12,34", "view drop 1"}},
        {"no files", false, Qt::IgnoreAction, {"view enter 12,34", "view leave"}},
    };
    // The text and the image are offered in both cases, so only the missing files can cause the
    // refusal. The web address is no local file and must not show up among the names.
    for (const CASE &c : cases) {
        oleLog.clear();
        view->files.clear();
        QMimeData mime;
        if (c.withFiles)
            mime.setUrls({QUrl::fromLocalFile("/pictures/one.png"), QUrl::fromLocalFile("/pictures/two words.tsy"),
                          QUrl("https://example.org/not-a-file")});
        mime.setText("dropped words");
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(qRgb(9, 8, 7));
        mime.setImageData(image);

        // Qt sends no moves to a widget that refused the enter event. It is therefore accepted
        // even when the view answers no effect, and the refusal shows in the move event instead.
        QDragEnterEvent enter(QPoint(12, 34), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(client, &enter);
        EXPECT_TRUE(enter.isAccepted()) << c.name;  // the visit goes on either way
        QDragMoveEvent move(QPoint(40, 50), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(client, &move);
        EXPECT_EQ(move.isAccepted(), c.withFiles) << c.name;
        if (c.withFiles) {
            // The source offers both a copy and a move, so the action must come from the view's
            // answer.
            EXPECT_EQ(move.dropAction(), Qt::CopyAction) << c.name;
            QDropEvent drop(QPointF(40, 50), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(client, &drop);
            EXPECT_TRUE(drop.isAccepted()) << c.name;
            EXPECT_EQ(drop.dropAction(), c.expected) << c.name;
            EXPECT_EQ(view->files, (std::vector<std::string>{"/pictures/one.png", "/pictures/two words.tsy"}));
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(view->text.data())), "dropped words");
            int32_t width = 0, height = 0;
            std::vector<uint8_t> pixels;
            ASSERT_EQ(dibToArgbPixels(view->dib, &width, &height, &pixels), CLIP_IMAGE_OK);
            EXPECT_EQ(width, 3);
            EXPECT_EQ(height, 2);
            // The first pixel in the order alpha, red, green, blue: the fill colour 9, 8, 7 behind
            // a full alpha of 255.
            EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{255, 9, 8, 7}));
        } else {
            // A refused drag ends with a leave event instead of a drop, and the view has to hear
            // of it.
            QDragLeaveEvent leave;
            QApplication::sendEvent(client, &leave);
        }
        EXPECT_EQ(oleLog, c.log) << c.name;
    }
    // The target is taken off the view while the view's widget still exists; the widget goes next.
    target.Revoke();
    delete frame->Peer()->widget.data();
}

// A frame that takes dropped files: it reads the list and ends it, as a
// WM_DROPFILES handler does.
class OleDropFrame : public CFrameWnd {
public:
    // The handle to the list arrives in wParam. The handler owns it from then on and must call
    // DragFinish once it has copied the names.
    LRESULT OnDropFilesMessage(WPARAM wParam, LPARAM)
    {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
            std::string name(DragQueryFile(drop, i, nullptr, 0), '\0');
            DragQueryFile(drop, i, name.data(), UINT(name.size() + 1));
            dropped.push_back(name);
        }
        DragFinish(drop);
        return 0;
    }
    std::vector<std::string> dropped;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OleDropFrame, CFrameWnd)
    ON_MESSAGE(WM_DROPFILES, OnDropFilesMessage)
END_MESSAGE_MAP()

// Files dragged in from another program reach a window that accepts files
// as WM_DROPFILES with their names, whatever part of the window they land
// on; a drag without local files is refused, and a window that stopped
// accepting files takes none.  A window without a handler lets the list go.
TEST(AfxDropFiles, AWindowThatAcceptsFilesGetsTheirNames)
{
    OleDropFrame frame;
    ASSERT_TRUE(frame.LoadFrame(0));
    frame.ShowWindow(SW_SHOW);
    // Qt hands a drag to the window's widget, the one that accepts drops:
    // what lies on it accepts none of its own.
    QWidget *widget = frame.Peer()->widget;
    struct CASE {
        const char *name;
        bool accepting;
        bool withFiles;
        std::vector<std::string> dropped;
    } cases[] = {
        {"files", true, true, {"/pictures/one.png", "/pictures/two words.tsy"}},
        {"text only", true, false, {}},
        {"no longer accepting", false, true, {}},
    };
    // One frame serves all cases, so the last also shows that accepting can be switched off again.
    for (const CASE &c : cases) {
        frame.dropped.clear();
        frame.DragAcceptFiles(c.accepting ? TRUE : FALSE);
        // The window's setting must reach the widget, because Qt offers a drag only to widgets
        // that accept drops.
        EXPECT_EQ(widget->acceptDrops(), c.accepting) << c.name;
        QMimeData mime;
        if (c.withFiles)
            mime.setUrls({QUrl::fromLocalFile("/pictures/one.png"), QUrl::fromLocalFile("/pictures/two words.tsy"),
                          QUrl("https://example.org/not-a-file")});
        mime.setText("dropped words");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Starts the event as refused, so finding it accepted can only mean that the window took
        // it.
        enter.ignore();
        QApplication::sendEvent(widget, &enter);
        const bool taken = c.accepting && c.withFiles;
        EXPECT_EQ(enter.isAccepted(), taken) << c.name;
        // Sent even after a refused enter, which checks that the drop is turned down by itself and
        // adds no names.
        QDropEvent drop(QPointF(6, 6), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QApplication::sendEvent(widget, &drop);
        EXPECT_EQ(drop.isAccepted(), taken) << c.name;
        EXPECT_EQ(frame.dropped, c.dropped) << c.name;
    }

    CFrameWnd plain;
    ASSERT_TRUE(plain.LoadFrame(0));
    plain.ShowWindow(SW_SHOW);
    // Accepting is what a call without an argument means.
    plain.DragAcceptFiles();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/pictures/one.png")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plain.Peer()->widget, &enter);
    QDropEvent drop(QPointF(6, 6), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(plain.Peer()->widget, &drop);
    // The drop counts as taken even though the frame's class has no handler to read the list.
    EXPECT_TRUE(drop.isAccepted());
}

TEST(AfxFileList, NamesAreReadBackAndDamagedListsGiveNone)
{
    HDROP list = AfxMakeFileList({"/a", "/bb/c d"});
    char buffer[4];
    // An index of 0xFFFFFFFF asks for the number of names, and a null buffer asks for a name's
    // length without its end zero, 7 for "/bb/c d". With a buffer the answer is the number of
    // characters copied: a size of 4 leaves room for 3 and the zero. Index 2 is past the last name
    // and gives 0.
    struct CASE {
        UINT index;
        char *buffer;
        UINT size;
        UINT answer;
        const char *copied;
    } cases[] = {
        {0xFFFFFFFF, nullptr, 0, 2, nullptr},
        {1, nullptr, 0, 7, nullptr},
        {1, buffer, 4, 3, "/bb"},  // cut to the buffer, with its end zero
        {0, buffer, 4, 2, "/a"},
        {2, buffer, 4, 0, nullptr},
    };
    for (const CASE &c : cases) {
        EXPECT_EQ(DragQueryFile(list, c.index, c.buffer, c.size), c.answer) << c.index;
        // In the rows without expected text nothing was copied, so the buffer may still hold an
        // earlier name and is not compared.
        if (c.copied != nullptr) {
            EXPECT_STREQ(buffer, c.copied);
        }
    }
    // A name without its end zero, and names said to begin past the end.
    auto *bytes = static_cast<uint8_t *>(GlobalLock(list));
    std::size_t size = GlobalSize(list);
    // The block ends in two zeros, one for the last name and one for the list. With both
    // overwritten the last name runs to the end of the block, and the count must be 0 rather than
    // the result of reading on past it.
    bytes[size - 1] = 'x';
    bytes[size - 2] = 'x';
    EXPECT_EQ(DragQueryFile(list, 0xFFFFFFFF, nullptr, 0), 0u);
    // The block begins with the offset of the names, lowest byte first, so the offset is now at
    // least 255. That is beyond the end of a block holding two such short names.
    bytes[0] = 0xFF;
    EXPECT_EQ(DragQueryFile(list, 0xFFFFFFFF, nullptr, 0), 0u);
    GlobalUnlock(list);
    DragFinish(list);
    EXPECT_EQ(DragQueryFile(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
}

TEST(AfxDataObject, TheClipboardOffersWhatADataSourcePutThere)
{
    CLIPFORMAT strip = RegisterClipboardFormat("Lensworks Test Strip");
    // Registering a name again gives the same number, which is how two programs agree on a private
    // format. An empty name gives 0, which is no format.
    EXPECT_EQ(RegisterClipboardFormat("Lensworks Test Strip"), strip);
    EXPECT_EQ(RegisterClipboardFormat(""), 0);
    COleDataSource data;
    // The size of 3 includes the end zero of the text.
    data.CacheData(CF_TEXT, "hi", 3);
    data.CacheData(strip, "\x01\x02", 2);
    ASSERT_TRUE(data.SetClipboard());

    COleDataObject clipboard;
    ASSERT_TRUE(clipboard.AttachClipboard());
    EXPECT_TRUE(clipboard.IsDataAvailable(CF_TEXT));
    EXPECT_TRUE(clipboard.IsDataAvailable(strip));
    EXPECT_FALSE(clipboard.IsDataAvailable(CF_DIB));
    // The block belongs to the caller, who unlocks it after reading and releases it with
    // GlobalFree.
    HGLOBAL block = clipboard.GetGlobalData(strip);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 2u);
    EXPECT_EQ(static_cast<const uint8_t *>(GlobalLock(block))[1], 2);
    GlobalUnlock(block);
    GlobalFree(block);
    // A format that was not put there gives null, in agreement with IsDataAvailable above.
    EXPECT_EQ(clipboard.GetGlobalData(CF_DIB), nullptr);
}

} // namespace
