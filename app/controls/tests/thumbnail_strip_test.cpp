/*
 * Exercises a thumbnail strip inside a dialog: layout and drawing, scrolling, inserting,
 * selecting, dragging, hovering and frame images. Most tests build a strip with makeStrip, put
 * items in with fill, act on it by mouse or by message, and then read both the strip's state and
 * the messages the dialog recorded. Those messages pile up, so a test that counts them often
 * clears the list after its setup. A drag does not return until it has ended, so whatever ends it,
 * or happens during it, has to be queued on a timer beforehand.
 */
#include "app/controls/tests/picture_fixture.h"

#include "app/controls/control_drawing.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/controls/thumbnail_strip.h"

#include <QKeyEvent>
#include <QTimer>

#include <cstring>

namespace picture_test {
namespace {

constexpr uint32_t STRIP_FACE = 0xF0F0F0u;

class ThumbnailStrips : public PictureFixture {
protected:
    void SetUp() override
    {
        PictureFixture::SetUp();
        dialog.watched = {WM_THUMBNAIL_SELECT, WM_THUMBNAIL_SCROLL, WM_THUMBNAIL_DROP, WM_THUMBNAIL_DBLCLK,
                          WM_THUMBNAIL_HOVER};
        // The bar's height is a system metric, so rectangles and click points that depend on it
        // are computed from `bar` and not written as fixed numbers.
        bar = CWnd::GetSystemMetrics(SM_CYHSCROLL);
        picture = plainStore(30, 20, 0, 128, 0);
    }
    // A strip of `visible` 60-pixel slots, 80 high above its bar.
    void makeStrip(CThumbnailStrip &strip, UINT id, int visible, BOOL acceptDrops, BOOL ownDrops,
                   BOOL hover = FALSE, int top = 10)
    {
        // The item is 2 pixels larger each way than the slots and the bar need, and the strip
        // still reports slots of 60 x 80.
        placeItem(id, {10, top, 10 + 2 + 60 * visible, top + 2 + 80 + bar});
        // A failed ASSERT leaves only this helper and not the calling test, and it compiles only
        // in a function returning void.
        ASSERT_TRUE(strip.SubclassItem(id, &dialog, visible, FALSE, acceptDrops, ownDrops, FALSE, TRUE, FALSE, 0,
                                       0, TRUE, hover));
    }
    void fill(CThumbnailStrip &strip, int count)
    {
        // Captions run "A", "B", "C" and values 100, 101, 102, so an item can be told by either.
        // The index -1 appends, and each addition scrolls the new item into view, which leaves a
        // full strip at its end.
        for (int i = 0; i < count; ++i) {
            const std::string caption(1, char('A' + i));
            ASSERT_TRUE(strip.AddPicture(picture.get(), caption.c_str(), 100 + i, -1, FALSE));
        }
    }
    // The middle of the slot showing the item.
    QPoint onItem(const CThumbnailStrip &strip, int index)
    {
        // SlotRect takes a slot counted from the first visible one, so the item has to be in view
        // for the point to hit it.
        const CRect r = strip.SlotRect(index - strip.GetFirstVisible());
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    std::vector<int> selected(const CThumbnailStrip &strip)
    {
        std::vector<int> on;
        for (int i = 0; i < strip.GetCount(); ++i)
            if (strip.GetItem(i)->m_bSelected)
                on.push_back(i);
        return on;
    }
    int scrollMax(CThumbnailStrip &strip)
    {
        // The bar's positions start at 1 while item indexes start at 0. Its maximum is the count
        // less the visible slots plus 1, but at least 1: 10 items in 4 slots give 7, 2 items in 6
        // slots give 1.
        SCROLLINFO info;
        strip.GetScrollInfo(SB_HORZ, &info);
        EXPECT_EQ(info.nMin, 1);
        return info.nMax;
    }
    // Ends the drag the next event starts: the mouse goes to the point of
    // the window (or Escape is pressed) and the button comes up.
    void endDragAt(CWnd *window, QPoint at)
    {
        // The timer fires inside the event loop the drag runs, while the test is still waiting in
        // the move that started it. Everything is captured by value because this helper has
        // returned by then.
        QTimer::singleShot(0, [this, window, at]() {
            move(window, at);
            release(window, at);
        });
    }
    void cancelDrag(CWnd *window)
    {
        // As with endDragAt, this must be called before the move that starts the drag; queued
        // afterwards, the key would never reach a drag still waiting for its end.
        QTimer::singleShot(0, [this, window]() {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(widgetOf(window), &escape);
        });
    }

    int bar = 0;
    std::unique_ptr<SIMPLE_RASTER> picture;
    CThumbnailStrip strip;
};

TEST_F(ThumbnailStrips, SixSlotsTwoItems)
{
    makeStrip(strip, IDC_PLACE_A, 6, FALSE, FALSE);
    EXPECT_EQ(strip.GetItemSize(), (CSize{60, 80}));
    fill(strip, 2);
    EXPECT_EQ(scrollMax(strip), 1);
    ASSERT_EQ(strip.GetCount(), 2);
    EXPECT_EQ(strip.GetItem(0)->GetSize(), (CSize{52, 56})) << "slot less 8 across, 24 down for the caption";
    EXPECT_EQ(strip.GetItem(0)->GetFactor(), 1.0f) << "a picture that fits is not reduced";
    EXPECT_EQ(strip.GetItem(1)->m_nValue, 101);
    // Selecting from code tells the parent as well, which is the single WM_THUMBNAIL_SELECT
    // counted at the end.
    strip.SelectItem(1);
    const QImage image = shown(&strip);
    for (int slot = 2; slot < 6; ++slot) {
        const CRect r = strip.SlotRect(slot);
        EXPECT_EQ(rgbAt(image, r.left + 1, r.top + 1), STRIP_FACE) << "empty slot " << slot;
        EXPECT_EQ(rgbAt(image, (r.left + r.right) / 2, (r.top + r.bottom) / 2), STRIP_FACE) << "empty slot " << slot;
    }
    EXPECT_EQ(rgbAt(image, strip.SlotRect(0).left + 1, 20), 0x000000u) << "an item's frame";
    EXPECT_EQ(rgbAt(image, strip.SlotRect(1).left + 1, 20), 0xFF0000u) << "a selected item's frame";
    EXPECT_EQ(rgbAt(image, (strip.SlotRect(0).left + strip.SlotRect(0).right) / 2, 30), 0x008000u) << "the picture";
    ASSERT_EQ(dialog.of(WM_THUMBNAIL_SELECT).size(), 1u);
    EXPECT_EQ(dialog.of(WM_THUMBNAIL_SELECT)[0].wParam, 1u);
}

TEST_F(ThumbnailStrips, ScrollsByLinesPagesAndTheBox)
{
    makeStrip(strip, IDC_PLACE_A, 4, FALSE, FALSE);
    fill(strip, 10);
    // Ten items in four slots: the last page begins at 10 - 4 = 6.
    EXPECT_EQ(strip.GetFirstVisible(), 6) << "the last item added is scrolled into view";
    EXPECT_EQ(scrollMax(strip), 7);
    strip.SetScrollIndex(6);
    dialog.messages.clear();
    strip.SendMessage(WM_HSCROLL, SB_LINEDOWN);
    EXPECT_EQ(strip.GetFirstVisible(), 6) << "6 + 4 is not below 10";
    strip.SendMessage(WM_HSCROLL, SB_PAGEUP);
    // A page is the four visible slots, so 6 becomes 2, and the next page up stops at 0 instead of
    // -2.
    EXPECT_EQ(strip.GetFirstVisible(), 2);
    strip.SendMessage(WM_HSCROLL, SB_PAGEUP);
    EXPECT_EQ(strip.GetFirstVisible(), 0);
    strip.SendMessage(WM_HSCROLL, SB_LINEUP);
    EXPECT_EQ(strip.GetFirstVisible(), 0);
    // The high word carries the bar's position, which counts from 1, so 5 makes item 4 the first
    // visible.
    strip.SendMessage(WM_HSCROLL, WPARAM(SB_THUMBPOSITION) | (WPARAM(5) << 16));
    EXPECT_EQ(strip.GetFirstVisible(), 4);
    EXPECT_EQ(strip.GetScrollPos(SB_HORZ), 5);
    // The five are one line down, two pages up, one line up and the box; two of them did not move
    // the strip and are told all the same.
    EXPECT_EQ(dialog.count(WM_THUMBNAIL_SCROLL), 5u) << "every code tells the parent";
    // The user's clicks on the bar the strip draws.
    const CRect band = strip.ScrollBarRect();
    press(&strip, {band.right - 2, band.top + 2});
    release(&strip, {band.right - 2, band.top + 2});
    EXPECT_EQ(strip.GetFirstVisible(), 5) << "the right arrow: a line";
    press(&strip, {band.left + 2, band.top + 2});
    // Checked before the release, so it is the press that scrolls.
    EXPECT_EQ(strip.GetFirstVisible(), 4) << "the left arrow";
    release(&strip, {band.left + 2, band.top + 2});
    // This point is just past the left arrow. The box stands at 5 of 1 to 7, further right, so the
    // press lands on the track and pages from 4 back to 0.
    press(&strip, {band.left + bar + 1, band.top + 2});
    EXPECT_EQ(strip.GetFirstVisible(), 0) << "the track before the box: a page";
    release(&strip, {band.left + bar + 1, band.top + 2});
    EXPECT_EQ(dialog.count(WM_THUMBNAIL_SELECT), 0u) << "no item was clicked";
    strip.ScrollToStart();
    // Here 3 is an item index and not a bar position; a negative index leaves the strip where it
    // was.
    strip.SetScrollPosition(3);
    EXPECT_EQ(strip.GetFirstVisible(), 3);
    strip.SetScrollPosition(-1);
    EXPECT_EQ(strip.GetFirstVisible(), 3);
}

TEST_F(ThumbnailStrips, InsertsAtPositionsAndScrollsThemIntoView)
{
    makeStrip(strip, IDC_PLACE_A, 4, FALSE, FALSE);
    fill(strip, 6);
    strip.SetScrollIndex(2);
    ASSERT_TRUE(strip.AddPicture(picture.get(), "head", 0, 0, FALSE));
    EXPECT_EQ(strip.GetItem(0)->GetName(), "head");
    EXPECT_EQ(strip.GetFirstVisible(), 0);
    ASSERT_TRUE(strip.AddPicture(picture.get(), "far", 0, 99, FALSE));
    EXPECT_EQ(strip.GetItem(7)->GetName(), "far") << "beyond the last index: appended";
    // "far" became item 7 of 8, so the view moves only as far as needed: 8 - 4 = 4.
    EXPECT_EQ(strip.GetFirstVisible(), 4);
    ASSERT_TRUE(strip.AddPicture(picture.get(), "middle", 0, 3, TRUE));
    EXPECT_EQ(strip.GetItem(3)->GetName(), "middle");
    // Item 3 lay just left of the view starting at 4, so it becomes the first visible one, and
    // "far" moves on to index 8.
    EXPECT_EQ(strip.GetFirstVisible(), 3);
    EXPECT_EQ(strip.FindItem("far"), 8);
    EXPECT_EQ(strip.FindItem("no such caption"), -1);
    EXPECT_TRUE(strip.RemoveItem("far"));
    EXPECT_FALSE(strip.RemoveItem("far"));
    EXPECT_FALSE(strip.RemoveAt(40));
    // After "far" is removed 8 items remain, so 8 is the first index out of range and yields null,
    // as -1 does.
    EXPECT_EQ(strip.GetItem(8), nullptr);
    EXPECT_EQ(strip.GetItem(-1), nullptr);
    strip.RemoveAll();
    EXPECT_EQ(strip.GetCount(), 0);
    EXPECT_EQ(scrollMax(strip), 1);
    strip.SendMessage(WM_HSCROLL, SB_LINEDOWN);
    // The list was not cleared in this test, so the zero also shows that scrolling caused by
    // AddPicture and SetScrollIndex is not reported.
    EXPECT_EQ(dialog.count(WM_THUMBNAIL_SCROLL), 0u) << "an empty strip does not scroll";
}

TEST_F(ThumbnailStrips, ShiftClickSelectsARun)
{
    struct CASE {
        const char *name;
        std::vector<int> before;
        int clicked;
        std::vector<int> after;
        int first, last;
    } cases[] = {
        {"from the selected item before", {2}, 5, {2, 3, 4, 5}, 2, 5},
        {"from the nearest selected before", {0, 2}, 5, {2, 3, 4, 5}, 2, 5},
        {"none before: to the end", {}, 5, {5, 6, 7, 8, 9}, 5, 9},
        {"none before: to the next selected", {8}, 5, {5, 6, 7, 8}, 5, 8},
    };
    // Ten slots for ten items keep each one in view, so any index can be clicked without
    // scrolling.
    makeStrip(strip, IDC_PLACE_A, 10, FALSE, FALSE);
    fill(strip, 10);
    for (const CASE &c : cases) {
        strip.SelectAll(FALSE);
        // The flags are set directly, so the starting selection does not pass through the
        // selecting code under test.
        for (int i : c.before)
            strip.GetItem(i)->m_bSelected = 1;
        dialog.messages.clear();
        press(&strip, onItem(strip, c.clicked), Qt::ShiftModifier);
        release(&strip, onItem(strip, c.clicked));
        // The run starts at the nearest selected item before the click and ends at the click.
        // Without one it starts at the click and reaches the next selected item or the end.
        // Anything outside the run is dropped: {0, 2} and a click on 5 lose item 0.
        EXPECT_EQ(selected(strip), c.after) << c.name;
        ASSERT_EQ(dialog.of(WM_THUMBNAIL_SELECT).size(), 1u) << c.name;
        EXPECT_EQ(int(dialog.of(WM_THUMBNAIL_SELECT)[0].wParam), c.first) << c.name;
        EXPECT_EQ(int(dialog.of(WM_THUMBNAIL_SELECT)[0].lParam), c.last) << c.name;
    }
    // A plain click selects the one item.
    press(&strip, onItem(strip, 3));
    release(&strip, onItem(strip, 3));
    EXPECT_EQ(selected(strip), (std::vector<int>{3}));
    int first = 0, last = 0;
    EXPECT_TRUE(strip.GetSelectionRange(&first, &last));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(strip.GetSelectedItem(0), strip.GetItem(3));
    strip.SelectAll(FALSE);
    EXPECT_FALSE(strip.GetSelectionRange(&first, &last));
    // When nothing is selected the call returns FALSE and also overwrites `first`, which held 3,
    // with -1.
    EXPECT_EQ(first, -1);
    // A double click tells 1164.
    mouse(&strip, QEvent::MouseButtonDblClick, onItem(strip, 4));
    ASSERT_EQ(dialog.of(WM_THUMBNAIL_DBLCLK).size(), 1u);
    EXPECT_EQ(dialog.of(WM_THUMBNAIL_DBLCLK)[0].wParam, 4u);
}

TEST_F(ThumbnailStrips, ADragStartsPastTwoPixels)
{
    makeStrip(strip, IDC_PLACE_A, 6, FALSE, FALSE);
    fill(strip, 3);
    const QPoint at = onItem(strip, 1);
    press(&strip, at);
    // The distance is judged per axis: 2 right and 2 up is still a click, whereas 3 along one axis
    // starts a drag.
    move(&strip, at + QPoint(2, -2));
    EXPECT_EQ(dialog.count(WM_THUMBNAIL_SELECT), 0u) << "2 pixels: still a click";
    // Queued only now, because the next move starts the drag and returns only when Escape has
    // ended it.
    cancelDrag(&strip);
    move(&strip, at + QPoint(3, 0));
    EXPECT_FALSE(strip.IsDragging());
    EXPECT_EQ(dialog.count(WM_THUMBNAIL_SELECT), 1u) << "3 pixels: a drag, cancelled, reported as a click";
    release(&strip, at);
    // The cancelled drag has already reported the click, so the release must not report it again.
    EXPECT_EQ(dialog.count(WM_THUMBNAIL_SELECT), 1u);
}

TEST_F(ThumbnailStrips, OwnDropsRefusedOrTaken)
{
    for (BOOL own : {FALSE, TRUE}) {
        CThumbnailStrip self;
        makeStrip(self, own ? IDC_PLACE_C : IDC_PLACE_B, 4, TRUE, own, FALSE, own ? 220 : 120);
        fill(self, 3);
        dialog.messages.clear();
        const QPoint at = onItem(self, 0);
        press(&self, at);
        // The button comes up over item 2 of the same strip, so the strip is both source and
        // target and `own` alone decides whether the drop is taken.
        endDragAt(&self, onItem(self, 2));
        move(&self, at + QPoint(5, 0));
        if (own) {
            EXPECT_TRUE(dialog.messages.empty()) << "the drop ends the drag and tells nothing";
        } else {
            EXPECT_EQ(dialog.count(WM_THUMBNAIL_SELECT), 1u) << "no drop effect: reported as a click";
            EXPECT_EQ(dialog.count(WM_THUMBNAIL_DROP), 0u);
        }
    }
}

TEST_F(ThumbnailStrips, ADropOnAnotherStripTellsItsParent)
{
    CThumbnailStrip target;
    makeStrip(strip, IDC_PLACE_A, 4, FALSE, FALSE);
    makeStrip(target, IDC_PLACE_B, 4, TRUE, FALSE, FALSE, 150);
    fill(strip, 3);
    fill(target, 2);
    THUMBNAIL_DRAG_RECORD seen{};
    // -2 is neither an item index nor the usual "none" of -1, so a drop message that never came
    // cannot pass for a real one.
    LPARAM index = -2;
    dialog.onMessage = [&](WPARAM wParam, LPARAM lParam) {
        // The callback gets no message number, so it looks at the message recorded last.
        if (!dialog.messages.empty() && dialog.messages.back().message == WM_THUMBNAIL_DROP) {
            // wParam carries a pointer to the record. Copying it during the message keeps the
            // checks below from relying on that memory after the send.
            std::memcpy(&seen, reinterpret_cast<const void *>(wParam), sizeof seen);
            index = lParam;
        }
    };
    press(&strip, onItem(strip, 2), Qt::NoModifier);
    endDragAt(&target, onItem(target, 1));
    move(&strip, onItem(strip, 2) + QPoint(0, 6));
    // The callback refers to local variables, so it is detached before they go out of scope.
    dialog.onMessage = nullptr;
    ASSERT_EQ(dialog.count(WM_THUMBNAIL_DROP), 1u);
    // The record names the strip the drag came from; the item under the mouse in the target
    // arrives separately in lParam.
    EXPECT_EQ(seen.controlId, int32_t(IDC_PLACE_A));
    EXPECT_EQ(seen.first, 2);
    EXPECT_EQ(seen.last, 2);
    // The item is found again by looking up its id, so an id whose thumbnail is gone can be
    // refused instead of being followed as a pointer.
    EXPECT_EQ(CPixStoreBitmap::FromId(seen.itemId), strip.GetItem(2)) << "an id, not an address";
    EXPECT_EQ(index, 1);
    EXPECT_EQ(dialog.count(WM_THUMBNAIL_SELECT), 0u) << "a drop that was taken is no click";
}

TEST_F(ThumbnailStrips, ADropIsTakenOnlyFromThisProgramsRunningDrag)
{
    CThumbnailStrip target;
    makeStrip(strip, IDC_PLACE_A, 4, FALSE, FALSE);
    makeStrip(target, IDC_PLACE_B, 4, TRUE, FALSE, FALSE, 150);
    fill(strip, 2);
    const int32_t live = strip.GetItem(0)->GetId();
    int32_t gone = 0;
    {
        // The thumbnail lives only in this block, so its id was once real but names nothing
        // afterwards.
        CPixStoreBitmap brief(picture.get(), nullptr, 4, 4, 0, FALSE, TRUE, nullptr);
        gone = brief.GetId();
    }
    const THUMBNAIL_DRAG_RECORD running{int32_t(IDC_PLACE_A), 0, 0, live};
    uint8_t exact[16];
    AfxPackThumbnailRecord(running, exact);
    // Hands the bytes straight to OnDrop without any mouse movement. `source` is declared before
    // `data` and is therefore destroyed after it, so the offer's source outlives the object using
    // it.
    const auto dropOf = [&](const std::vector<uint8_t> &bytes) {
        COleDataSource source;
        source.CacheData(AfxThumbnailDragFormat(), bytes.data(), bytes.size());
        COleDataObject data;
        data.Attach(source.Offer());
        return target.OnDrop(&data, DROPEFFECT_MOVE, CPoint{5, 5});
    };
    const std::vector<uint8_t> same(exact, exact + 16);
    EXPECT_FALSE(dropOf(same)) << "no drag of this program runs: another program's record";

    struct CASE {
        const char *name;
        std::vector<uint8_t> bytes;
        bool taken;
    };
    // The size must be exactly 16, one byte less or more being refused, and a single changed byte
    // is enough to make a record differ from the running drag's.
    std::vector<CASE> cases = {
        {"the running drag's record", same, true},
        {"15 bytes", std::vector<uint8_t>(exact, exact + 15), false},
        {"17 bytes", [&] { auto b = same; b.push_back(0); return b; }(), false},
        {"another record", [&] { auto b = same; b[4] = 1; return b; }(), false},
    };
    std::vector<bool> results;
    // Starts as true so that the test fails if the timer below never runs.
    bool staleTaken = true;
    // The drops are tried from a timer because AfxRunThumbnailDrag returns only when the drag is
    // over; Escape then ends it. Capturing by reference works since the locals are still alive
    // while that call waits.
    QTimer::singleShot(0, [&]() {
        for (const CASE &c : cases)
            results.push_back(dropOf(c.bytes) != FALSE);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(widgetOf(&strip), &escape);
    });
    AfxRunThumbnailDrag(running);
    // Stops here if the timer did not run, as the loop would otherwise index an empty vector.
    ASSERT_EQ(results.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(results[i], cases[i].taken) << cases[i].name;
    // A record naming a thumbnail that is gone.
    const THUMBNAIL_DRAG_RECORD stale{int32_t(IDC_PLACE_A), 0, 0, gone};
    uint8_t staleBytes[16];
    AfxPackThumbnailRecord(stale, staleBytes);
    QTimer::singleShot(0, [&]() {
        staleTaken = dropOf(std::vector<uint8_t>(staleBytes, staleBytes + 16)) != FALSE;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(widgetOf(&strip), &escape);
    });
    // This time the dropped bytes do match the running drag, so the refusal can only come from the
    // item id that no longer names a thumbnail.
    AfxRunThumbnailDrag(stale);
    EXPECT_FALSE(staleTaken);
    // Six drops were tried in this test: one without a drag, four during the first drag and one
    // during the second.
    EXPECT_EQ(dialog.count(WM_THUMBNAIL_DROP), 1u) << "only the running drag's record reached the parent";
}

TEST_F(ThumbnailStrips, HoverTellsTheSlot)
{
    makeStrip(strip, IDC_PLACE_A, 4, FALSE, FALSE, TRUE);
    move(&strip, {70, 20}, false);
    EXPECT_EQ(dialog.count(WM_THUMBNAIL_HOVER), 0u) << "an empty strip tells nothing";
    fill(strip, 6);
    move(&strip, {130, 20}, false);
    ASSERT_EQ(dialog.count(WM_THUMBNAIL_HOVER), 1u);
    // Six items in four slots leave item 2 first, so the mouse is over item 4, yet the message
    // says 2: at 60 pixels a slot, x = 130 falls in the third slot.
    EXPECT_EQ(dialog.of(WM_THUMBNAIL_HOVER)[0].wParam, 2u) << "counted from the first visible slot";
    EXPECT_EQ(dialog.of(WM_THUMBNAIL_HOVER)[0].lParam, -1);
}

TEST_F(ThumbnailStrips, AFrameImageFramesEachThumbnail)
{
    // A 40 x 40 frame: a red ring 4 pixels wide, clear inside.
    CBitmap frame, mask;
    // `red` supplies the frame's colour and `level` its coverage: white where the frame hides the
    // picture, black where it leaves it clear.
    std::vector<uint32_t> red(40 * 40, 0xFFFF0000u), level(40 * 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            level[size_t(y * 40 + x)] = (x < 4 || y < 4 || x >= 36 || y >= 36) ? 0xFFFFFFFFu : 0xFF000000u;
    ASSERT_TRUE(frame.CreateBitmap(40, 40, 1, 32, red.data()));
    ASSERT_TRUE(mask.CreateBitmap(40, 40, 1, 32, level.data()));
    makeStrip(strip, IDC_PLACE_A, 4, FALSE, FALSE);
    strip.SetFrameImages(&frame, &mask);
    ASSERT_NE(strip.GetFrameImage(), nullptr);
    // The top byte is the share of the picture that shows through. On the ring it is 0 with full
    // red; in the middle, row 20 and column 20, it is 0xFF with no colour added.
    EXPECT_EQ(strip.GetFrameImage()[0], 0x00FF0000u) << "premultiplied, the picture hidden";
    EXPECT_EQ(strip.GetFrameImage()[20 * 40 + 20], 0xFF000000u) << "clear: the picture shows";
    auto big = plainStore(60, 60, 0, 0, 255);
    ASSERT_TRUE(strip.AddPicture(big.get(), "framed", 0, -1, FALSE));
    CPixStoreBitmap *item = strip.GetItem(0);
    // Without a frame the 60 x 60 picture would have a 52 x 56 area; the 40 x 40 frame limits it
    // further.
    EXPECT_EQ(item->GetPictureRect().Width(), 40) << "cut to the frame";
    // Mismatched sizes leave no frame.
    CBitmap small;
    small.CreateBitmap(8, 8, 1, 32, nullptr);
    // The 8 x 8 mask does not match the 40 x 40 frame, and the call also drops the frame set
    // earlier instead of keeping it.
    strip.SetFrameImages(&frame, &small);
    EXPECT_EQ(strip.GetFrameImage(), nullptr);
    strip.SetFrameBitmaps(65000, 65001);
    EXPECT_EQ(strip.GetFrameImage(), nullptr);
}

} // namespace
} // namespace picture_test
