// What the point-effect tests share: memory stores painted pixel by pixel
// and committed (so the previous level holds the painting), the store read
// back whole, and an effect that takes the vector road only.
#pragma once

#include <functional>
#include <vector>

#include "pixels/tests/pix_store_fixtures.h"

using BYTES = std::vector<uint8_t>;

class PointEffectTest : public PixStoreTest {
protected:
    // A w x h store of the type, tiles tw x th, painted and committed.
    MEMORY_TEST_STORE *paintedStore(uint32_t w, uint32_t h, Otype type, uint32_t tw, uint32_t th,
                                    const std::function<BYTES(int32_t, int32_t)> &value, int32_t scale = 1)
    {
        MEMORY_TEST_STORE *store = memoryStore(w, h, type, tw, th, scale);
        paint(store, value);
        store->commit();
        return store;
    }
    // Every stored pixel, row by row, at the current level.
    static std::vector<uint8_t> storeBytes(PIX_STORE *store, int32_t w, int32_t h, int32_t step = 1)
    {
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < h; y += step)
            for (int32_t x = 0; x < w; x += step) {
                BYTES p = pixelAt(store, x, y);
                bytes.insert(bytes.end(), p.begin(), p.end());
            }
        return bytes;
    }
};

// The same effect class forced onto the vector road.
template <class FX>
class VECTOR_ROAD : public FX {
public:
    VECTOR_ROAD() : FX(FX::newArgs()) {}
    Boolean canPerformOnBlock() override { return FALSE; }
};
