// A modeless dialog for the picture controls under test: placeholder
// items to take the place of, a numeric edit to leave out of range, and a
// record of every message the controls send or post to it.  Stores are
// small in-memory rasters filled from a function of the pixel.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/afx/afx_script.h"
#include "app/afx/qt/peer.h"
#include "app/controls/ty_edit.h"
#include "editor/session.h"
#include "kernels/otype.h"
#include "pixels/simple_raster.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace picture_test {

enum : UINT {
    IDC_PLACE_A = 2101,
    IDC_PLACE_B = 2102,
    IDC_PLACE_C = 2103,
    IDC_BIN = 2104,
    IDC_PICK_BUTTON = 2110,
    IDC_TOGGLE_BUTTON = 2111,
    IDC_BUDDY = 2120,
    IDC_RANGED_EDIT = 2121,
};

class PICTURE_DIALOG : public CDialog {
public:
    struct MESSAGE {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // WM_NOTIFY: the code, and the 16 bytes after the header of a drop.
        UINT code = 0;
        std::array<int32_t, 4> record{};
    };
    std::vector<MESSAGE> messages;
    // Messages of these numbers are recorded (WM_COMMAND and WM_NOTIFY
    // always).
    std::vector<UINT> watched;
    // What a handler of 1163 saw in the record it was handed.
    std::function<void(WPARAM, LPARAM)> onMessage;

    size_t count(UINT message) const;
    std::vector<MESSAGE> of(UINT message) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class PictureFixture : public ::testing::Test {
public:
    static void endSession();

protected:
    void SetUp() override;
    void TearDown() override;

    QWidget *widgetOf(CWnd *window) { return window->Peer()->widget; }
    void process() { QApplication::processEvents(); }
    // Places the dialog's item at exact pixels (client coordinates).
    void placeItem(UINT id, const CRect &rect);
    // A placeholder static of the id at the place again (after a control
    // took the item's place and went).
    void restoreItem(UINT id, const CRect &rect);
    // A mouse event in the window's client coordinates.
    void mouse(CWnd *window, QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton);
    void press(CWnd *window, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(window, QEvent::MouseButtonPress, at, modifiers);
    }
    void move(CWnd *window, QPoint at, bool held = true);
    void release(CWnd *window, QPoint at) { mouse(window, QEvent::MouseButtonRelease, at); }
    // The numeric edit (1 .. 100) focused holding 250, as a user leaves
    // it before pressing another control.
    void leaveEditOutOfRange();
    // How many range messages the edits showed.
    size_t rangeMessages() const;
    // What the window shows now.
    QImage shown(CWnd *window);

    // A w x h store of the type whose pixel (x, y) is `pixel(x, y)`: four
    // bytes alpha, red, green, blue (RGBA), two alpha, grey (GRAYA), or
    // one level (mask).
    static std::unique_ptr<SIMPLE_RASTER> makeStore(int32_t w, int32_t h, Otype type,
                                                   const std::function<uint32_t(int32_t, int32_t)> &pixel);
    static std::unique_ptr<SIMPLE_RASTER> plainStore(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b)
    {
        return makeStore(w, h, OTYPE_RGBA, [=](int32_t, int32_t) {
            return 0xFFu | uint32_t(r) << 8 | uint32_t(g) << 16 | uint32_t(b) << 24;
        });
    }

    // The session the stores live in; the stores a test makes go first.
    static std::unique_ptr<SESSION> session;
    PICTURE_DIALOG dialog;
    CIntEdit rangedEdit;
    QTimer modalWatch;
    std::vector<std::unique_ptr<CWnd>> restoredItems;
};

// 0xRRGGBB of a shown pixel.
inline uint32_t rgbAt(const QImage &image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

} // namespace picture_test
