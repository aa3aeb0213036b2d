// What the point-effect tests share: memory stores painted pixel by pixel
// and committed (so the previous level holds the painting), the store read
// back whole, and an effect that takes the vector road only.
#pragma once

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "pixels/tests/pix_store_fixtures.h"

using BYTES = std::vector<uint8_t>;

// A w x h picture of premultiplied RGBA pixels from the seed: a quarter
// transparent, a quarter half covered, the rest opaque; clear outside.
inline std::function<BYTES(int32_t, int32_t)> mixedAlphaPicture(int32_t w, int32_t h, uint32_t seed)
{
    auto pixels = std::make_shared<std::vector<BYTES>>();
    std::mt19937 gen(seed);
    for (int32_t i = 0; i < w * h; ++i) {
        const uint32_t kind = gen() % 4;
        const uint8_t a = kind == 0 ? 0 : kind == 1 ? uint8_t(1 + gen() % 254) : 255;
        BYTES p{a, 0, 0, 0};
        for (int32_t c = 1; c < 4; ++c)
            p[size_t(c)] = a == 0 ? 0 : uint8_t(gen() % (uint32_t(a) + 1));
        pixels->push_back(p);
    }
    return [pixels, w, h](int32_t x, int32_t y) {
        return x < w && y < h ? (*pixels)[size_t(y * w + x)] : BYTES{0, 0, 0, 0};
    };
}

// The pixel of a kind that breaks an opaque run: none, a clear one, a
// half covered one.
struct ODD_PIXEL {
    const char *name;
    uint8_t alpha;
};
inline constexpr ODD_PIXEL ODD_PIXELS[] = {{"none", 255}, {"clear", 0}, {"half", 130}};

// The runs tests' picture: premultiplied RGBA, opaque but for `odd` at
// (at, 1).
inline std::function<BYTES(int32_t, int32_t)> brokenRunPicture(const ODD_PIXEL &odd, int32_t at)
{
    return [odd, at](int32_t x, int32_t y) {
        const uint8_t a = x == at && y == 1 ? odd.alpha : 255;
        return BYTES{a, uint8_t((x * 37 + y * 11) % (a + 1)), uint8_t((x * 13 + 200) % (a + 1)),
                     uint8_t((y * 29 + x * 3) % (a + 1))};
    };
}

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
