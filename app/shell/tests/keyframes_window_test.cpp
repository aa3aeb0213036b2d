// The Keyframes window's own controls reach the picture through the main
// frame: a number typed into an in-between field, a double click on a
// keyframe to review it and on another to go back first.
#include "app/afx/qt/peer.h"
#include "app/shell/tests/keyframes_fixture.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class KeyframesWindow : public KeyframesFixture {
protected:
    static void process()
    {
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QApplication::processEvents();
    }
    QWidget *widgetOf(CWnd *window) { return window->Peer()->widget; }
    void doubleClickKeyframe(int slot)
    {
        const CRect rect = window()->Strip().SlotRect(slot);
        QTest::mouseDClick(widgetOf(&window()->Strip()), Qt::LeftButton, Qt::NoModifier,
                           QPoint{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        process();
    }
};

TEST_F(KeyframesWindow, ItsControlsReachThePicture)
{
    addKeyframes({2, 3, 0});
    window()->ShowWindow(SW_SHOW);
    process();
    QWidget *field = widgetOf(window()->GetDlgItem(IDC_KEYFRAME_INBETWEEN_1));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, "7");
    process();
    int32_t value = 0;
    picture->viewVersionValue("K0", &value);
    EXPECT_EQ(value, 7);
    window()->Strip().SelectAll(TRUE);
    EXPECT_EQ(keyframes()->SelectedFrameTotal(), 13);

    doubleClickKeyframe(1);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(picture->isOpenVersion()) << "K1 shows";
    EXPECT_FALSE(window()->GetDlgItem(IDC_KEYFRAME_INBETWEEN_1)->IsWindowEnabled());
    // Another keyframe: back to the working version first, then that one.
    doubleClickKeyframe(2);
    EXPECT_FALSE(picture->isOpenVersion());
    frame()->SendMessage(WM_KEYFRAME_TO_WORKING_VERSION);
    EXPECT_TRUE(picture->isOpenVersion());
    EXPECT_TRUE(window()->GetDlgItem(IDC_KEYFRAME_INBETWEEN_1)->IsWindowEnabled());
}

} // namespace
