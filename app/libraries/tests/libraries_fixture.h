// What the library pages' tests share: a session over a fresh folder with
// a lens library folder, a current picture shown by an editor, libraries
// exported from pictures with lenses, the pages in a real arts sheet, and
// input on their real widgets.
#pragma once

#include "app/afx/afx_script.h"
#include "app/afx/qt/peer.h"
#include "app/controls/arts_sheet.h"
#include "editor/bred.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "picture/picture/picture.h"
#include "platform/display_surface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace libraries_test {

inline void process() { QApplication::processEvents(); }
QWidget *widgetOf(const CWnd *window);
inline QWidget *itemOf(const CWnd *dialog, UINT id) { return widgetOf(dialog->GetDlgItem(int(id))); }
inline bool isEnabled(const CWnd *dialog, UINT id) { return itemOf(dialog, id)->isEnabled(); }
// A left click on the button through its widget.
void click(const CWnd *dialog, UINT id);
// A press, move (button held) or release in the window's client pixels.
void mouseOn(const CWnd *window, QEvent::Type type, CPoint at);
// The lines the scripted hook logged that hold the text.
size_t asked(const std::string &text);

// Damage to a file the test wrote, as one bad byte or a torn write leaves
// it: the class byte of the first compressed thumbnail's first Huffman
// table made one no decoder knows (false when the file holds no such
// table), or the file cut to its first half.
bool damageThumbnailTable(const std::string &path);
void cutToHalf(const std::string &path);

// An operation-list file at the path holding a lens over each box, exported
// from a w x h picture made at `source`.
void makeLibraryFile(const std::string &path, const std::string &source, const std::vector<BBOX> &lenses,
                     int32_t width, int32_t height);

class LibraryFixture : public SessionFoldersTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The current picture, w x h, white, shown by an editor without a view.
    PICTURE *makeCurrentPicture(int32_t width, int32_t height);
    // An operation-list file at the path holding one lens over the box
    // (left, top, right, bottom) of a w x h picture; none: an empty list.
    void makeLibrary(const std::string &path, const std::vector<BBOX> &lenses, int32_t width = 400,
                     int32_t height = 300);
    // An animation file at the path with one keyframe holding a text lens.
    void makeTextAnimation(const std::string &path, const char *text);
    // An operation-list file at the path holding one text lens.
    void makeTextLibrary(const std::string &path, const char *text);
    std::string libraryFolder() const { return dir.path("lenses/"); }
    std::string animationFolder() const { return dir.path("animations/"); }
    // An animation file at the path: a w x h picture whose keyframes are
    // named, each adding a lens.
    void makeAnimation(const std::string &path, const std::vector<std::string> &keyframes, int32_t width = 200,
                       int32_t height = 100);
    // The current picture shown by an editor over a window of the size, so
    // that it zooms.
    PICTURE *makeCurrentPictureInWindow(int32_t width, int32_t height, int32_t windowWidth, int32_t windowHeight);
    // The texts of the current picture's text lenses, in order.
    std::vector<std::string> lensTexts();
    // The boxes of the current picture's lenses, in order.
    std::vector<FLOAT_BBOX> lensBoxes();

    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> editor;
    std::unique_ptr<OFFSCREEN_SURFACE> surface;
    int made = 0;
};

} // namespace libraries_test
