/*
 * Checks how a render layer passes changes on to the canvas layers registered with it. Recording
 * clients write each call into one shared log, so the tests can compare the order across clients
 * as well as the calls themselves. A client can also report an error or run a hook in the middle
 * of a call, which is how failing walks and lists that change during a walk are set up. Clients
 * are held by plain pointer, so a test must either remove them before they are destroyed or let
 * them outlive the layer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/tests/library_test.h"
#include "picture/render_layers/rend_layer.h"

namespace {

// A render layer without a file, as the display tests use.
class TestRendLayer : public REND_LAYER {
public:
    TestRendLayer() = default;
    std::vector<REND_LAYER_CLIENT *> added;
    // Keeps the order in which the layer announces new canvas layers, so a test can compare it
    // with the order of the calls to addCanvasLayer.
    void noteCanvasLayerAdded(REND_LAYER_CLIENT *layer) override { added.push_back(layer); }
};

// Records what its render layer asks, into a log shared by all clients.
class LayerRecordingClient : public REND_LAYER_CLIENT {
public:
    LayerRecordingClient(std::string n, std::vector<std::string> &l) : name(std::move(n)), log(l) {}
    void updateDisplay(const BBOX &box, Boolean is_emptying) override
    {
        // The left edge marks which update was passed on, so a test gives each box a different
        // one.
        log.push_back(name + " box " + std::to_string(box.left) + (is_emptying ? " empty" : ""));
        act();
    }
    void updateFromTile(TILE *, PIX_VEC_LIST *) override { log.push_back(name + " tile"), act(); }
    void noteSizeChanged() override { log.push_back(name + " size"), act(); }
    void updateColorArray(const unsigned char *array) override
    {
        log.push_back(name + (array ? " colours" : " no colours")), act();
    }
    void setDeferredRedraw(Boolean deferred) override { log.push_back(name + (deferred ? " defer" : " flush")), act(); }
    // This call only logs: neither the failure nor the hook runs while the render layer is going
    // away.
    void noteRendLayerGone(REND_LAYER *) override { log.push_back(name + " gone"); }
    void updatePixels(TILE *, const LONG_POINT &, PixelRoutine, BlockRoutine, int32_t, const uint8_t *) override {}
    void clearToEmpty() override {}

    void act()
    {
        // The error is reported after the call has been logged, so a failing client still shows up
        // in the log as asked.
        if (fail)
            reportError(-77, "client failed", "test");
        if (on_call) {
            // The hook is moved out and cleared before it runs. A hook that starts another walk
            // reaches this client again, and without the clearing it would call itself without
            // end.
            auto call = on_call;
            on_call = nullptr;
            call();
        }
    }
    std::string name;
    std::vector<std::string> &log;
    bool fail = false;
    std::function<void()> on_call;
};

class RendLayerTest : public LibraryTest {};

TEST_F(RendLayerTest, EveryChangeReachesEveryCanvasLayerInOrder)
{
    std::vector<std::string> log;
    TestRendLayer layer;
    layer.updateDisplay(BBOX(0, 0, 9, 9), FALSE); // no canvas layers: nothing
    EXPECT_EQ(errorCode[errorLevel], 0);
    LayerRecordingClient a("a", log), b("b", log);
    layer.addCanvasLayer(&a);
    layer.addCanvasLayer(&b);
    EXPECT_EQ(layer.added, (std::vector<REND_LAYER_CLIENT *>{&a, &b}));
    const unsigned char colours[4] = {};
    layer.updateDisplay(BBOX(0, 3, 9, 9), FALSE);
    layer.updateDisplay(BBOX(0, 4, 9, 9), TRUE);
    // With neither a tile nor a list the call is still passed on to each client, here logged as a
    // tile.
    layer.updateDisplay(nullptr, nullptr);
    layer.noteSizeChanged();
    layer.updateDisplayColorArray(colours);
    layer.updateDisplayColorArray(nullptr);
    layer.setDeferredRedraw(TRUE);
    const std::vector<std::string> expected = {
        "a box 3",    "b box 3",     "a box 4 empty", "b box 4 empty", "a tile",  "b tile",  "a size",
        "b size",     "a colours",   "b colours",     "a no colours",  "b no colours", "a defer", "b defer",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(errorCode[errorLevel], 0);
    // The clients are declared after the layer and so are destroyed before it. They must be taken
    // out first, or the layer would be left with pointers to destroyed objects.
    layer.removeCanvasLayer(&a);
    layer.removeCanvasLayer(&b);
}

TEST_F(RendLayerTest, WalkStopsAtTheFirstFailure)
{
    std::vector<std::string> log;
    TestRendLayer layer;
    LayerRecordingClient a("a", log), b("b", log), c("c", log);
    for (auto *client : {&a, &b, &c})
        layer.addCanvasLayer(client);
    // The middle client fails, so the log must show that a was asked before it and that c was not
    // asked at all.
    b.fail = true;
    layer.noteSizeChanged();
    EXPECT_EQ(takeError(), -77);
    EXPECT_EQ(log, (std::vector<std::string>{"a size", "b size"}));
    for (auto *client : {&a, &b, &c})
        layer.removeCanvasLayer(client);
}

TEST_F(RendLayerTest, LayersChangingDuringAWalkAreHandledSafely)
{
    std::vector<std::string> log;
    TestRendLayer layer;
    LayerRecordingClient a("a", log), b("b", log), c("c", log), d("d", log);
    for (auto *client : {&a, &b, &c})
        layer.addCanvasLayer(client);
    // a removes b and adds d, then starts a nested walk of its own.
    a.on_call = [&] {
        layer.removeCanvasLayer(&b);
        layer.addCanvasLayer(&d);
        layer.setDeferredRedraw(FALSE);
    };
    layer.noteSizeChanged();
    // The hook runs inside a's size call, so the nested walk finishes first and visits a, c and d.
    // The outer walk then goes on with c. It skips b, which was removed, and d, which was added
    // after that walk had begun.
    const std::vector<std::string> expected = {"a size", "a flush", "c flush", "d flush", "c size"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(layer.viewCanvasLayerList(), (std::vector<REND_LAYER_CLIENT *>{&a, &c, &d}));
    for (auto *client : {&a, &c, &d})
        layer.removeCanvasLayer(client);
}

TEST_F(RendLayerTest, MisuseAndMissingOverridesAreReported)
{
    std::vector<std::string> log;
    // The client is declared outside the inner block so that it outlives the layer and can receive
    // the call made when the layer is destroyed.
    LayerRecordingClient a("a", log);
    {
        TestRendLayer layer;
        layer.addCanvasLayer(nullptr);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
        layer.addCanvasLayer(&a);
        layer.addCanvasLayer(&a); // twice
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
        // The second registration is refused and leaves the first in place, so a is told only once
        // that the layer is gone.
        EXPECT_EQ(layer.viewCanvasLayerList().size(), 1u);
        int32_t w = 5, h = 6;
        // TestRendLayer does not override this or supplyPixels, so the base class answers both
        // with an error.
        layer.viewRefSize(&w, &h);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
        layer.supplyPixels(&a, BBOX(0, 0, 1, 1));
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
        // The pointer starts out as something other than null, so the check shows that the call
        // really wrote null to it.
        const unsigned char *array = reinterpret_cast<const unsigned char *>(&w);
        layer.viewDisplayColorArray(&array);
        EXPECT_EQ(array, nullptr);
        EXPECT_EQ(layer.viewPixelType(), 0);
    }
    // Deleted while a canvas layer still held it: the canvas layer is told.
    EXPECT_EQ(log, (std::vector<std::string>{"a gone"}));
}

} // namespace
