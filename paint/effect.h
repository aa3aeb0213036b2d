// EFFECT: the base of every pixel algorithm (filters, distortions, the
// painting effects).  An effect holds only its settings in its stored
// record; `initEffect` binds it to one pixel store and one pixel type for a
// run.  It is applied on one of two roads: the vector road, where it fills
// the pixel runs of a list from an unchanged source tile (`loadPixelData`),
// or the block road, where it computes whole rectangles itself (`_perform`)
// and hands each to its target (`_writePixels`).
//
// The picture sees an effect as an PICTURE_EFFECT: the base answers that it
// does not process whole areas itself, applies directly in a pixel type
// only on the block road, takes the interpreter through `setInterpreter`
// and has nothing to clean up.  The one-shot setting is the set-up flag,
// which the picture clears before it runs the effect along a shape.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/pers_object.h"
#include "foundation/types.h"
#include "picture/op_bases/picture_effect.h"

class FILL_INTERP;
class GEOM_COMP;
class GEOM_INTERP;
class PERS_OBJECT_FILE;
class PICTURE;
class PIX_STORE;
class PIX_VEC_LIST;
class TILE;

// Persistent level type of the base, with its body and reference bytes.
constexpr int32_t EFFECT_LEVEL_TYPE = 291;

// The level of a colour channel c of a pixel with alpha a > 0: c x 255 / a,
// truncated.  A colour above its alpha (which no kernel makes) counts as
// 255 rather than beyond the levels.
inline int32_t straightLevel(int32_t c, int32_t a) { return c >= a ? 255 : c * 255 / a; }

class EFFECT : public PERS_OBJECT, public PICTURE_EFFECT {
public:
    explicit EFFECT(const ImplConstr &args);
    ~EFFECT() override;

    // Binds the effect to a store and the pixel type it computes in.
    void initEffect(PIX_STORE *store, Otype type) override;
    // Frees the work storage that initEffect made; nothing in the base.
    void endEffect() override;
    virtual void setInterpreter(GEOM_INTERP *interpreter);
    // The unchanged tile the vector road reads from.
    void setSourceTile(TILE *tile) override;
    // Fills the pixel runs of the list with the effect's result.
    void loadPixelData(PIX_VEC_LIST *list) override;
    // Whether the effect computes whole rectangles itself (the block road).
    Boolean canPerformOnBlock() override;
    // The rectangle to process, a second rectangle and the alpha options.
    void setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha) override;
    virtual void _perform();
    // The stored settings: a copy of the same class, comparison, copying
    // into another effect of the class, and key-frame interpolation.  The
    // base has no settings of its own: duplicate and isEquivalent are for
    // the subclasses to supply (-3 here), the other two do nothing.
    virtual void duplicate(EFFECT **dup_effect_ptr_ptr);
    virtual Boolean isEquivalent(const EFFECT *other_effect_ptr);
    virtual void _copyTo(EFFECT *other_effect_ptr);
    virtual Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction);
    // How many pixels beyond the region the effect reads.
    virtual void viewMargin(int16_t *margin_ptr);
    // The shape of the region the effect applies to (the factor effects
    // keep it).
    virtual void setRegionShape(GEOM_COMP *shape);
    // Around a stroke, through the operation: the smudge effect prepares
    // and frees its stroke buffers here.
    virtual void initForStroke();
    virtual void termForStroke();
    // The geometric distortions answer true.
    virtual Boolean isTransformEffect();
    // Reserved query; false.
    virtual Boolean isReservedQuery();
    // Hands a finished buffer of `effectType` pixels over the region to the
    // target.
    virtual void _writePixels(char *buffer, const BBOX &region, int32_t level);

    // Runs the block road into a pixel store.
    void applyToStore(PIX_STORE *store) override;
    // Runs the block road into a picture, whose update pass composites
    // each buffer through the region's mask; a failure frees the work
    // storage with the first error kept.
    void applyToPicture(PICTURE *picture) override;

    // The vector road: a fill interpreter over a rectangle of the box,
    // which becomes the effect's interpreter.
    void beginRuns(const BBOX &box) override;
    void setRunRegion(const BBOX &region) override;
    void interpretRuns(PIX_VEC_LIST *list, Boolean *complete) override;
    void endRuns() override;

    // What the picture asks of an effect.
    void setOverlayMode(Boolean on) override { overlayMode = on; }
    Boolean viewOverlayMode() const { return overlayMode; }
    // Which set-up the effect prepares: true for the block road's.
    void setSetupFlag(Boolean on) { setupFlag = on; }
    Boolean viewSetupFlag() const { return setupFlag; }
    void clearOneShot() override { setupFlag = FALSE; }
    Boolean appliesDirectlyIn(Otype type) override;
    void takeFromInterpreter(GEOM_INTERP *interpreter) override { setInterpreter(interpreter); }
    void cleanUp() override {}

protected:
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t colorChannels = 0;
    int32_t bytesPerPixel = 0;
    int32_t channelMax = 0;
    int32_t scaleFactor = 0;
    Otype storeType = 0;
    Otype effectType = 0;
    TILE *sourceTile = nullptr;
    PIX_STORE *store = nullptr;
    unsigned char *blackPixelRef = nullptr;
    unsigned char blackPixel[8] = {};
    void *target = nullptr;
    int32_t targetKind = 0;
    // Options of the neighbourhood, area and convolution effects: straight
    // (not premultiplied) colours, filtering the alpha channel, filtering
    // the pixels near the picture's edge, and the block road's set-up.
    Boolean overlayMode = FALSE;
    Boolean kernelOption1 = TRUE;
    Boolean kernelOption2 = TRUE;
    Boolean setupFlag = TRUE;
    // The state of the generator the random effects draw from.
    uint32_t randomState = 0;
    // Two words for the subclasses' run-time use.
    int32_t spareWord1 = 0;
    int32_t spareWord2 = 0;

    // Whether _writePixels would only replace whole pixels of the bound
    // store: its target is that store at full effect opacity.
    bool writesStraightIntoStore() const;

    // Key frames: the copies of this effect (same object id) in the two
    // files, both of this effect's persistent type; false, with nothing
    // reported, when either file lacks it or the fraction is not a number.
    // A copy of another type is damage (-4304).
    Boolean viewKeyframeCopies(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction, EFFECT **from_copy,
                               EFFECT **to_copy);

private:
    FILL_INTERP *runInterpreter = nullptr;
    PERS_OBJECT *runShape = nullptr;
    Boolean runsStarted = FALSE;
};
