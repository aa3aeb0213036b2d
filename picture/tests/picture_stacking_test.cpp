// The stacking order of a picture's graphics: where a moved graphic lands
// in the graphic list and the lens list, what the selection moves do and
// which area they replay, and that a move never loses a graphic.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "foundation/listed_members.h"
#include "foundation/tests/container_test_support.h"
#include "picture/objects/box_union.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/render_layers/region_layer.h"
#include "picture/tests/lens_replay_support.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"

namespace {

class PictureStacking : public ContainerTestOf<REPLAY_TEST_SESSION> {
protected:
    static constexpr int32_t W = 40, H = 30;

    void SetUp() override
    {
        ContainerTestOf<REPLAY_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        restart();
    }
    void TearDown() override
    {
        dropPicture();
        ContainerTestOf<REPLAY_TEST_SESSION>::TearDown();
    }
    // A fresh white picture of its own file, current.
    void restart()
    {
        dropPicture();
        named.clear();
        TY_PATH path = pathOf(("stacking" + std::to_string(made++) + ".tsy").c_str());
        picture = makeWhitePicture(&path, W, H);
        ASSERT_FALSE(errorPending());
        session->currentPicture = picture.get();
    }
    void dropPicture()
    {
        resetErrorState();
        session->currentPicture = nullptr;
        if (picture != nullptr) {
            picture->flush();
            picture->forceClose();
        }
        picture.reset();
    }

    // Graphics named by letters: an upper-case letter is a lens, a
    // lower-case one an RTOP; each paints its own box.
    void build(const std::string &names, const std::vector<BBOX> &boxes = {})
    {
        for (size_t i = 0; i < names.size(); ++i) {
            const BBOX box = i < boxes.size() ? boxes[i] : BBOX(int32_t(i), int32_t(i), int32_t(i) + 3, int32_t(i) + 3);
            PAINT_TEST_OP op(box, uint8_t(10 * i));
            BRED_OP *copy = nullptr;
            GRAPHIC *graphic = nullptr;
            if (isupper(static_cast<unsigned char>(names[i]))) {
                REGION *region = new REGION(
                    new PIC_TEST_SHAPE(FLOAT_BBOX(float(box.top), float(box.left), float(box.right), float(box.bottom))),
                    REGION::newArgs());
                LENS *lens = nullptr;
                picture->PICTURE::addLens(region, &lens);
                graphic = lens;
            } else {
                RTOP *rtop = nullptr;
                picture->addRtop(&rtop);
                graphic = rtop;
            }
            ASSERT_NE(graphic, nullptr);
            graphic->recordOp(&op, nullptr, &copy);
            named[names[i]] = graphic;
        }
        ASSERT_FALSE(errorPending());
    }
    std::string graphicOrder()
    {
        GRAPHIC_LIST *list = nullptr;
        picture->_viewGraphicList(&list);
        return order(list);
    }
    std::string lensOrder()
    {
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(picture.get(), &layer);
        LENS_LIST *list = nullptr;
        layer->viewLensList(&list);
        return order(list);
    }
    std::string order(PERS_LINKED_LIST *list)
    {
        std::string text;
        PERS_OBJECT *member = nullptr;
        Boolean found = FALSE;
        for (list->viewFirst(&member, &found); found; list->viewNext(&member, &found))
            for (const auto &[name, graphic] : named)
                if (graphic == member)
                    text += name;
        return text;
    }
    SELECTION *selection()
    {
        SELECTION *found = nullptr;
        picture->viewSelection(&found);
        return found;
    }

    std::unique_ptr<PICTURE> picture;
    std::map<char, GRAPHIC *> named;
    int made = 0;
};

// A lens or an RTOP moved by a count: where it lands among the graphics
// and the lenses.  Lenses A, C, E, F; RTOPs b, d.
TEST_F(PictureStacking, MoveGraphicByCount)
{
    struct CASE {
        char moved;
        bool upward;
        int32_t count;
        const char *graphics;
        const char *lenses;
    } const cases[] = {
        {'E', false, 1, "AbCEdF", "ACEF"},  // past an RTOP only: the lens order stays
        {'E', false, 2, "AbECdF", "AECF"},  // past C
        {'E', false, 3, "AEbCdF", "AECF"},
        {'E', false, 4, "EAbCdF", "EACF"},
        {'E', false, 9, "EAbCdF", "EACF"},  // more than its place: first
        {'E', false, 0, "EAbCdF", "EACF"},  // 0: all the way
        {'E', false, -1, "EAbCdF", "EACF"},
        {'A', false, 0, "AbCdEF", "ACEF"},  // already first
        {'A', true, 1, "bACdEF", "ACEF"},
        {'A', true, 2, "bCAdEF", "CAEF"},
        {'A', true, 0, "bCdEFA", "CEFA"},
        {'F', true, 0, "AbCdEF", "ACEF"},   // already last
        {'b', true, 2, "ACdbEF", "ACEF"},   // an RTOP never enters the lens list
        {'d', false, 0, "dAbCEF", "ACEF"},
    };
    for (const CASE &k : cases) {
        SCOPED_TRACE(std::string(1, k.moved) + (k.upward ? " up " : " down ") + std::to_string(k.count));
        restart();
        build("AbCdEF");
        if (k.upward)
            picture->moveGraphicUpward(named[k.moved], k.count);
        else
            picture->moveGraphicDownward(named[k.moved], k.count);
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(graphicOrder(), k.graphics);
        EXPECT_EQ(lensOrder(), k.lenses);
    }
}

// Inserting next to a graphic: the new one joins the same op layer, and
// only a lens enters the lens list, in the graphics' order.
TEST_F(PictureStacking, InsertAndAppendKeepTheLensOrder)
{
    build("AbC");
    RTOP *rtop = new RTOP(RTOP::newArgs());
    named['y'] = rtop;
    picture->insertGraphicBefore(rtop, named['C']);
    REGION *region = new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(1, 1, 5, 5)), REGION::newArgs());
    LENS *lens = new LENS(region, LENS::newArgs());
    named['X'] = lens;
    picture->insertGraphicAfter(lens, named['b']);  // after an RTOP: after the lens before it
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(graphicOrder(), "AbXyC");
    EXPECT_EQ(lensOrder(), "AXC");
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture.get(), &layer);
    EXPECT_EQ(lens->viewRef1(), layer);

    REGION *region2 = new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(1, 1, 5, 5)), REGION::newArgs());
    LENS *first = new LENS(region2, LENS::newArgs());
    named['P'] = first;
    picture->prependGraphic(first);
    RTOP *last = new RTOP(RTOP::newArgs());
    named['z'] = last;
    picture->appendGraphic(last);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(graphicOrder(), "PAbXyCz");
    EXPECT_EQ(lensOrder(), "PAXC");
    int32_t count = 0;
    picture->viewLensCount(&count);
    EXPECT_EQ(count, 4);
    picture->viewBaseGraphicCount(&count);
    EXPECT_EQ(count, 7);
}

// The selected lenses go to the very top whatever the count; the count
// only bounds the area replayed from: the part of each moved lens that the
// count graphics after it covered.
TEST_F(PictureStacking, MoveSelectionUpwardByCount)
{
    struct CASE {
        int32_t count;
        BBOX replayed;
    } const cases[] = {
        {1, BBOX(2, 2, 4, 4)},     // only B over A
        {2, BBOX(2, 2, 8, 8)},     // B and C over A
        {0, BBOX(2, 2, 12, 12)},   // all of them
    };
    const std::vector<BBOX> boxes = {BBOX(0, 0, 12, 12), BBOX(2, 2, 4, 4), BBOX(6, 6, 8, 8), BBOX(10, 10, 12, 12)};
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.count);
        restart();
        build("ABCD", boxes);
        selection()->addLens(static_cast<LENS *>(named['A']), FALSE);
        selection()->addLens(static_cast<LENS *>(named['C']), FALSE);
        ASSERT_EQ(selection()->viewMode(), 4);
        picture->moveSelectionUpward(k.count);
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(graphicOrder(), "BDAC");
        EXPECT_EQ(lensOrder(), "BDAC");
        // The replay spreads from the overlap through what lies over it.
        BBOX roi;
        picture->viewReplayRoiBBox(&roi);
        EXPECT_TRUE(boxLiesInside(k.replayed, roi));
    }
}

// Lenses already on top, a single lens selected, or no lens at all: the
// selection moves change nothing and replay nothing.
TEST_F(PictureStacking, SelectionMovesThatChangeNothing)
{
    build("AbCD");
    selection()->addLens(static_cast<LENS *>(named['C']), FALSE);
    picture->moveSelectionUpward(0);  // one lens: not a selection these moves take
    picture->moveSelectionDownward(0);
    EXPECT_EQ(graphicOrder(), "AbCD");
    selection()->addLens(static_cast<LENS *>(named['D']), FALSE);
    picture->moveSelectionUpward(0);  // C and D are the top lenses already
    EXPECT_EQ(graphicOrder(), "AbCD");
    selection()->removeAll(FALSE);
    selection()->addLens(static_cast<LENS *>(named['A']), FALSE);
    selection()->addLens(static_cast<LENS *>(named['C']), FALSE);
    ASSERT_FALSE(errorPending());
    picture->moveSelectionDownward(0);
    EXPECT_EQ(graphicOrder(), "ACbD");
    EXPECT_EQ(lensOrder(), "ACD");
    BBOX roi;
    picture->viewReplayRoiBBox(&roi);
    EXPECT_FALSE(roi.isEmpty());
    picture->moveSelectionDownward(0);  // already at the bottom
    EXPECT_EQ(graphicOrder(), "ACbD");
    EXPECT_FALSE(errorPending());
}

// The part of a graphic's box that later graphics cover.
TEST_F(PictureStacking, OverlapBoxOfLaterGraphics)
{
    build("ABCD", {BBOX(0, 0, 9, 9), BBOX(20, 20, 25, 25), BBOX(5, 5, 15, 15), BBOX(5, 0, 3, 12)});
    struct CASE {
        int32_t count;
        BBOX overlap;
    } const cases[] = {{1, BBOX()}, {2, BBOX(5, 5, 9, 9)}, {0, BBOX(5, 0, 9, 9)}};
    for (const CASE &k : cases) {
        BBOX box;
        picture->viewOverlapBBox(named['A'], FALSE, k.count, box);
        EXPECT_EQ(box, k.overlap) << k.count;
    }
    GRAPHIC *after = nullptr;
    picture->viewGraphicAfter(named['B'], &after);
    EXPECT_EQ(after, named['C']);
    picture->viewGraphicAfter(named['D'], &after);
    EXPECT_EQ(after, nullptr);
}

// An overlay picture: a picture whose only layer is empty gets a second
// layer, current; a second call, more layers or a graphic are refused.
TEST_F(PictureStacking, OverlayOnlyOnceAndOnlyOverAnEmptyBase)
{
    picture->setOverlay(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(picture->isOverlay());
    EXPECT_EQ(picture->viewOpLayerCount(), 2);
    EXPECT_EQ(picture->viewCurrLayerIndex(), 1);
    picture->setOverlay(TRUE);
    EXPECT_EQ(errorCode[errorLevel], PICTURE::ERR_NOT_OVERLAY);
    EXPECT_STREQ(errorMessage[errorLevel], "Can not set to overlay");
    resetErrorState();
    EXPECT_EQ(picture->viewOpLayerCount(), 2);

    restart();
    build("A");
    picture->setOverlay(TRUE);
    EXPECT_EQ(errorCode[errorLevel], PICTURE::ERR_NOT_OVERLAY);
    resetErrorState();
    EXPECT_FALSE(picture->isOverlay());
    EXPECT_EQ(picture->viewOpLayerCount(), 1);
}

// Flatten in frozen mode bakes the frozen graphics at the start of the
// current layer and unfreezes it; when the first graphic is not frozen it
// bakes nothing and still unfreezes.
TEST_F(PictureStacking, FrozenFlatten)
{
    struct CASE {
        bool thawFirst;
        const char *graphics;
        const char *lenses;
    } const cases[] = {{false, "dE", "E"}, {true, "AbCdE", "ACE"}};
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.graphics);
        restart();
        build("AbCdE");
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(picture.get(), &layer);
        layer->setFreezeMarker(named['C'], FALSE);
        if (k.thawFirst)
            named['A']->setFrozen(FALSE);
        ASSERT_TRUE(picture->isBaseLayerFrozen());
        picture->flatten();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        EXPECT_EQ(graphicOrder(), k.graphics);
        EXPECT_EQ(lensOrder(), k.lenses);
        EXPECT_FALSE(picture->isBaseLayerFrozen());
    }
}

// Outside frozen mode every graphic of every layer goes.
TEST_F(PictureStacking, FlattenEveryLayer)
{
    build("AbC");
    OP_LAYER *added = nullptr;
    picture->addOpLayer(&added, 1, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    build("De");
    picture->flatten();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_EQ(graphicOrder(), "");
    EXPECT_EQ(lensOrder(), "");
    OP_LAYER *base = nullptr;
    picture->viewOpLayerAt(0, &base);
    GRAPHIC_LIST *graphics = nullptr;
    base->viewGraphicList(&graphics);
    EXPECT_EQ(graphics->viewCount(), 0);
}

// A layer added on top becomes current; removing it makes the one below
// current again; the bottom layer is emptied and stays.  A layer of no
// list is refused.
TEST_F(PictureStacking, AddAndRemoveLayers)
{
    build("Ab");
    OP_LAYER *base = nullptr;
    viewCurrOpLayer(picture.get(), &base);
    OP_LAYER *added = nullptr;
    picture->addOpLayer(&added, 1, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(picture->viewOpLayerCount(), 2);
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(picture.get(), &current);
    EXPECT_EQ(current, added);
    build("C");
    // A lens of the layer shown in the region layer: its region goes first.
    picture->viewRegionLayer()->addRegion(named['C']->viewRegion(), FALSE);
    ASSERT_GE(picture->viewRegionLayer()->viewRegionCount(), 1);
    picture->removeOpLayer(added);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(picture->viewRegionLayer()->viewRegionCount(), 0);
    EXPECT_EQ(picture->viewOpLayerCount(), 1);
    viewCurrOpLayer(picture.get(), &current);
    EXPECT_EQ(current, base);
    EXPECT_EQ(graphicOrder(), "Ab");

    picture->removeOpLayer(base);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(picture->viewOpLayerCount(), 1);
    viewCurrOpLayer(picture.get(), &current);
    EXPECT_EQ(current, base);
    EXPECT_EQ(graphicOrder(), "");

    OP_LAYER stray(OTYPE_RGBA, BBOX(0, 0, 9, 9), OP_LAYER::newArgs());
    picture->switchToOpLayer(&stray, TRUE);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    picture->removeOpLayer(&stray);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
}

// Image i of n between two versions is made at i / (n + 1).
TEST(IntermediateImages, FractionsOfTheSteps)
{
    EXPECT_EQ(PICTURE::intermediateFraction(0, 3), 0.0f);
    EXPECT_EQ(PICTURE::intermediateFraction(1, 3), 0.25f);
    EXPECT_EQ(PICTURE::intermediateFraction(2, 3), 0.5f);
    EXPECT_EQ(PICTURE::intermediateFraction(3, 3), 0.75f);
    EXPECT_EQ(PICTURE::intermediateFraction(0, 0), 0.0f);
    EXPECT_EQ(PICTURE::intermediateFraction(4, 3), 0.0f);
}

// The replays each named graphic's operation has made so far.
std::map<char, int32_t> replayCounts(std::map<char, GRAPHIC *> &named)
{
    std::map<char, int32_t> counts;
    for (auto &[name, graphic] : named)
        for (BRED_OP *op : listedMembers<BRED_OP>(graphic->viewOpList()))
            if (auto *paint = dynamic_cast<PAINT_TEST_OP *>(op))
                counts[name] += *paint->replays;
    return counts;
}

std::string frozenNames(std::map<char, GRAPHIC *> &named)
{
    std::string text;
    for (auto &[name, graphic] : named)
        if (graphic->isFrozen())
            text += name;
    return text;
}

// Freezing up to a graphic marks the graphics up to it and replays only
// those after the old freeze point; a frozen graphic thaws the layer first;
// null unfreezes.
TEST_F(PictureStacking, FreezeUpToReplaysOnlyWhatIsNewlyFrozen)
{
    build("AbCdE");
    // Names in the map's order: the lenses (upper case) first.  A lens
    // replayed before comes from its cache, so only the RTOPs' replays
    // tell what a later step replayed.
    struct STEP {
        char upTo;  // 0: unfreeze
        const char *frozen;
        const char *replayed;  // the graphics replayed by this step
    } const steps[] = {
        {'b', "Ab", "Ab"},
        {'d', "ACbd", "Cd"},  // after the old point only
        {'C', "ACb", "b"},    // already frozen: thawed, then from the start
        {0, "", ""},
    };
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture.get(), &layer);
    for (const STEP &step : steps) {
        SCOPED_TRACE(step.upTo);
        const std::map<char, int32_t> before = replayCounts(named);
        picture->freezeUpTo(step.upTo != 0 ? named[step.upTo] : nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        EXPECT_EQ(frozenNames(named), step.frozen);
        std::string replayed;
        for (auto &[name, count] : replayCounts(named))
            if (count != before.at(name))
                replayed += name;
        EXPECT_EQ(replayed, step.replayed);
        GRAPHIC *marker = nullptr;
        layer->viewFreezeMarker(&marker);
        EXPECT_EQ(marker, step.upTo != 0 ? named[step.upTo] : nullptr);
        EXPECT_EQ(picture->isBaseLayerFrozen(), step.upTo != 0 ? TRUE : FALSE);
    }
}

// A graphic taken out of the picture leaves both lists (only the graphic
// list for removeFromGraphicList) and the layer needs a replay.
TEST_F(PictureStacking, RemovingGraphicsFromTheLists)
{
    build("AbC");
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture.get(), &layer);
    layer->markReplayDone();
    picture->removeGraphic(named['A'], nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(graphicOrder(), "bC");
    EXPECT_EQ(lensOrder(), "C");
    EXPECT_FALSE(layer->isUpToDate());
    layer->markReplayDone();
    picture->removeFromGraphicList(named['C'], layer);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(graphicOrder(), "b");
    EXPECT_EQ(lensOrder(), "C");
    EXPECT_FALSE(layer->isUpToDate());
    picture->removeGraphic(nullptr, nullptr);
    EXPECT_FALSE(errorPending());
}

// After an operation of the bottom layer is skipped or shown again the
// composite shows the current store again over the layers' box, and the
// layers from that one on are out of date; a layer of no list leaves -1.
TEST_F(PictureStacking, ResetEditStoreForLayer)
{
    build("Ab");
    OP_LAYER *base = nullptr;
    viewCurrOpLayer(picture.get(), &base);
    picture->resetEditStoreForLayer(base);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_EQ(picture->viewValidBelowCount(), 0);
    OP_LAYER stray(OTYPE_RGBA, BBOX(0, 0, 9, 9), OP_LAYER::newArgs());
    picture->resetEditStoreForLayer(&stray);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(picture->viewValidBelowCount(), -1);
}

} // namespace
