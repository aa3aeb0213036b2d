// What the panels' tests share: an offscreen host dialog whose template
// carries the static items the colour controls take the place of, mouse
// input in a window's client coordinates, and reading back what a window
// painted.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/afx/afx_script.h"
#include "app/afx/qt/peer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>

namespace panels_test {

enum : UINT { IDC_PATCH = 1301, IDC_SWATCH = 1302, IDC_SECOND_SWATCH = 1303, IDC_HOST_EDIT = 1304 };

const DLG_TEMPLATE *hostTemplate();

inline QWidget *widgetOf(const CWnd *window) { return window->Peer()->widget; }
inline void process() { QApplication::processEvents(); }

// A left-button press, move or release in the window's client coordinates.
void mouse(const CWnd *window, QEvent::Type type, CPoint at);
void click(const CWnd *window, CPoint at);
// What the window shows now, in its client coordinates.
QImage grab(const CWnd *window);
// The pixel as 0xRRGGBB.
uint32_t rgbAt(const QImage &image, int x, int y);

// A shown modeless dialog whose modal questions are answered by the hook;
// one that nobody answered fails the test.
class HostFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    CDialog host;
    QTimer modalWatch;
};

} // namespace panels_test
