// PICTURE_TEST_SESSION: the session services a test of the picture layer
// installs: those of PIXEL_TEST_SESSION, plus the library caches and the
// picture cache, each made on first use and deleted with the session
// (pictures and libraries go with their caches).
#pragma once

#include <vector>

#include "picture/libraries/library_caches.h"
#include "picture/libraries/picture_cache.h"
#include "pixels/tests/pixel_test_session.h"

class PICTURE_TEST_SESSION : public PIXEL_TEST_SESSION {
public:
    using PIXEL_TEST_SESSION::PIXEL_TEST_SESSION;
    ~PICTURE_TEST_SESSION() override
    {
        delete brushLibCache;
        delete patternLibCache;
        delete textureLibCache;
        delete pictureCache;
    }

    void viewBrushLibCache(BRUSH_LIB_CACHE **out) override { *out = made(&brushLibCache); }
    void viewPatternLibCache(PATTERN_LIB_CACHE **out) override { *out = made(&patternLibCache); }
    void viewTextureLibCache(TEXTURE_LIB_CACHE **out) override { *out = made(&textureLibCache); }
    void viewPictureCache(PICTURE_CACHE **out) override { *out = made(&pictureCache); }
    int32_t viewCurrentToolOpKind() const override { return toolOpKind; }

    void takeIntermediateImage(PIX_STORE *image) override { intermediateImages.push_back(image); }

    // The kind code the session answers for its current tool operation.
    int32_t toolOpKind = 0;
    // The images of animations handed to the session, in order.
    std::vector<PIX_STORE *> intermediateImages;

private:
    template <class T>
    static T *made(T **slot)
    {
        if (*slot == nullptr)
            *slot = new T();
        return *slot;
    }

    BRUSH_LIB_CACHE *brushLibCache = nullptr;
    PATTERN_LIB_CACHE *patternLibCache = nullptr;
    TEXTURE_LIB_CACHE *textureLibCache = nullptr;
    PICTURE_CACHE *pictureCache = nullptr;
};

// The page fixture over the picture layer's session services.
using PicturePageSessionTest = PageSessionTestOf<PICTURE_TEST_SESSION>;
