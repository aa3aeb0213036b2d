// A pixel store may outlive the session it was made in (a caller's copy
// kept past the session's end): it still reads the pixels it holds, and
// goes without touching what the session freed, whether another session
// has started meanwhile or not.
#include <gtest/gtest.h>

#include <memory>

#include "pixels/tests/pix_store_fixtures.h"

namespace {

class StoreAfterItsSession : public PixStoreKindTest {};

TEST_P(StoreAfterItsSession, KeepsItsPixelsAndGoesCleanly)
{
    for (const bool next_session : {false, true}) {
        SCOPED_TRACE(next_session ? "another session started" : "no session");
        if (session == nullptr)
            session = std::make_unique<PIXEL_TEST_SESSION>(1, temp.path().c_str());
        PIX_STORE *store = kindStore(30, 20, OTYPE_RGBA, 8, 8);
        ASSERT_NO_FATAL_FAILURE(paint(store, rgbaAt));
        store->commit();
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        // The fixture no longer owns it: the test lets it go after the
        // session's end.
        std::unique_ptr<PIX_STORE> kept(stores.back().release());
        stores.pop_back();
        session.reset();
        if (next_session)
            session = std::make_unique<PIXEL_TEST_SESSION>(1, temp.path().c_str());
        for (int32_t y = 0; y < 20; y += 3)
            for (int32_t x = 0; x < 30; x += 4)
                ASSERT_EQ(pixelAt(kept.get(), x, y), rgbaAt(x, y)) << x << "," << y;
        kept.reset();
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        resetErrorState();
    }
}

// The stores whose pages come from the session's page caches and pool
// (the native file's through its container).
std::vector<STORE_KIND> sessionPageKinds()
{
    std::vector<STORE_KIND> kinds;
    for (const STORE_KIND &kind : storeKinds())
        if (std::string(kind.name) == "simple" || std::string(kind.name) == "fast" ||
            std::string(kind.name) == "raster" || std::string(kind.name) == "memory" ||
            std::string(kind.name) == "native_file")
            kinds.push_back(kind);
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoreAfterItsSession, ::testing::ValuesIn(sessionPageKinds()), storeKindName);

} // namespace
