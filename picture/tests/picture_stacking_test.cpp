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
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/spot_color_layer.h"
#include "picture/picture/graphic_select_host.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/render_layers/region_layer.h"
#include "picture/tests/copying_canvas.h"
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
    // lower-case one an RTOP; each paints its own box (like an effect:
    // replayed every time, no cache, and redrawn at once, when asked).
    void build(const std::string &names, const std::vector<BBOX> &boxes = {}, bool like_effects = false)
    {
        for (size_t i = 0; i < names.size(); ++i) {
            const BBOX box = i < boxes.size() ? boxes[i] : BBOX(int32_t(i), int32_t(i), int32_t(i) + 3, int32_t(i) + 3);
            PAINT_TEST_OP op(box, uint8_t(10 * i));
            op.cacheable = like_effects ? FALSE : TRUE;
            op.showsAtOnce = like_effects ? TRUE : FALSE;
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

// Stands for the selection tool: adds a lens or an RTOP to the picture's
// selection, or takes it out, and notes what it was given.
class SELECTING_HOST : public GRAPHIC_SELECT_HOST {
public:
    SELECTING_HOST() { install(this); }
    ~SELECTING_HOST() override { install(nullptr); }
    void selectThroughTool(PICTURE *picture, INT_OBJECT *graphic, Boolean add) override
    {
        given.push_back(graphic);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        auto *lens = dynamic_cast<LENS *>(graphic);
        if (lens != nullptr && add)
            selection->addLens(lens, FALSE);
        else if (lens != nullptr)
            selection->removeLens(lens, FALSE);
        else if (auto *rtop = dynamic_cast<RTOP *>(graphic))
            selection->addRtop(rtop, FALSE);
    }
    std::vector<INT_OBJECT *> given;
};

// Drag and drop in the layer tree: the selected graphics go, in their
// former order, next to the target; the lens list follows the graphic
// list.  Lenses A, C, E, F; RTOPs b, d.
TEST_F(PictureStacking, MoveSelectionToTheTarget)
{
    SELECTING_HOST host;
    struct CASE {
        const char *selected;
        char target;
        char dragged;
        bool before;
        const char *graphics;
        const char *lenses;
    } const cases[] = {
        {"AC", 'E', 'A', false, "bdEACF", "EACF"},
        {"AC", 'E', 'C', true, "bdACEF", "ACEF"},
        {"E", 'A', 'E', true, "EAbCdF", "EACF"},
        {"F", 'b', 'F', false, "AbFCdE", "AFCE"},   // next to an RTOP
        {"F", 'b', 'F', true, "AFbCdE", "AFCE"},
        {"CE", 'A', 'E', true, "CEAbdF", "CEAF"},
        {"AE", 'C', 'A', false, "bCAEdF", "CAEF"},  // the target among them stays
        {"d", 'A', 'd', true, "dAbCEF", "ACEF"},    // an RTOP
        {"A", 'F', 'C', false, "AbdEFC", "AEFC"},   // the dragged lens alone
    };
    for (const CASE &k : cases) {
        SCOPED_TRACE(std::string(k.selected) + " to " + k.target);
        restart();
        build("AbCdEF");
        for (const char *name = k.selected; *name != '\0'; ++name) {
            if (isupper(static_cast<unsigned char>(*name)))
                selection()->addLens(static_cast<LENS *>(named[*name]), FALSE);
            else
                selection()->addRtop(static_cast<RTOP *>(named[*name]), FALSE);
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        picture->moveSelectionTo(named[k.target], named[k.dragged], k.before ? TRUE : FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        EXPECT_EQ(graphicOrder(), k.graphics);
        EXPECT_EQ(lensOrder(), k.lenses);
        BBOX roi;
        picture->viewReplayRoiBBox(&roi);
        // Over the selection's box: these RTOPs record no shape, so theirs
        // is empty and nothing is replayed.
        EXPECT_EQ(roi.isEmpty(), islower(static_cast<unsigned char>(k.selected[0])) != 0);
    }
    // The dragged lens was not selected: it alone was selected and moved.
    Boolean selected = FALSE;
    selection()->isSelected(named['A'], &selected);
    EXPECT_FALSE(selected);
    selection()->isSelected(named['C'], &selected);
    EXPECT_TRUE(selected);
    EXPECT_EQ(host.given, std::vector<INT_OBJECT *>{named['C']});
}

// Dropped on the layer itself the selection goes to its top; dropped on a
// graphic of another layer it goes into that layer, which becomes
// current, and stays selected there.
TEST_F(PictureStacking, MoveSelectionToALayer)
{
    build("AbC");
    OP_LAYER *base = nullptr;
    viewCurrOpLayer(picture.get(), &base);
    selection()->addLens(static_cast<LENS *>(named['A']), FALSE);
    picture->moveSelectionTo(base, named['A'], FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(graphicOrder(), "bCA");
    EXPECT_EQ(lensOrder(), "CA");

    OP_LAYER *added = nullptr;
    picture->addOpLayer(&added, 1, nullptr, nullptr);
    build("G");
    picture->switchToOpLayer(base, TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    selection()->removeAll(FALSE);
    selection()->addLens(static_cast<LENS *>(named['C']), FALSE);
    picture->moveSelectionTo(named['G'], named['C'], TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(picture.get(), &current);
    EXPECT_EQ(current, added);
    EXPECT_EQ(graphicOrder(), "CG");
    EXPECT_EQ(lensOrder(), "CG");
    EXPECT_EQ(named['C']->viewRef1(), added);
    Boolean selected = FALSE;
    selection()->isSelected(named['C'], &selected);
    EXPECT_TRUE(selected);
    GRAPHIC_LIST *base_graphics = nullptr;
    base->viewGraphicList(&base_graphics);
    EXPECT_EQ(order(base_graphics), "bA");
}

// Operations go into the picture's selected-operation list; a graphic goes
// through the selection tool, a lens of a group as its group; without the
// tool a graphic cannot be selected.
TEST_F(PictureStacking, SelectGraphic)
{
    build("AB");
    PAINT_TEST_OP op(BBOX(0, 0, 3, 3), 7);
    picture->selectGraphic(&op, TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(picture->viewSelectedOpCount(), 1);
    EXPECT_EQ(picture->viewSelectedOp(0), &op);
    picture->selectGraphic(&op, FALSE);
    EXPECT_EQ(picture->viewSelectedOpCount(), 0);

    picture->selectGraphic(named['A'], TRUE);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();

    SELECTING_HOST host;
    GROUP group(GROUP::newArgs());
    named['B']->setGroup(&group);
    picture->selectGraphic(named['A'], TRUE);
    picture->selectGraphic(named['B'], FALSE);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(host.given, (std::vector<INT_OBJECT *>{named['A'], &group}));
    named['B']->setGroup(nullptr);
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
    picture->addOpLayer(&added, 1, nullptr, nullptr);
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
    picture->addOpLayer(&added, 1, nullptr, nullptr);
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

// With a spot colour the added layer is a spot-colour layer holding its own
// copy of the colour; a layer of a type no spot colour can have is refused
// and leaves the list and the current layer as they were.
TEST_F(PictureStacking, SpotColorLayers)
{
    build("Ab");
    OP_LAYER *base = nullptr;
    viewCurrOpLayer(picture.get(), &base);
    SPOT_COLOR spot(SPOT_COLOR::newArgs());
    spot.setName("PANTONE 485");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const struct {
        Otype type;
        int32_t code;
    } cases[] = {{OTYPE_RGBA, 0}, {OTYPE_CMYKA, 0}, {OTYPE_GRAYA, 0}, {OTYPE_RED, ERR_COLOR_NOT_SUPPORTED},
                 {OTYPE_HSBA, ERR_COLOR_NOT_SUPPORTED}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        const int32_t count = picture->viewOpLayerCount();
        OP_LAYER *added = nullptr;
        picture->addOpLayer(&added, c.type, &spot, nullptr);
        OP_LAYER *current = nullptr;
        if (c.code != 0) {
            EXPECT_EQ(errorCode[errorLevel], c.code);
            resetErrorState();
            EXPECT_EQ(added, nullptr);
            EXPECT_EQ(picture->viewOpLayerCount(), count);
            viewCurrOpLayer(picture.get(), &current);
            EXPECT_EQ(current, base);
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *layer = dynamic_cast<SPOT_COLOR_LAYER *>(added);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(layer->isSpotColorLayer());
        ASSERT_NE(layer->viewSpotColor(), nullptr);
        EXPECT_NE(layer->viewSpotColor(), &spot);
        char name[SPOT_COLOR_NAME_SIZE];
        layer->viewSpotColor()->viewName(name);
        EXPECT_STREQ(name, "PANTONE 485");
        EXPECT_NE(layer->viewDisplayColor(), nullptr);
        viewCurrOpLayer(picture.get(), &current);
        EXPECT_EQ(current, added);
        picture->removeOpLayer(added);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(picture->viewOpLayerCount(), count);
    }
    // Without one it is a plain op layer.
    OP_LAYER *plain = nullptr;
    picture->addOpLayer(&plain, OTYPE_RGBA, nullptr, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(plain->isSpotColorLayer());
    picture->removeOpLayer(plain);
    EXPECT_FALSE(errorPending());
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

// Freezing keeps what a canvas shows.  The frozen graphics are replayed
// into the current store, and an effect among them redraws its box while
// that store is the one the display reads: the graphics after the freeze
// point must show over them again once the freeze is done.  Thawing and
// freezing at the last graphic keep it too.
TEST_F(PictureStacking, FreezingKeepsWhatTheCanvasShows)
{
    // Each paints its box in its own grey, a later one over an earlier
    // one where they overlap.
    const std::vector<BBOX> boxes = {BBOX(2, 2, 14, 14), BBOX(8, 8, 22, 22), BBOX(12, 12, 26, 26)};
    build("ACb", boxes, true);
    std::vector<PAINTED_BOX> painted;
    for (size_t i = 0; i < boxes.size(); ++i)
        painted.push_back({boxes[i], uint8_t(10 * i)});
    const std::vector<uint8_t> expected = paintedReds(W, H, painted);
    COPYING_CANVAS canvas(picture.get(), W);
    picture->addCanvasLayer(&canvas);
    auto shown = [&]() {
        std::vector<uint8_t> reds;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                reds.push_back(canvas.surface[size_t(y) * size_t(W) + size_t(x)][1]);
        return reds;
    };
    // The pixels shown otherwise than painted, the first few of them.
    auto differences = [&](const std::vector<uint8_t> &reds) {
        std::string text;
        int32_t count = 0;
        for (size_t i = 0; i < reds.size(); ++i)
            if (reds[i] != expected[i] && ++count <= 3)
                text += "(" + std::to_string(i % size_t(W)) + "," + std::to_string(i / size_t(W)) + ") shows " +
                        std::to_string(reds[i]) + " for " + std::to_string(expected[i]) + "; ";
        return count > 0 ? text + std::to_string(count) + " pixels" : text;
    };
    const BBOX whole(0, 0, W - 1, H - 1);
    picture->noteDamage(whole, whole);
    // As after every operation the editor performs.
    picture->softCommit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(differences(shown()), "");
    for (char upTo : {'A', 'C', 'A', '\0', 'C', 'b', '\0'}) {
        SCOPED_TRACE(upTo != 0 ? std::string(1, upTo) : std::string("thawed"));
        picture->freezeUpTo(upTo != 0 ? named[upTo] : nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        EXPECT_EQ(differences(shown()), "");
    }
    picture->removeCanvasLayer(&canvas);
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

// A frozen graphic that leaves its layer takes the freeze with it: the
// frozen level holds its effect, so the layer is unfrozen and its freeze
// point never names the graphic gone.  One after the freeze point leaves
// the freeze as it is.
TEST_F(PictureStacking, RemovingAFrozenGraphicUnfreezesItsLayer)
{
    struct CASE {
        char removed;
        const char *frozen;  // the graphics still frozen
        char marker;         // the freeze point after, 0: none
    } const cases[] = {
        {'b', "", 0},   // the freeze point itself
        {'A', "", 0},   // one before it
        {'C', "Ab", 'b'},  // one after it
    };
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.removed);
        restart();
        build("AbCd");
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(picture.get(), &layer);
        picture->freezeUpTo(named['b']);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        picture->removeGraphic(named[k.removed], nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        named.erase(k.removed);
        EXPECT_EQ(frozenNames(named), k.frozen);
        GRAPHIC *marker = nullptr;
        layer->viewFreezeMarker(&marker);
        EXPECT_EQ(marker, k.marker != 0 ? named[k.marker] : nullptr);
        EXPECT_EQ(picture->isBaseLayerFrozen(), k.marker != 0 ? TRUE : FALSE);
    }
}

// In a frozen layer the graphics up to the freeze point live only in the
// frozen level: a live graphic moved down stops at the first live place,
// just after the freeze point, and the frozen graphics keep their order,
// their flag and the freeze point.  Lenses A, C, E, F; RTOPs b, d; frozen
// up to b.
TEST_F(PictureStacking, MovingDownStopsAtTheFreezePoint)
{
    struct CASE {
        const char *selected;  // one: moveGraphicDownward; more: moveSelectionDownward
        int32_t count;
        const char *graphics;
        const char *lenses;
    } const cases[] = {
        {"E", -1, "AbECdF", "AECF"},  // all the way: to the first live place
        {"E", 0, "AbECdF", "AECF"},
        {"E", 9, "AbECdF", "AECF"},  // more than the live places
        {"E", 1, "AbCEdF", "ACEF"},
        {"E", 2, "AbECdF", "AECF"},
        {"d", -1, "AbdCEF", "ACEF"},
        {"C", -1, "AbCdEF", "ACEF"},  // already at the first live place
        {"C", 1, "AbCdEF", "ACEF"},
        {"EF", 0, "AbEFCd", "AEFC"},
        {"CE", 0, "AbCEdF", "ACEF"},
        {"CF", 0, "AbCFdE", "ACFE"},
    };
    for (const CASE &k : cases) {
        SCOPED_TRACE(std::string(k.selected) + " by " + std::to_string(k.count));
        restart();
        build("AbCdEF");
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(picture.get(), &layer);
        picture->freezeUpTo(named['b']);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        const std::string moved = k.selected;
        if (moved.size() == 1) {
            picture->moveGraphicDownward(named[moved[0]], k.count);
        } else {
            for (char name : moved)
                selection()->addLens(static_cast<LENS *>(named[name]), FALSE);
            picture->moveSelectionDownward(k.count);
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        EXPECT_EQ(graphicOrder(), k.graphics);
        EXPECT_EQ(lensOrder(), k.lenses);
        EXPECT_EQ(frozenNames(named), "Ab");
        GRAPHIC *marker = nullptr;
        layer->viewFreezeMarker(&marker);
        EXPECT_EQ(marker, named['b']);
    }
}

// A live lens sent to the bottom of a frozen layer and replayed from there,
// as the stacking operation does: the canvas shows it over the frozen
// lens and under the live one it passed.
TEST_F(PictureStacking, ALensSentDownShowsOverTheFrozenOnes)
{
    const std::vector<BBOX> boxes = {BBOX(2, 2, 14, 14), BBOX(16, 16, 26, 26), BBOX(10, 10, 20, 20)};
    build("ACE", boxes, true);
    COPYING_CANVAS canvas(picture.get(), W);
    picture->addCanvasLayer(&canvas);
    const BBOX whole(0, 0, W - 1, H - 1);
    picture->noteDamage(whole, whole);
    picture->softCommit();
    picture->freezeUpTo(named['A']);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    picture->moveGraphicDownward(named['E'], -1);
    BBOX box, roi, clip;
    picture->viewStackDamage(named['E'], -1, box);
    picture->replayFromEdit(named['E'], nullptr, box, &roi, &clip, FALSE);
    picture->noteDamage(roi, clip);
    picture->softCommit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    // A, then E, then C: each paints its box in its own grey.
    const std::vector<uint8_t> expected =
        paintedReds(W, H, {{boxes[0], 0}, {boxes[2], 20}, {boxes[1], 10}});
    int32_t wrong = 0;
    std::string first;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const uint8_t red = canvas.surface[size_t(y) * size_t(W) + size_t(x)][1];
            const uint8_t want = expected[size_t(y) * size_t(W) + size_t(x)];
            if (red != want && wrong++ == 0)
                first = "(" + std::to_string(x) + "," + std::to_string(y) + ") shows " + std::to_string(red) +
                        " for " + std::to_string(want);
        }
    EXPECT_EQ(wrong, 0) << first;
    EXPECT_EQ(frozenNames(named), "A");
    picture->removeCanvasLayer(&canvas);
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
