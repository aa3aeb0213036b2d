// The tree's own drawing, hit codes, mouse and keys, through its window.
#include "app/controls/tests/controls_fixture.h"

#include "app/afx/afx_image.h"
#include "app/controls/control_drawing.h"
#include "app/controls/sec_tree_ctrl.h"

#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

namespace controls_test {
namespace {

constexpr int TREE_ICON = 16;
// A node's image number is an index into this order, so the colour of an icon tells which image
// was drawn.
constexpr COLORREF TREE_IMAGE_COLORS[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 220)};

// Turns a COLORREF (0x00BBGGRR) into an opaque Qt pixel (0xFFRRGGBB) by swapping red and blue:
// RGB(200, 0, 0) is 0x0000C8 and becomes 0xFFC80000.
uint32_t pixelOfColor(COLORREF c) { return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// The tree's parent: records the notifications, answers callback texts
// with "asked", and may refuse an edit or accept its text in upper case.
class DRAW_TREE_PARENT : public CWnd {
public:
    // Fields that a code does not carry stay null or zero, so a test should read just those that
    // fit the code.
    struct NOTE {
        UINT code;
        HSECNODE oldNode, newNode;
        CPoint drag;
        UINT key;
    };
    std::vector<NOTE> notes;
    // Answers TVN_BEGINLABELEDIT with 1, so no edit control opens.
    bool refuseEdit = false;
    // Answers TVN_ENDLABELEDIT with TRUE after changing the text; when false, the answer 0 makes
    // the tree keep the old label.
    bool acceptEdit = false;

    std::vector<UINT> codes() const
    {
        std::vector<UINT> out;
        for (const NOTE &n : notes)
            out.push_back(n.code);
        return out;
    }

    // Chooses the structure behind lParam by the code, fills one note from it and answers through
    // *pResult. The note is appended last, so it is complete when a test reads it.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT *pResult) override
    {
        auto *hdr = reinterpret_cast<NMHDR *>(lParam);
        *pResult = 0;
        NOTE note{hdr->code, nullptr, nullptr, {}, 0};
        if (hdr->code == TVN_KEYDOWN) {
            note.key = reinterpret_cast<NMTVKEYDOWN *>(hdr)->wVKey;
        } else if (hdr->code == SEC_TVN_GETDISPINFO || hdr->code == SEC_TVN_SETDISPINFO ||
                   hdr->code == TVN_ENDLABELEDIT) {
            // A reference, because answers are written into the sender's own text buffer.
            TVITEM &item = reinterpret_cast<NMTVDISPINFO *>(hdr)->item;
            note.newNode = reinterpret_cast<HSECNODE>(item.hItem);
            if (hdr->code == SEC_TVN_GETDISPINFO && (item.mask & TVIF_TEXT) && item.pszText != nullptr &&
                item.cchTextMax > 0) {
                // strncpy adds no terminator when the text fills the space, so the last byte is
                // set by hand: with cchTextMax 4 the result is "ask" and a terminator.
                std::strncpy(item.pszText, "asked", std::size_t(item.cchTextMax) - 1);
                item.pszText[item.cchTextMax - 1] = '\0';
            }
            // The text pointer is null when an edit is cancelled, and then there is nothing to
            // accept.
            if (hdr->code == TVN_ENDLABELEDIT && acceptEdit && item.pszText != nullptr) {
                // Upper case is written in place and keeps the length, so it fits the buffer. The
                // cast to unsigned char matters because toupper is undefined for negative values.
                for (char *p = item.pszText; *p != '\0'; ++p)
                    *p = char(std::toupper(static_cast<unsigned char>(*p)));
                *pResult = TRUE;
            }
        } else if (hdr->code != UINT(-3) && hdr->code != UINT(-2) && hdr->code != UINT(-4) &&
                   hdr->code != UINT(-7) && hdr->code != UINT(-8) && hdr->code != UINT(-155) &&
                   hdr->code != LVN_DELETEITEM) {
            // Codes that reach this point are read as NMTREEVIEW. A code with a smaller structure
            // has to be named in the condition above, or this would read past its end.
            auto *nm = reinterpret_cast<NMTREEVIEW *>(hdr);
            note.oldNode = reinterpret_cast<HSECNODE>(nm->itemOld.hItem);
            note.newNode = reinterpret_cast<HSECNODE>(nm->itemNew.hItem);
            note.drag = nm->ptDrag;
            if (hdr->code == TVN_BEGINLABELEDIT && refuseEdit)
                *pResult = 1;
        }
        notes.push_back(note);
        return TRUE;
    }
};

// The tree is A (A1 (A1x), A2 (A2a)) and B (B1), with A and A1 expanded. The tests rely on the
// rows that gives: A 0, A1 1, A1x 2, A2 3, B 4.
class SecTreeDraw : public ControlsFixture {
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        ASSERT_TRUE(parent.Create(nullptr, "", WS_CHILD | WS_VISIBLE, {0, 0, 400, 300}, &dialog, 1059));
        // The window is small, 120 by 90, which the hit tests and the golden image depend on.
        ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS,
                                {0, 0, 120, 90}, &parent, 1022));
        ASSERT_TRUE(images.Create(TREE_ICON, TREE_ICON, ILC_COLOR32, 0, 4));
        for (COLORREF color : TREE_IMAGE_COLORS) {
            // One solid square per image, so any pixel inside an icon identifies it.
            std::vector<uint32_t> bits(TREE_ICON * TREE_ICON, pixelOfColor(color));
            CBitmap bitmap;
            ASSERT_TRUE(bitmap.CreateBitmap(TREE_ICON, TREE_ICON, 1, 32, bits.data()));
            images.Add(&bitmap, CLR_NONE);
        }
        tree.SetImageList(&images);
        a = insert("", SECTreeCtrl::Root(), 1);
        a1 = insert("", a, 2);
        a1x = insert("", a1, 7);  // past the list: drawn as image 0
        a2 = insert("", a, 1);
        a2a = insert("", a2, 0);
        b = insert("", SECTreeCtrl::Root(), 2);
        b1 = insert("", b, 0);
        // A2 and B stay collapsed, which leaves both with a button that still has something to
        // expand.
        tree.Expand(a, TVE_EXPAND);
        tree.Expand(a1, TVE_EXPAND);
        widgetOf(&tree)->show();
        process();
        // Forgets what set-up caused, so that a test sees its own notifications.
        parent.notes.clear();
    }
    // Inserts through the structure form of InsertItem, which takes text and images in one call.
    HSECNODE insert(const char *text, HSECNODE under, int image)
    {
        TVINSERTSTRUCT in;
        in.hParent = reinterpret_cast<HTREEITEM>(under);
        in.hInsertAfter = TVI_LAST;
        // The mask names the fields that are filled in; the others are left for the tree to
        // ignore.
        in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        in.item.pszText = const_cast<char *>(text);
        in.item.iImage = image;
        // The same image for both states, so selecting a node does not change its icon.
        in.item.iSelectedImage = image;
        return tree.InsertItem(&in);
    }
    // Renders the widget into an image without alpha, so pixels compare by colour alone.
    QImage grab() { return widgetOf(&tree)->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Forces the alpha byte to 0xFF to match the values pixelOfColor gives.
    static uint32_t at(const QImage &image, int x, int y) { return 0xFF000000u | image.pixel(x, y); }
    // A failed lookup is reported here but does not stop the test, which goes on with the
    // rectangle as it is.
    CRect rowRect(int row, UINT code = LVIR_BOUNDS)
    {
        CRect r;
        EXPECT_TRUE(tree.GetItemRect(row, &r, code));
        return r;
    }
    QPoint centre(const CRect &r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    DRAW_TREE_PARENT parent;
    SECTreeCtrl tree;
    CImageList images;
    HSECNODE a = nullptr, a1 = nullptr, a1x = nullptr, a2 = nullptr, a2a = nullptr, b = nullptr, b1 = nullptr;
};

// Looks in the golden directory beside this source, using the path the compiler was given:
// "x/tests/f.cpp" leads to "x/tests/golden/". With a relative path the result depends on the
// working directory.
std::string goldenPath(const char *name)
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/golden/" + name;
}

// The fixed tree against its golden image: labels empty, so no font is in
// the picture.  LW_UPDATE_GOLDEN=1 writes the image anew.
TEST_F(SecTreeDraw, AFixedTreeDrawsAsItsGoldenImage)
{
    tree.m_pCurtainNode = a1x;  // rows 0 to 2 shaded
    tree.m_pStripNode = a;      // rows down to A's last shown descendant
    // The two fields above are set directly, so the repaint has to be requested and processed
    // before the grab.
    widgetOf(&tree)->update();
    process();
    const QImage drawn = grab();
    const std::string path = goldenPath("sec_tree_fixed.png");
    // The value must be exactly "1". The new image is then read back and compared with the drawing
    // it came from, so a real comparison needs a run without the variable.
    if (const char *update = std::getenv("LW_UPDATE_GOLDEN"); update != nullptr && std::strcmp(update, "1") == 0) {
        ASSERT_TRUE(drawn.save(QString::fromStdString(path), "PNG"));
    }
    QImage golden(QString::fromStdString(path));
    ASSERT_FALSE(golden.isNull()) << path;
    golden = golden.convertToFormat(QImage::Format_RGB32);
    // Stops here on a size mismatch, since the loop below uses the same coordinates in both
    // images.
    ASSERT_EQ(drawn.size(), golden.size());
    int differing = 0;
    QPoint first(-1, -1);
    // The count is raised just for pixels that differ, and its old value 0 marks the first one, so
    // first holds the topmost, leftmost difference.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != golden.pixel(x, y) && differing++ == 0)
                first = {x, y};
    EXPECT_EQ(differing, 0) << "first at " << first.x() << ", " << first.y();
}


TEST_F(SecTreeDraw, DepthIndentsAndButtonsTurnFromPlusToMinus)
{
    // Depth three with lines at the root: three indents before the icon.
    EXPECT_EQ(rowRect(2, LVIR_ICON).left, 3 * tree.GetIndent());
    EXPECT_EQ(rowRect(0, LVIR_ICON).left, tree.GetIndent());
    // The label starts 6 pixels after the 16-pixel icon, so 22 pixels after the icon's left edge.
    EXPECT_EQ(rowRect(2, LVIR_LABEL).left, 3 * tree.GetIndent() + TREE_ICON + 6);

    // B (row 4) is collapsed: its button shows a plus, and nothing hangs
    // below its icon (its label two lines high, so the row has room there).
    tree.SetItemText(b, "B\ntwo");
    CRect box;
    ASSERT_TRUE(tree.GetButtonRect(b, &box));
    // right and bottom lie one past the box, hence the - 1: a box from 10 to 19 covers pixels 10
    // to 18 and has its middle at (10 + 19 - 1) / 2 = 14.
    const int mx = (box.left + box.right - 1) / 2, my = (box.top + box.bottom - 1) / 2;
    const CRect icon = rowRect(4, LVIR_ICON);
    // The column through the middle of B's icon, where the line down to its child is looked for.
    const int below = (icon.left + icon.right) / 2;
    QImage drawn = grab();
    const uint32_t ink = pixelOfColor(control_drawing::WINDOW_TEXT);
    EXPECT_EQ(at(drawn, mx, my), ink) << "the minus stroke";
    // Two pixels above the middle there is ink in a plus but none in a minus, so this one point
    // tells them apart.
    EXPECT_EQ(at(drawn, mx, my - 2), ink) << "the plus's upright";
    EXPECT_EQ(at(drawn, box.left, my), pixelOfColor(control_drawing::BUTTON_SHADOW)) << "the box";
    EXPECT_FALSE(tree.GetButtonRect(a1x, &box)) << "no children, no button";

    // Counts shadow-coloured pixels in that column from the icon's lower edge to the end of B's
    // row. The row is looked up at each call, so it holds after the expansion too.
    const auto shadowBelowIcon = [&](const QImage &image, const CRect &iconNow) {
        int shadow = 0;
        for (int y = iconNow.bottom; y < rowRect(tree.GetRowOfItem(b)).bottom; ++y)
            shadow += at(image, below, y) == pixelOfColor(control_drawing::BUTTON_SHADOW) ? 1 : 0;
        return shadow;
    };
    EXPECT_EQ(shadowBelowIcon(drawn, icon), 0);

    ASSERT_TRUE(tree.Expand(b, TVE_EXPAND));
    // Scrolls back to the top in case the expansion moved the view; the points measured before are
    // used again below.
    tree.SetTopIndex(0);
    process();
    drawn = grab();
    // Confirms that B's row has not moved, without which the old coordinates would mean nothing.
    ASSERT_EQ(rowRect(4, LVIR_ICON).top, icon.top);
    EXPECT_EQ(at(drawn, mx, my), ink);
    EXPECT_NE(at(drawn, mx, my - 2), ink) << "a minus now";
    EXPECT_GE(shadowBelowIcon(drawn, icon), 2) << "the line from under B's icon down to its child";
}

TEST_F(SecTreeDraw, HitCodesNameEachPartOfARow)
{
    CRect box;
    // A2 is collapsed with a child, so row 3 has an indent, a button and an icon to hit.
    ASSERT_TRUE(tree.GetButtonRect(a2, &box));
    const CRect icon = rowRect(3, LVIR_ICON);
    const CRect cell = rowRect(3);
    struct CASE {
        const char *name;
        CPoint pt;
        UINT flags;
        HSECNODE node;
    };
    // The points come from the measured rectangles where they can. With an empty label, 30 pixels
    // past the icon is already right of it; y 85 is under the five rows but inside the 90-pixel
    // window, and y 200 is outside. Points off the rows give no node.
    const CASE cases[] = {
        {"the icon", {icon.left + 2, icon.top + 2}, SEC_TVHT_ONITEMICON, a2},
        {"the button", {(box.left + box.right) / 2, (box.top + box.bottom) / 2}, SEC_TVHT_ONITEMBUTTON, a2},
        {"the indent", {2, cell.top + 1}, SEC_TVHT_ONITEMINDENT, a2},
        {"right of the label", {icon.right + 30, icon.top + 2}, SEC_TVHT_ONITEMRIGHT, a2},
        {"below the rows", {10, 85}, SEC_TVHT_NOWHERE, nullptr},
        {"left of the window", {-5, 10}, SEC_TVHT_TOLEFT, nullptr},
        {"below the window", {10, 200}, SEC_TVHT_BELOW, nullptr},
    };
    for (const CASE &c : cases) {
        UINT flags = 0;
        EXPECT_EQ(tree.TreeHitTest(c.pt, &flags), c.node) << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
    }
    // A label's own place, once it has text.
    tree.SetItemText(a2, "A2");
    const CRect label = rowRect(3, LVIR_LABEL);
    UINT flags = 0;
    EXPECT_EQ(tree.TreeHitTest({label.left + 1, (label.top + label.bottom) / 2}, &flags), a2);
    EXPECT_EQ(flags, UINT(SEC_TVHT_ONITEMLABEL));
}

TEST_F(SecTreeDraw, ClicksOnButtonsToggleTheCurtainTakesNoDoubleClicksDisabledRowsNoClicks)
{
    QWidget *w = widgetOf(&tree);
    CRect box;
    ASSERT_TRUE(tree.GetButtonRect(b, &box));
    QTest::mouseClick(w, Qt::LeftButton, {}, centre(box));
    process();
    EXPECT_TRUE(tree.IsExpanded(b)) << "a press on the button expands";
    // Puts B back to its collapsed state and the view to the top, so the row places below are
    // those of the set-up.
    tree.Expand(b, TVE_COLLAPSE);
    tree.SetTopIndex(0);

    // The curtain covers the rows from the top down to this node's row, that row included: 0 to 2.
    tree.m_pCurtainNode = a1x;
    ASSERT_EQ(tree.GetCurtainRow(), 2);
    struct CASE {
        const char *name;
        HSECNODE node;
        Qt::KeyboardModifiers modifiers;
        bool toggles;
    };
    // A1 starts expanded and A2 collapsed. The third case expands A2, so the shift case finds it
    // expanded and checks that it stays so.
    const CASE cases[] = {
        {"a curtained row", a1, {}, false},
        {"the curtain row itself", a1x, {}, false},
        {"below the curtain", a2, {}, true},
        {"below the curtain, with shift", a2, Qt::ShiftModifier, false},
    };
    for (const CASE &c : cases) {
        // The start state differs between the cases, so the check is for a change and not for a
        // fixed state. A1x has no children to show, so for it the -3 count is what proves that the
        // double click was not taken.
        const BOOL before = tree.IsExpanded(c.node);
        parent.notes.clear();
        // Aims at the icon, since a press on the button would toggle the node by itself.
        QTest::mouseDClick(w, Qt::LeftButton, c.modifiers, centre(rowRect(tree.GetRowOfItem(c.node), LVIR_ICON)));
        process();
        EXPECT_EQ(tree.IsExpanded(c.node) != before, c.toggles) << c.name;
        const auto codes = parent.codes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), UINT(-3)), c.toggles ? 1 : 0) << c.name;
    }

    // The curtain shades its rows, selected or not.
    tree.DeselectAllExcept(-1);
    // A1 is row 1, under the curtain, so its highlight would show if selection were drawn over the
    // shade.
    tree.SelectItem(a1);
    tree.SetFocus();
    process();
    const QImage drawn = grab();
    // Sampled at x 95, one pixel under the row's top, where the empty labels leave plain
    // background.
    const uint32_t curtain = pixelOfColor(tree.m_crCurtain);
    for (int row = 0; row <= 2; ++row)
        EXPECT_EQ(at(drawn, 95, rowRect(row).top + 1), curtain) << row;
    EXPECT_EQ(at(drawn, 95, rowRect(3).top + 1), pixelOfColor(control_drawing::WINDOW));
    EXPECT_EQ(at(drawn, rowRect(1, LVIR_LABEL).left, rowRect(1).top + 1), curtain) << "the selected row too";

    // A disabled node's row (and its descendants') take no clicks.
    tree.m_pCurtainNode = nullptr;
    // The double-click cases left A2 expanded; it has to be collapsed for the button click below
    // to have something to refuse.
    tree.Expand(a2, TVE_COLLAPSE);
    tree.SetTopIndex(0);
    ASSERT_TRUE(tree.SetItemDisabled(a2, TRUE));
    // A2a has no row at this point and still counts as disabled through its parent, whereas A,
    // above A2, is unaffected.
    EXPECT_TRUE(tree.IsItemDisabled(a2a));
    EXPECT_FALSE(tree.IsItemDisabled(a));
    tree.DeselectAllExcept(-1);
    ASSERT_TRUE(tree.GetButtonRect(a2, &box));
    // Two clicks, one that would select the row and one that would expand it; both must have no
    // effect.
    QTest::mouseClick(w, Qt::LeftButton, {}, centre(rowRect(tree.GetRowOfItem(a2), LVIR_ICON)));
    QTest::mouseClick(w, Qt::LeftButton, {}, centre(box));
    process();
    EXPECT_FALSE(tree.IsSelected(tree.GetRowOfItem(a2)));
    EXPECT_FALSE(tree.IsExpanded(a2));
}

TEST_F(SecTreeDraw, ADisabledRowsLabelIsGrey)
{
    tree.SetItemText(a2, "Disabled layer");
    tree.SetItemText(b, "Enabled layer");
    tree.SetItemDisabled(a2, TRUE);
    // A selected row is drawn in highlight colours, which would upset the measurement.
    tree.DeselectAllExcept(-1);
    widgetOf(&tree)->update();
    process();
    const QImage drawn = grab();
    // The darkest pixel of each label.
    const auto darkest = [&](int row) {
        const CRect label = rowRect(row, LVIR_LABEL);
        int least = 255;
        for (int y = label.top; y < label.bottom; ++y)
            for (int x = label.left; x < std::min(label.right, drawn.width()); ++x)
                least = std::min(least, qGray(drawn.pixel(x, y)));
        return least;
    };
    // Smoothed glyph edges blend into the background, so the two limits are far apart and compare
    // the darkest ink, not an exact colour.
    EXPECT_GE(darkest(tree.GetRowOfItem(a2)), 120) << "grey text";
    EXPECT_LT(darkest(tree.GetRowOfItem(b)), 60) << "black text";
}

TEST_F(SecTreeDraw, TheTreeDrawsInTheColoursSetOnIt)
{
    const COLORREF back = RGB(250, 230, 0), grey = RGB(255, 0, 255);
    tree.SetBkColor(back);
    tree.SetGrayTextColor(grey);
    tree.SetItemText(a2, "Off");
    tree.SetItemDisabled(a2, TRUE);
    tree.DeselectAllExcept(-1);
    widgetOf(&tree)->update();
    process();
    const QImage drawn = grab();
    const CRect row = rowRect(tree.GetRowOfItem(b));
    // Sampled two pixels from the row's right end, clear of icon and text.
    EXPECT_EQ(at(drawn, row.right - 2, row.top + 1), pixelOfColor(back)) << "a row's background";
    const CRect label = rowRect(tree.GetRowOfItem(a2), LVIR_LABEL);
    // Looks for a pixel near the magenta set above, not equal to it, because smoothing mixes text
    // with background. The yellow background cannot pass: its green is 230 and its blue 0.
    bool greyInk = false;
    for (int y = label.top; y < label.bottom; ++y)
        for (int x = label.left; x < std::min(label.right, drawn.width()); ++x)
            greyInk = greyInk || (qRed(drawn.pixel(x, y)) > 200 && qGreen(drawn.pixel(x, y)) < 80 && qBlue(drawn.pixel(x, y)) > 200);
    EXPECT_TRUE(greyInk) << "a disabled label in the gray text colour";
}

TEST_F(SecTreeDraw, KeysMoveThroughTheTreeAndAreToldToTheParent)
{
    QWidget *w = widgetOf(&tree);
    tree.SetFocus();
    struct CASE {
        const char *name;
        HSECNODE focus;
        Qt::Key key;
        HSECNODE caret;
        HSECNODE expanded, collapsed;  // checked afterwards, when set
    };
    // The order matters, as a case builds on the state the earlier ones left: the first collapses
    // A1, so the second moves to A; the fourth expands B, so the fifth moves to B1; A2 goes the
    // same way with return and backspace.
    const CASE cases[] = {
        {"left on an expanded node collapses it", a1, Qt::Key_Left, a1, nullptr, a1},
        {"left again goes to the parent", a1, Qt::Key_Left, a, nullptr, nullptr},
        {"left on a top-level node stays", b, Qt::Key_Left, b, nullptr, b},
        {"right on a collapsed node expands it", b, Qt::Key_Right, b, b, nullptr},
        {"right on an expanded node goes to its first child", b, Qt::Key_Right, b1, b, nullptr},
        {"return: as right", a2, Qt::Key_Return, a2, a2, nullptr},
        {"backspace: as right", a2, Qt::Key_Backspace, a2a, a2, nullptr},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        tree.DeselectAllExcept(-1);
        ASSERT_TRUE(tree.Select(c.focus, SEC_TVGN_CARET));
        // Cleared after the selection, so that the first note is the one for the key.
        parent.notes.clear();
        QTest::keyClick(w, c.key);
        process();
        EXPECT_EQ(tree.GetCaretItem(), c.caret);
        if (c.expanded != nullptr) {
            EXPECT_TRUE(tree.IsExpanded(c.expanded));
        }
        if (c.collapsed != nullptr) {
            EXPECT_FALSE(tree.IsExpanded(c.collapsed));
        }
        ASSERT_FALSE(parent.notes.empty());
        EXPECT_EQ(parent.notes.front().code, TVN_KEYDOWN) << "told first, with the key";
        const auto codes = parent.codes();
        // Return acts like right and also sends -4 once; backspace acts the same without it.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), UINT(-4)), c.key == Qt::Key_Return ? 1 : 0);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), TVN_SELCHANGED), 0) << "keys send no selection notices";
    }
}

TEST_F(SecTreeDraw, CallbackFieldsDragsDeletesAndLabelEditsAreToldToTheParent)
{
    // A callback text is asked for with -403 whenever it is needed.
    TVITEM item;
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(b1);
    // A marker in place of a text pointer: the tree then stores no text and asks the parent.
    item.pszText = SEC_TV_TEXT_CALLBACK;
    ASSERT_TRUE(tree.SetNodeItem(&item));
    parent.notes.clear();
    EXPECT_EQ(tree.GetItemText(b1), "asked");
    ASSERT_EQ(parent.notes.size(), 1u);
    EXPECT_EQ(parent.notes[0].code, SEC_TVN_GETDISPINFO);
    EXPECT_EQ(parent.notes[0].newNode, b1);
    // Setting a text over it is told with -404, and stores nothing.
    parent.notes.clear();
    EXPECT_TRUE(tree.SetItemText(b1, "mine"));
    EXPECT_EQ(parent.codes(), std::vector<UINT>{SEC_TVN_SETDISPINFO});
    // -1 names no row, so there is nothing to ask for.
    EXPECT_TRUE(tree.NeedsCallback(-1) == FALSE);

    // A declared child count gives a button without children.
    item.mask = TVIF_CHILDREN;
    item.hItem = reinterpret_cast<HTREEITEM>(a1x);
    item.cChildren = 1;
    ASSERT_TRUE(tree.SetNodeItem(&item));
    EXPECT_TRUE(tree.HasDeclaredChildren(a1x));
    CRect box;
    EXPECT_TRUE(tree.GetButtonRect(a1x, &box));

    // A drag past 3 pixels from the press starts once, with the node.
    QWidget *w = widgetOf(&tree);
    const QPoint start = centre(rowRect(3, LVIR_ICON));
    parent.notes.clear();
    QTest::mousePress(w, Qt::LeftButton, {}, start);
    // 2 pixels is within the limit, 5 passes it and starts the drag, and 9 must not start a second
    // one.
    for (int dx : {2, 5, 9}) {
        // Built by hand so that the event carries the left button as held; the changed button is
        // NoButton, because a move presses none.
        QMouseEvent move(QEvent::MouseMove, QPointF(start.x() + dx, start.y()),
                         w->mapToGlobal(QPointF(start.x() + dx, start.y())), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(w, &move);
    }
    QTest::mouseRelease(w, Qt::LeftButton, {}, start + QPoint(9, 0));
    process();
    std::vector<DRAW_TREE_PARENT::NOTE> drags;
    for (const auto &n : parent.notes)
        if (n.code == TVN_BEGINDRAG)
            drags.push_back(n);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].newNode, a2);
    // The reported point is that of the move which passed the limit, not that of the press.
    EXPECT_EQ(drags[0].drag.x, start.x() + 5);

    // A deleted node is told for its row and as a node.
    parent.notes.clear();
    // A1x is shown as row 2 and has no real children, so the counts below come from one node.
    ASSERT_TRUE(tree.DeleteItem(a1x));
    const auto codes = parent.codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), TVN_DELETEITEM), 2);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), LVN_DELETEITEM), 1);

    // Label edits ask the parent first and keep the text it leaves.
    tree.SetItemText(a2, "layer");
    tree.SetFocus();
    process();
    struct CASE {
        const char *name;
        bool refuse, accept;
        const char *label;
    };
    // The accepting case is last because it changes the label the other two expect. The parent
    // upper-cases the typed "layer two", giving "LAYER TWO".
    const CASE cases[] = {
        {"refused", true, false, "layer"},
        {"not accepted", false, false, "layer"},
        {"accepted as the parent leaves it", false, true, "LAYER TWO"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        parent.refuseEdit = c.refuse;
        parent.acceptEdit = c.accept;
        tree.DeselectAllExcept(-1);
        // F2 edits the caret node, so A2 must hold the caret first.
        tree.Select(a2, SEC_TVGN_CARET);
        QTest::keyClick(w, Qt::Key_F2);
        process();
        ASSERT_EQ(tree.GetEditControl() == nullptr, c.refuse);
        if (!c.refuse) {
            QWidget *editor = widgetOf(tree.GetEditControl());
            // The typed text replaces the old label instead of being added to it, as the expected
            // "LAYER TWO" shows.
            QTest::keyClicks(editor, "layer two");
            // Moving the focus back to the tree ends the edit, and the parent is then asked to
            // accept the text.
            w->setFocus();
            process();
        }
        EXPECT_EQ(tree.GetItemText(a2), c.label);
    }
}

TEST_F(SecTreeDraw, StylesMapOntoTheList)
{
    struct CASE {
        DWORD exStyle;
        bool header, wrap, multi, tips;
    };
    // In these cases 0x4 shows the header, and with it wrapping needs 0x2 and multiple selection
    // 0x1. Without 0x4 both are on by themselves. 0x8 turns on tips.
    const CASE cases[] = {
        {0x0, false, true, true, false},
        {0x4, true, false, false, false},
        {0x4 | 0x2 | 0x1, true, true, true, false},
        {0x8, false, true, true, true},
    };
    for (const CASE &c : cases) {
        SECTreeCtrl t;
        ASSERT_TRUE(t.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_EDITLABELS, c.exStyle, {0, 0, 50, 50}, &parent, 7));
        EXPECT_EQ(t.IsHeaderShown() != FALSE, c.header) << c.exStyle;
        EXPECT_EQ(t.IsLabelWrap() != FALSE, c.wrap) << c.exStyle;
        EXPECT_EQ(t.IsMultiSelect() != FALSE, c.multi) << c.exStyle;
        EXPECT_EQ((t.GetListExStyle() & SEC_LVS_EX_TIPS) != 0, c.tips) << c.exStyle;
        // The window style WS_VISIBLE passed to Create does not appear among the tree styles.
        EXPECT_EQ(t.GetTreeStyle(), DWORD(TVS_HASBUTTONS | TVS_EDITLABELS));
        EXPECT_TRUE(t.GetListStyle() & LVS_EDITLABELS);
        // Destroyed before the next case creates a control with the same id under the same parent.
        t.DestroyWindow();
    }
}

TEST_F(SecTreeDraw, ATreeTakesADialogItemsPlace)
{
    CWnd *item = dialog.GetDlgItem(int(IDC_SECOND_EDIT));
    ASSERT_NE(item, nullptr);
    // Measured before the tree is created, since the item gives up its place to it.
    const CRect place = AfxGetPlacement(item);
    SECTreeCtrl made;
    ASSERT_TRUE(made.CreateFromDlgItem(IDC_SECOND_EDIT, &dialog));
    EXPECT_EQ(made.GetDlgCtrlID(), int(IDC_SECOND_EDIT));
    const CRect now = AfxGetPlacement(&made);
    EXPECT_EQ(now.left, place.left);
    EXPECT_EQ(now.top, place.top);
    EXPECT_TRUE(made.GetStyle() & WS_BORDER);
    SECTreeCtrl none;
    // No item has this id, so there is no place to take and the call fails.
    EXPECT_FALSE(none.CreateFromDlgItem(4321, &dialog));
    made.DestroyWindow();
}


// A tree whose nodes answer the status of the object they keep.
class STATUS_TREE : public SECTreeCtrl {
public:
    struct STATUS {
        BOOL shown, replayed, current;
    };
    // Keyed by the item data of a node, so the data must be set on the node and entered here under
    // the same number.
    std::map<LPARAM, STATUS> statuses;
    // Answers FALSE for a node without an entry or one not to be shown, leaving the two outputs
    // untouched; they are written just before TRUE is returned.
    BOOL GetNodeStatus(HSECNODE node, BOOL *replayed, BOOL *current) override
    {
        const auto it = statuses.find(GetItemData(node));
        if (it == statuses.end() || !it->second.shown)
            return FALSE;
        *replayed = it->second.replayed;
        *current = it->second.current;
        return TRUE;
    }
};

TEST_F(SecTreeDraw, StatusMarksComeFromTheLastFourImages)
{
    // Images: three for nodes, then four status marks (count - 4 .. count - 1).
    constexpr COLORREF MARKS[] = {RGB(10, 10, 10), RGB(60, 60, 60), RGB(110, 110, 110), RGB(160, 160, 160)};
    // Added after the fixture's three images, so the list holds seven and the marks are images 3
    // to 6.
    for (COLORREF color : MARKS) {
        std::vector<uint32_t> bits(TREE_ICON * TREE_ICON, pixelOfColor(color));
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateBitmap(TREE_ICON, TREE_ICON, 1, 32, bits.data()));
        images.Add(&bitmap, CLR_NONE);
    }
    STATUS_TREE marked;
    ASSERT_TRUE(marked.Create(WS_VISIBLE | TVS_HASLINES, {0, 0, 200, 120}, &parent, 1023));
    marked.SetImageList(&images);
    struct CASE {
        const char *name;
        STATUS_TREE::STATUS status;
        bool disabled;
        int mark;  // index into MARKS, -1: none
    };
    // The mark's index is 1 for replayed plus 2 for enabled and current together: replayed,
    // enabled and current gives 3, while disabling the same node drops the 2 and leaves 1.
    const CASE cases[] = {
        {"replayed, enabled and current", {TRUE, TRUE, TRUE}, false, 3},
        {"replayed, not current", {TRUE, TRUE, FALSE}, false, 1},
        {"replayed, disabled", {TRUE, TRUE, TRUE}, true, 1},
        {"not replayed, enabled and current", {TRUE, FALSE, TRUE}, false, 2},
        {"not replayed, disabled", {TRUE, FALSE, TRUE}, true, 0},
        {"no mark (the last layer, an invalid object)", {FALSE, FALSE, FALSE}, false, -1},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        HSECNODE node = marked.InsertItem("");
        marked.SetItemData(node, LPARAM(100 + i));
        // Stored before the tree is shown, so the status is there when the rows are drawn.
        marked.statuses[LPARAM(100 + i)] = cases[i].status;
        marked.SetItemDisabled(node, cases[i].disabled);
    }
    // Without a selection the place of a missing mark shows the plain window colour.
    marked.DeselectAllExcept(-1);
    widgetOf(&marked)->show();
    process();
    const QImage drawn = widgetOf(&marked)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        CRect cell;
        ASSERT_TRUE(marked.GetItemRect(i, &cell, LVIR_BOUNDS));
        // Samples 36 pixels left of the cell's right edge and 4 below its top, a point inside the
        // mark and well clear of the node's own icon.
        const uint32_t pixel = at(drawn, cell.right - 40 + 4, cell.top + 4);
        if (cases[i].mark >= 0) {
            EXPECT_EQ(pixel, pixelOfColor(MARKS[cases[i].mark])) << cases[i].name;
        } else {
            EXPECT_EQ(pixel, pixelOfColor(control_drawing::WINDOW)) << cases[i].name;
        }
    }
    // Closes the window while its parent and the shared image list still exist.
    marked.DestroyWindow();
}

} // namespace
} // namespace controls_test
