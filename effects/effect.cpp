/*
 * Holds the common ground of the effects: initEffect caches the format and tile size of a pixel
 * store, and applyToStore names a store as the target and runs _perform. These are separate steps,
 * since applyToStore does not fill the cached format itself. The remaining methods are mostly
 * defaults that do nothing, decline or report an invalid call.
 */
#include "effects/effect.h"

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"

namespace {

// The target kind of a pixel store (0 is a picture).
constexpr int32_t TARGET_STORE = 1;

}  // namespace

EFFECT::EFFECT(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    upgradeLevel(EFFECT_LEVEL_TYPE, 4, 0);
}

EFFECT::~EFFECT() = default;

void EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    store = bound;
    bound->viewPixelType(&storeType);
    if (errorPending()) return;
    uint32_t w = 0, h = 0;
    bound->viewTileSize(&w, &h);
    tileWidth = int32_t(w);
    tileHeight = int32_t(h);
    // Only a type strictly between the two limits may index the pixel tables; for others the
    // earlier values stay. channelMax is the largest value of a channel: 8 bits give (1 << 8) - 1
    // = 255.
    if (type > OTYPE_NONE && type < OTYPE_COUNT) {
        colorChannels = pixColorChannelCount[type];
        bytesPerPixel = pixBytesPerPixel[type];
        channelMax = (1 << pixBitsPerChannel[type]) - 1;
    }
    scaleFactor = bound->scaleFactor();
    // effectType still holds the type of the previous binding here, so black is worked out again
    // only at first use or when the type changes. Setting effectType earlier would leave a black
    // pixel in the old format.
    if ((blackPixelRef == nullptr || effectType != type) && type > OTYPE_NONE && type < OTYPE_COUNT) {
        pixelFromFractionsTable[type](0.0f, 0.0f, 0.0f, blackPixel);
        blackPixelRef = blackPixel;
    }
    effectType = type;
}

void EFFECT::endEffect() {}

void EFFECT::setInterpreter(GEOM_INTERP *) {}

void EFFECT::setSourceTile(TILE *tile) { sourceTile = tile; }

void EFFECT::loadPixelData(PIX_VEC_LIST *)
{
    reportInvalidInvocation("EFFECT::loadPixelData( PIX_VEC_LIST *pix_vec_list_ptr )");
}

Boolean EFFECT::canPerformOnBlock() { return FALSE; }

void EFFECT::setAttributes(const BBOX &, const BBOX &, Boolean, Boolean) {}

void EFFECT::_perform() {}

void EFFECT::_writePixels(char *buffer, const BBOX &region, int32_t level)
{
    CALL_GUARD guard;
    // The cast is unchecked, so targetKind may be TARGET_STORE only while target really is a
    // PIX_STORE.
    if (targetKind == TARGET_STORE && target != nullptr) {
        static_cast<PIX_STORE *>(target)->setPixelBuffer(buffer, region, level);
    }
    // A picture target composites through its region mask; that path comes
    // with the picture model.
}

void EFFECT::applyToStore(PIX_STORE *bound)
{
    CALL_GUARD guard;
    // Both fields are set before _perform because _writePixels reads them to find where the pixels
    // go.
    target = bound;
    targetKind = TARGET_STORE;
    _perform();
}
