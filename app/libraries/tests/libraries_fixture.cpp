/*
 * Drives dialogs with synthetic mouse events, writes library and animation files from throwaway
 * white pictures, and reads back the lenses and text of the current picture. SetUp builds the
 * session that the rest leans on. A test then makes a current picture, which the fixture owns
 * together with its editor, and the reading helpers look at what the page did to it. Failures in
 * the picture code show up in the shared error slots, so the builders check those at the end
 * instead of testing each call.
 */
#include "app/libraries/tests/libraries_fixture.h"

#include "app/afx/afx_common_dlg.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "pixels/color.h"
#include "platform/file_system.h"
#include "text/search_text_op.h"
#include "text/tests/text_lens_builder.h"

#include <QMouseEvent>

#include <fstream>
#include <iterator>

namespace libraries_test {

QWidget *widgetOf(const CWnd *window) { return window != nullptr ? window->Peer()->widget : nullptr; }

// The point is in the widget's own coordinates. sendEvent delivers at once, so the handlers have
// run when this returns, but queued work still needs process().
void mouseOn(const CWnd *window, QEvent::Type type, CPoint at)
{
    QWidget *widget = widgetOf(window);
    const QPointF local(at.x, at.y);
    // Qt's button is the one that caused the event, so a move has none, while held is the state
    // after it, so a release has none. A move therefore always counts as a drag with the left
    // button down.
    const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget->mapToGlobal(local), which, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A missing or disabled button fails the test instead of swallowing the click. The ASSERTs leave
// only this helper, so the calling test runs on.
void click(const CWnd *dialog, UINT id)
{
    QWidget *button = itemOf(dialog, id);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << "button " << id;
    const QPointF centre(button->width() / 2.0, button->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
    process();
}

// Counts matching lines, not matches: a line holding the text twice adds one.
size_t asked(const std::string &text)
{
    size_t n = 0;
    for (const std::string &line : AfxScriptAsked())
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// Changes one byte and keeps the file's length. Returns false with the file untouched when the
// marker is absent or too near the end.
bool damageThumbnailTable(const std::string &path)
{
    std::string bytes;
    {
        // The inner scope closes the reader before the same path is truncated for writing.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The marker, two bytes of length, then the table's class and id.
    const size_t at = bytes.find("\xFF\xC4");
    if (at == std::string::npos || at + 4 >= bytes.size())
        return false;
    // With the marker at offset 100, the length takes 102 and 103, and this overwrites 104.
    bytes[at + 4] = char(0xED);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return true;
}

// The half is rounded down: 7 bytes leave 3, and one byte leaves an empty file.
void cutToHalf(const std::string &path)
{
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
}

void LibraryFixture::SetUp()
{
    SessionFoldersTest::SetUp();
    SESSION::setScratchFolder(dir.path().c_str());
    SESSION::setLibraryFolder(dir.path().c_str());
    AfxScriptEnable(true);
    AfxScriptReset();
    AfxInstallMessageHost();
    session = std::make_unique<SESSION>();
    createFolder(libraryFolder().c_str());
    session->setFolder(SESSION::LENS_LIB_DIR, libraryFolder());
    createFolder(animationFolder().c_str());
    session->setFolder(SESSION::ANIMATION_LIB_DIR, animationFolder());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// Takes things down from user to used: the session lets go of the editor, then the editor goes
// before the surface and picture it was built on. The null checks cover tests that made no picture
// and a SetUp that stopped early.
void LibraryFixture::TearDown()
{
    resetErrorState();
    if (session != nullptr)
        session->setCurrentBred(nullptr);
    editor.reset();
    surface.reset();
    if (picture != nullptr) {
        picture->flush();
        picture->forceClose();
        picture.reset();
    }
    session.reset();
    AfxRemoveMessageHost();
    AfxScriptReset();
    resetErrorState();
    SessionFoldersTest::TearDown();
}

namespace {

// The caller owns the result. Errors from create stay pending for the caller to check.
PICTURE *whitePicture(const std::string &path, int32_t width, int32_t height)
{
    TY_PATH file(path.c_str());
    auto *made = new PICTURE(&file);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1, 1, 1);
    made->create(width, height, OTYPE_RGBA, 72.0f, &white);
    return made;
}

// Corners are converted as they are, with nothing added at the right or bottom. BBOX takes top
// before left: the Apply test expects BBOX(20, 10, 109, 69) back as left 10, top 20.
void addLensOver(PICTURE *picture, const BBOX &box)
{
    auto *outline = new RECTANGLE(RECTANGLE::newArgs());
    outline->setCorners(FLOAT_POINT(float(box.left), float(box.top)), FLOAT_POINT(float(box.right), float(box.bottom)));
    auto *region = new REGION(outline, REGION::newArgs());
    LENS *lens = nullptr;
    picture->PICTURE::addLens(region, &lens);
}

} // namespace

// The returned pointer stays owned by the fixture. Call it once per test, because the picture is
// replaced before the editor that points to it. EXPECT is used since ASSERT cannot return from a
// function with a value.
PICTURE *LibraryFixture::makeCurrentPicture(int32_t width, int32_t height)
{
    picture.reset(whitePicture(dir.path("current.tsy"), width, height));
    editor = std::make_unique<BRED>(picture.get());
    session->setCurrentBred(editor.get());
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    return picture.get();
}

PICTURE *LibraryFixture::makeCurrentPictureInWindow(int32_t width, int32_t height, int32_t windowWidth,
                                                    int32_t windowHeight)
{
    picture.reset(whitePicture(dir.path("current.tsy"), width, height));
    surface = std::make_unique<OFFSCREEN_SURFACE>(windowWidth, windowHeight);
    editor = std::make_unique<BRED>(picture.get(), surface.get());
    session->setCurrentBred(editor.get());
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    return picture.get();
}

// Lenses accumulate, so the first keyframe holds one lens, the second two, and so on. The picture
// file at path is itself the result, and with no keyframes it is still saved, without lenses.
void LibraryFixture::makeAnimation(const std::string &path, const std::vector<std::string> &keyframes, int32_t width,
                                   int32_t height)
{
    std::unique_ptr<PICTURE> source(whitePicture(path, width, height));
    int32_t at = 0;
    for (const std::string &name : keyframes) {
        addLensOver(source.get(), BBOX(at, at, at + 10, at + 10));
        // Boxes start at 0, 12, 24 and are 10 wide, which leaves a gap of 2 between neighbours.
        at += 12;
        source->save(FALSE);
        source->snapshot(name.c_str());
        source->save(FALSE);
    }
    source->save(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    source->flush();
    source->forceClose();
}

// Only the exported operation list lands at path; source_path just names the picture it is made
// from. An empty lens list gives a library that the page does not list.
void makeLibraryFile(const std::string &path, const std::string &source_path, const std::vector<BBOX> &lenses,
                     int32_t width, int32_t height)
{
    std::unique_ptr<PICTURE> source(whitePicture(source_path, width, height));
    for (const BBOX &box : lenses)
        addLensOver(source.get(), box);
    TY_PATH file(path.c_str());
    source->exportOpListFile(&file);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    source->flush();
    source->forceClose();
}

void LibraryFixture::makeLibrary(const std::string &path, const std::vector<BBOX> &lenses, int32_t width,
                                 int32_t height)
{
    // The counter, shared with makeTextLibrary, gives each source picture its own name:
    // source0.tsy, source1.tsy.
    makeLibraryFile(path, dir.path("source" + std::to_string(made++) + ".tsy"), lenses, width, height);
}

void LibraryFixture::makeTextAnimation(const std::string &path, const char *text)
{
    std::unique_ptr<PICTURE> source(whitePicture(path, 200, 100));
    addTestTextLens(source.get(), text, LONG_POINT(20, 40));
    source->save(FALSE);
    source->snapshot("words");
    source->save(FALSE);
    source->save(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    source->flush();
    source->forceClose();
}

void LibraryFixture::makeTextLibrary(const std::string &path, const char *text)
{
    std::unique_ptr<PICTURE> source(whitePicture(dir.path("source" + std::to_string(made++) + ".tsy"), 400, 300));
    addTestTextLens(source.get(), text, LONG_POINT(20, 40));
    TY_PATH file(path.c_str());
    source->exportOpListFile(&file);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    source->flush();
    source->forceClose();
}

// Returns at most one text, the first found, however many the picture has.
std::vector<std::string> LibraryFixture::lensTexts()
{
    std::vector<std::string> texts;
    SEARCH_TEXT_OP *search = SEARCH_TEXT_OP::instance();
    const char *text = nullptr;
    LENS *lens = nullptr;
    if (search == nullptr)
        return texts;
    // The search object is shared between calls, so the last find is dropped to start again from
    // the beginning.
    search->forgetLastFound();
    if (search->findFirstText(&text, &lens) && text != nullptr)
        texts.push_back(text);
    resetErrorState();
    return texts;
}

// Needs a current picture. Boxes follow the graphic list's order, and the tests expect a later
// Apply at a higher index.
std::vector<FLOAT_BBOX> LibraryFixture::lensBoxes()
{
    std::vector<FLOAT_BBOX> boxes;
    GRAPHIC_LIST *graphics = nullptr;
    picture->_viewGraphicList(&graphics);
    for (LENS *lens : listedMembers<LENS>(graphics)) {
        FLOAT_BBOX box;
        lens->viewRegion()->viewShape()->viewBBox(box);
        boxes.push_back(box);
    }
    // Clears any pending error, so a test must check errorPending() before it asks for the boxes.
    resetErrorState();
    return boxes;
}

} // namespace libraries_test
