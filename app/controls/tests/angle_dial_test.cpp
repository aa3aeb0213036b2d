// The angle dial and the notifying spin through real mouse input on the
// picture dialog: the angle a click gives and writes into the companion
// edit, the press and release notices around it, SetAngle held back while
// dragging, the press refused while another edit holds a wrong value, and
// the dial's face against pictures of our own drawing.
#include "app/controls/angle_dial.h"
#include "app/controls/notify_spin_ctrl.h"
#include "app/controls/tests/picture_fixture.h"

#include "app/afx/afx_dc.h"

#include <QTest>

#include <string>
#include <vector>

namespace picture_test {
namespace {

constexpr UINT IDC_DIAL_SPIN = 2130;

class AngleDial : public PictureFixture {
protected:
    // A 41 x 41 dial: centre (20, 20), radius 20.
    void makeDial(int decimals = 0)
    {
        placeItem(IDC_PLACE_A, CRect{10, 10, 51, 51});
        ASSERT_TRUE(dial.SubclassItem(&dialog, IDC_PLACE_A));
        dial.m_editId = IDC_BUDDY;
        dial.m_sectorStyle = 1;
        dial.m_decimals = decimals;
    }
    std::vector<UINT> notifyCodes() const
    {
        std::vector<UINT> codes;
        for (const auto &m : dialog.of(WM_NOTIFY))
            codes.push_back(m.code);
        return codes;
    }
    // The dial's face as characters: 'o' outline, '.' face, '#' sector,
    // '*' the sector pen, ' ' outside the circle.
    static std::vector<std::string> face(const CAngleDial &d, int size)
    {
        CDIBSection image(size, size);
        for (int i = 0; i < size * size; ++i)
            image.Bits()[i] = 0xFF00FF00u;
        d.Draw(image);
        std::vector<std::string> rows;
        for (int y = 0; y < size; ++y) {
            std::string row;
            for (int x = 0; x < size; ++x) {
                const uint32_t p = image.Bits()[y * size + x];
                row += p == 0xFF00FF00u ? ' ' : p == 0xFFFFFFFFu ? '.' : p == 0xFFFF0000u ? '#' : p == 0xFF000000u ? '*' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
    CAngleDial dial;
};

TEST_F(AngleDial, AClickGivesTheAngleOfThePointerAndWritesItIntoTheCompanionEdit)
{
    struct CASE {
        QPoint at;
        int decimals;
        float angle;
        const char *text;
    } cases[] = {
        {{20, 2}, 0, 90.0f, "90"},     // straight above
        {{20, 38}, 0, -90.0f, "-90"},  // straight below
        {{2, 20}, 0, 180.0f, "180"},   // straight left
        {{35, 20}, 0, 0.0f, "0"},      // straight right
        {{30, 10}, 2, 45.0f, "45.00"},
        {{30, 3}, 0, 59.534454f, "60"}, // rounded by the formatting
    };
    makeDial();
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.text);
        dialog.messages.clear();
        dial.m_decimals = c.decimals;
        press(&dial, c.at);
        EXPECT_TRUE(dial.IsDragging());
        release(&dial, c.at);
        process();
        EXPECT_FALSE(dial.IsDragging());
        EXPECT_NEAR(dial.GetAngle(), c.angle, 1e-4);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_BUDDY), c.text);
        EXPECT_EQ(dial.GetHandle(), (CPoint{c.at.x(), c.at.y()}));
        ASSERT_EQ(notifyCodes(), (std::vector<UINT>{513, 514}));
        EXPECT_EQ(dialog.of(WM_NOTIFY)[0].wParam, WPARAM(IDC_PLACE_A));
    }
}

TEST_F(AngleDial, DraggingFollowsThePointerAndSetAngleWaitsUntilTheRelease)
{
    makeDial();
    press(&dial, {35, 20});
    move(&dial, {20, 5});
    EXPECT_FLOAT_EQ(dial.GetAngle(), 90.0f);
    dial.SetAngle(30.0f);
    EXPECT_FLOAT_EQ(dial.GetAngle(), 90.0f);
    EXPECT_EQ(dial.GetHandle(), (CPoint{20, 5}));
    release(&dial, {20, 5});
    dial.SetAngle(30.0f);
    EXPECT_FLOAT_EQ(dial.GetAngle(), 30.0f);
    // On the circle: x = 20 + trunc(17.32 + 0.5), y = 20 - trunc(10 - 0.5).
    EXPECT_EQ(dial.GetHandle(), (CPoint{37, 11}));
    // Turning the dial from the edit writes nothing back into it.
    EXPECT_EQ(dialog.GetDlgItemText(IDC_BUDDY), "90");
}

TEST_F(AngleDial, APressWhileAnotherEditHoldsAWrongValueIsIgnored)
{
    makeDial();
    leaveEditOutOfRange();
    press(&dial, {20, 2});
    release(&dial, {20, 2});
    process();
    EXPECT_EQ(rangeMessages(), 1u);
    EXPECT_FLOAT_EQ(dial.GetAngle(), 0.0f);
    // The release still tells the parent; the press did not.
    EXPECT_EQ(notifyCodes(), (std::vector<UINT>{514}));
}

TEST_F(AngleDial, TheFaceShowsTheSectorCounterClockwiseFromZero)
{
    // An 11 x 11 dial: centre (5, 5), radius 5.
    placeItem(IDC_PLACE_B, CRect{10, 60, 21, 71});
    CAngleDial small;
    ASSERT_TRUE(small.SubclassItem(&dialog, IDC_PLACE_B));
    struct CASE {
        float angle;
        int style;
        std::vector<std::string> golden;
    } cases[] = {
        // On the 0° ray: no sector, the radius line only.
        {0.0f, 1, {"   *****   ", "  *.....*  ", " *.......* ", "*.........*", "*.........*", "*....******",
                   "*.........*", "*.........*", " *.......* ", "  *.....*  ", "   *****   "}},
        {90.0f, 1, {"   *****   ", "  *..*##*  ", " *...*###* ", "*....*####*", "*....*####*", "*....******",
                    "*.........*", "*.........*", " *.......* ", "  *.....*  ", "   *****   "}},
        // Counter-clockwise from 0° to -90°: three quarters.
        {-90.0f, 1, {"   *****   ", "  *#####*  ", " *#######* ", "*#########*", "*#########*", "*####******",
                     "*####*....*", "*####*....*", " *###*...* ", "  *##*..*  ", "   *****   "}},
        {135.0f, 0, {"   *****   ", "  *.....*  ", " **......* ", "*..*......*", "*...*.....*", "*....*....*",
                     "*.........*", "*.........*", " *.......* ", "  *.....*  ", "   *****   "}},
    };
    for (const CASE &c : cases) {
        small.m_sectorStyle = uint8_t(c.style);
        small.SetAngle(c.angle);
        EXPECT_EQ(face(small, 11), c.golden) << c.angle << " style " << c.style;
    }
}

TEST_F(AngleDial, TheSpinTellsItsParentOfThePressBeforeItStepsAndOfTheRelease)
{
    for (bool idSet : {true, false}) {
        SCOPED_TRACE(idSet ? "id set" : "id forgotten");
        CNotifySpinCtrl spin;
        ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE, CRect{300, 10, 320, 50}, &dialog, IDC_DIAL_SPIN));
        if (idSet)
            spin.m_nNotifyID = int32_t(IDC_DIAL_SPIN);
        spin.SetRange32(0, 10);
        spin.SetPos(5);
        dialog.messages.clear();
        QWidget *arrows = widgetOf(&spin);
        QTest::mouseClick(arrows, Qt::LeftButton, Qt::NoModifier, QPoint(arrows->width() / 2, 2));
        process();
        EXPECT_EQ(notifyCodes(), (std::vector<UINT>{0x0201, UDN_DELTAPOS, 0x0202}));
        EXPECT_EQ(spin.GetPos(), 6);
        const auto notices = dialog.of(WM_NOTIFY);
        ASSERT_EQ(notices.size(), 3u);
        EXPECT_EQ(notices[0].wParam, idSet ? WPARAM(IDC_DIAL_SPIN) : WPARAM(0));
        EXPECT_EQ(notices[2].wParam, idSet ? WPARAM(IDC_DIAL_SPIN) : WPARAM(0));
        spin.DestroyWindow();
    }
}

} // namespace
} // namespace picture_test
