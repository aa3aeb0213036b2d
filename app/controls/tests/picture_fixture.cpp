/*
 * Runs picture controls inside a real dialog, feeds them synthetic Qt mouse events and records the
 * messages that reach the dialog. SetUp clears the error and script state, creates the shared
 * session if there is none yet, and shows the dialog; TearDown takes the dialog down and clears
 * the same state again. The session outlives the single tests and is released by a test
 * environment after the last one. The raster stores the tests display are built here from a
 * function of the pixel.
 */
#include "app/controls/tests/picture_fixture.h"

#include "app/afx/afx_mouse.h"
#include "app/controls/tests/controls_fixture.h"
#include "foundation/error_slots.h"

namespace picture_test {

namespace {

const DLG_ITEM_TEMPLATE pictureItems[] = {
    {WC_STATIC, IDC_PLACE_A, "", SS_BLACKFRAME, 10, 10, 60, 40},
    {WC_STATIC, IDC_PLACE_B, "", SS_BLACKFRAME, 10, 60, 60, 40},
    {WC_STATIC, IDC_PLACE_C, "", SS_BLACKFRAME, 80, 60, 60, 40},
    {WC_STATIC, IDC_BIN, "#6251", SS_BITMAP | SS_CENTERIMAGE, 200, 120, 14, 14},
    {WC_BUTTON, IDC_PICK_BUTTON, "", BS_PUSHBUTTON | WS_TABSTOP, 160, 10, 20, 20},
    {WC_BUTTON, IDC_TOGGLE_BUTTON, "", BS_PUSHBUTTON | WS_TABSTOP, 160, 40, 20, 20},
    {WC_EDIT, IDC_BUDDY, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 160, 70, 30, 12},
    {WC_EDIT, IDC_RANGED_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 160, 90, 30, 12},
};

const DLG_TEMPLATE pictureTemplate = {
    9002, "Pictures", WS_POPUP | WS_CAPTION, 0, 0, 260, 170, "Tahoma", 8, pictureItems,
    sizeof pictureItems / sizeof pictureItems[0]};

} // namespace

size_t PICTURE_DIALOG::count(UINT message) const
{
    size_t n = 0;
    for (const MESSAGE &m : messages)
        n += m.message == message ? 1 : 0;
    return n;
}

// The result holds copies in order of arrival, so it stays valid while further messages are
// recorded.
std::vector<PICTURE_DIALOG::MESSAGE> PICTURE_DIALOG::of(UINT message) const
{
    std::vector<MESSAGE> found;
    for (const MESSAGE &m : messages)
        if (m.message == message)
            found.push_back(m);
    return found;
}

LRESULT PICTURE_DIALOG::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool recorded = message == WM_COMMAND || message == WM_NOTIFY ||
                          std::find(watched.begin(), watched.end(), message) != watched.end();
    if (recorded) {
        MESSAGE m{message, wParam, lParam};
        // The header belongs to the sender and may be gone once the message has been handled, so
        // its code is copied out now. With a null lParam the code stays 0.
        if (message == WM_NOTIFY && lParam != 0) {
            const auto *header = reinterpret_cast<const NMHDR *>(lParam);
            m.code = header->code;
        }
        // Stored before the callback runs, so a handler can look at messages.back() to learn which
        // message it was called for.
        messages.push_back(m);
        // For WM_NOTIFY the first argument is the message number instead of the wParam; other
        // recorded messages pass their own wParam. The callback runs before CDialog handles the
        // message.
        if (onMessage)
            onMessage(message == WM_NOTIFY ? WPARAM(message) : wParam, lParam);
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

std::unique_ptr<SESSION> PictureFixture::session;

namespace {

// The session goes after the last test, before the program's statics and
// its toolkit.
class SESSION_ENVIRONMENT : public ::testing::Environment {
public:
    void TearDown() override
    {
        // The error state is reset second, so that anything recorded while the session goes is
        // cleared too.
        PictureFixture::endSession();
        resetErrorState();
    }
};
// The initialiser registers the environment before main runs. Googletest takes ownership of the
// object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment *const sessionEnvironment =
    ::testing::AddGlobalTestEnvironment(new SESSION_ENVIRONMENT);

} // namespace

void PictureFixture::endSession() { session.reset(); }

void PictureFixture::SetUp()
{
    // Cleared first, so that the check below reports an error from creating the session and not a
    // leftover.
    resetErrorState();
    // One session for the whole program: the stores of a test are gone
    // before the next test starts.
    if (session == nullptr)
        session = std::make_unique<SESSION>();
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    AfxScriptReset();
    AfxScriptEnable(true);
    ASSERT_TRUE(dialog.CreateIndirect(&pictureTemplate, nullptr));
    QWidget *window = widgetOf(&dialog);
    window->resize(520, 340);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // Lets the show and activation events be handled before a test sends input.
    process();
    controls_test::watchForUnansweredModals(&modalWatch);
}

void PictureFixture::TearDown()
{
    // Queued before the window goes, so that a dialog brought up on the way out, such as the range
    // message of an edit left at 250, finds an answer. AfxScriptReset below drops what was not
    // used.
    for (int i = 0; i < 4; ++i)
        AfxScriptAnswer("dialog", "cancel");
    dialog.DestroyWindow();
    process();
    // The wrapper objects are freed after their windows have gone with the dialog and pending
    // events have run.
    restoredItems.clear();
    AfxScriptReset();
    AfxScriptEnable(false);
    modalWatch.stop();
    resetErrorState();
}

void PictureFixture::placeItem(UINT id, const CRect &rect)
{
    CWnd *item = dialog.GetDlgItem(int(id));
    ASSERT_NE(item, nullptr);
    item->MoveWindow(rect);
}

// A control that took over an item removes it when it is destroyed; the new static lets the next
// control subclass the same id. The fixture owns the wrapper, because the window needs it beyond
// this call.
void PictureFixture::restoreItem(UINT id, const CRect &rect)
{
    auto item = std::make_unique<CStatic>();
    item->Create("", SS_BLACKFRAME | WS_CHILD | WS_VISIBLE, rect, &dialog, id);
    restoredItems.push_back(std::move(item));
}

void PictureFixture::mouse(CWnd *window, QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers,
                           Qt::MouseButton button)
{
    QWidget *widget = widgetOf(window);
    // Qt separates the button that caused an event from the buttons held during it: a move is
    // caused by none, and after a release none is held.
    const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : button;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), which, held, modifiers);
    // sendEvent returns when the widget has handled the event, so a drag loop started by a move
    // has ended by then.
    QApplication::sendEvent(widget, &event);
}

// Unlike mouse() with a move, this can also send a move with no button held.
void PictureFixture::move(CWnd *window, QPoint at, bool held)
{
    QWidget *widget = widgetOf(window);
    QMouseEvent event(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton,
                      held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void PictureFixture::leaveEditOutOfRange()
{
    // The edit is attached on the first call; a second call in the same test reuses it.
    if (!rangedEdit.IsWindow()) {
        ASSERT_TRUE(rangedEdit.SubclassItem(IDC_RANGED_EDIT, &dialog, 1, 100, FALSE, FALSE));
    }
    rangedEdit.SetWindowText("250");
    rangedEdit.SetFocus();
    process();
    // The range message the next press brings up is answered.
    AfxScriptAnswer("dialog", "ok");
}

size_t PictureFixture::rangeMessages() const
{
    size_t n = 0;
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test.
    for (const std::string &line : AfxScriptAsked())
        n += line.rfind("message 4023", 0) == 0 ? 1 : 0;
    return n;
}

QImage PictureFixture::shown(CWnd *window)
{
    // One pixel format for whatever the widget renders, as the tests compare 0xRRGGBB values.
    return widgetOf(window)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::unique_ptr<SIMPLE_RASTER> PictureFixture::makeStore(int32_t w, int32_t h, Otype type,
                                                         const std::function<uint32_t(int32_t, int32_t)> &pixel)
{
    auto store = std::make_unique<SIMPLE_RASTER>(nullptr);
    store->createDefault(uint32_t(w), uint32_t(h), type, 32, 32);
    const size_t bytes = type == OTYPE_MASK ? 1 : type == OTYPE_GRAYA ? 2 : 4;
    std::vector<char> buffer(size_t(w) * size_t(h) * bytes);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y);
            char *at = buffer.data() + (size_t(y) * size_t(w) + size_t(x)) * bytes;
            // The lowest byte is stored first, which puts alpha in front: plainStore with 200,
            // 100, 50 gives 0x3264C8FF, stored as FF C8 64 32.
            for (size_t b = 0; b < bytes; ++b)
                at[b] = char((p >> (8 * b)) & 0xFF);
        }
    // The box includes its last column and row, hence the -1: a 300 x 100 store is written through
    // (0, 0, 299, 99).
    store->setPixelBuffer(buffer.data(), BBOX(0, 0, w - 1, h - 1), PIX_STORE_REPLACE_PIXELS);
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    // Closed, as the controls find the stores they are given.
    for (int tries = 0; store->isAcquired() && tries < 4; ++tries)
        store->close(FALSE);
    return store;
}

} // namespace picture_test
