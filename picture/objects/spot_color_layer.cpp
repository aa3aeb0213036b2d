/*
 * Stores a spot colour's name and ties one such colour to an op layer that is displayed in red.
 * The layer keeps its own copy of the spot colour in reference slot 10 and, apart from it, a
 * display colour held in a plain member, which both constructors have _init make anew. Loading
 * checks the name's terminator and the kind of object in slot 10. The destructor deletes the
 * display colour in either case, but the spot colour only when the layer is not being unloaded.
 */
#include "picture/objects/spot_color_layer.h"

#include <cstring>
#include <memory>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"

namespace {

PERS_TYPE_REGISTRAR spotColorRegistrar(SPOT_COLOR_TYPE, buildPersObject<SPOT_COLOR>);
PERS_TYPE_REGISTRAR spotLayerRegistrar(SPOT_COLOR_LAYER_TYPE, buildPersObject<SPOT_COLOR_LAYER>);

constexpr size_t NAME = 4;
// Slots count from 1, so this one exists only when refCount is at least 10; older layers fall
// short.
constexpr int32_t SLOT_SPOT_COLOR = 10;

} // namespace

// ---------------------------------------------------------------------------
// Spot colour

SPOT_COLOR::SPOT_COLOR(const ImplConstr &args) : COLOR(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (file == nullptr)
        return;
    upgradeLevel(SPOT_COLOR_TYPE, SPOT_COLOR_BODY_BYTES, 0);
    if (errorPending())
        return;
    // The size test comes first because the search covers the body up to 4 + 64 = 68 bytes.
    if (viewBodyBytes() < SPOT_COLOR_BODY_BYTES ||
        std::memchr(body + NAME, 0, size_t(SPOT_COLOR_NAME_SIZE)) == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "A spot colour's name has no end", "SPOT_COLOR::SPOT_COLOR( )");
}

SPOT_COLOR::SPOT_COLOR(const SPOT_COLOR *other) : COLOR(newArgs())
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr || other == nullptr)
        return;
    std::memcpy(body + NAME, other->body + NAME, size_t(SPOT_COLOR_NAME_SIZE));
    body[NAME + SPOT_COLOR_NAME_SIZE - 1] = 0;
}

SPOT_COLOR::~SPOT_COLOR() = default;

void SPOT_COLOR::viewName(char *name) const
{
    std::memcpy(name, body + NAME, size_t(SPOT_COLOR_NAME_SIZE));
    name[SPOT_COLOR_NAME_SIZE - 1] = 0;
}

void SPOT_COLOR::setName(const char *name)
{
    // A result of 64 means no terminator was found in the first 64 bytes, so 63 characters is the
    // longest name taken. A null name counts as empty and clears the field.
    const size_t length = name != nullptr ? strnlen(name, size_t(SPOT_COLOR_NAME_SIZE)) : 0;
    if (length >= size_t(SPOT_COLOR_NAME_SIZE)) {
        reportError(ERR_DAMAGED_OBJECT, "A spot colour's name is too long", "SPOT_COLOR::setName( const char * )");
        return;
    }
    // Zeroing the whole field removes the tail of a longer old name and supplies the terminator.
    std::memset(body + NAME, 0, size_t(SPOT_COLOR_NAME_SIZE));
    if (length > 0)
        std::memcpy(body + NAME, name, length);
}

// ---------------------------------------------------------------------------
// Spot-colour layer

SPOT_COLOR_LAYER::SPOT_COLOR_LAYER(Otype pix_type, const BBOX &bounder_bbox, const SPOT_COLOR *color,
                                   const ImplConstr &args)
    : OP_LAYER(pix_type, bounder_bbox, args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    SPOT_COLOR *own = new (std::nothrow) SPOT_COLOR(color);
    if (own == nullptr) {
        reportOutOfMemory("SPOT_COLOR_LAYER::SPOT_COLOR_LAYER( Otype, BBOX, SPOT_COLOR * )");
        return;
    }
    // Once in the slot, the copy is within the destructor's reach even if _init fails.
    setRef(SLOT_SPOT_COLOR, own);
    if (!errorPending())
        _init(pix_type);
}

SPOT_COLOR_LAYER::SPOT_COLOR_LAYER(const ImplConstr &args) : OP_LAYER(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    _init(viewPixelType());
    if (errorPending())
        return;
    if (file != nullptr)
        upgradeLevel(SPOT_COLOR_LAYER_TYPE, OP_LAYER_BODY, SPOT_COLOR_LAYER_REF_SLOTS);
    if (errorPending())
        return;
    PERS_OBJECT *color = refCount >= SLOT_SPOT_COLOR ? viewRef(SLOT_SPOT_COLOR) : nullptr;
    // An empty slot passes; only an object of another kind counts as damage.
    if (isPersObjectRef(color) && dynamic_cast<SPOT_COLOR *>(color) == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "A spot-colour layer holds another kind of colour",
                    "SPOT_COLOR_LAYER::SPOT_COLOR_LAYER( ImplConstr )");
        markBroken();
    }
}

// The display colour is red in the layer's model: red as an RGB colour,
// converted through the pixel kernels for the CMYK and grey models.
void SPOT_COLOR_LAYER::_init(Otype pix_type)
{
    // displayColor is overwritten without deleting an earlier one, so _init may run only once per
    // layer.
    CALL_GUARD guard;
    const char where[] = "SPOT_COLOR_LAYER::_init( Otype pix_type )";
    if (pix_type != OTYPE_RGBA && pix_type != OTYPE_CMYKA && pix_type != OTYPE_GRAYA) {
        reportError(ERR_COLOR_NOT_SUPPORTED, "color is not supported", where);
        markBroken();
        return;
    }
    RGB_COLOR *red = new (std::nothrow) RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    if (red == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    red->setRGB(1.0f, 0.0f, 0.0f);
    if (pix_type == OTYPE_RGBA) {
        displayColor = red;
        return;
    }
    // For CMYK and grey the red is only a conversion source and is deleted on leaving.
    std::unique_ptr<RGB_COLOR> source(red);
    char *pixel = nullptr;
    source->viewValue(pix_type, &pixel);
    if (errorPending() || pixel == nullptr)
        return;
    // Colour bytes are read from index 1 on. The cast keeps bytes above 127 positive where char is
    // signed: 255 gives 1.0 instead of about -0.004.
    auto fraction = [pixel](int k) { return float(static_cast<unsigned char>(pixel[k])) / 255.0f; };
    if (pix_type == OTYPE_CMYKA) {
        CMYK_COLOR *cmyk =
            new (std::nothrow) CMYK_COLOR(newPersArgs(CMYK_COLOR_TYPE, CMYK_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        if (cmyk != nullptr)
            cmyk->setCMYK(fraction(1), fraction(2), fraction(3), fraction(4));
        displayColor = cmyk;
    } else {
        GRAY_COLOR *gray =
            new (std::nothrow) GRAY_COLOR(newPersArgs(GRAY_COLOR_TYPE, GRAY_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        if (gray != nullptr)
            gray->setGray(fraction(1));
        displayColor = gray;
    }
    if (displayColor == nullptr)
        reportOutOfMemory(where);
}

SPOT_COLOR_LAYER::~SPOT_COLOR_LAYER()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    delete displayColor;
    displayColor = nullptr;
    if (isUnloading() || body == nullptr || refCount < SLOT_SPOT_COLOR)
        return;
    PERS_OBJECT *color = viewRef(SLOT_SPOT_COLOR);
    setRef(SLOT_SPOT_COLOR, nullptr);
    if (isPersObjectRef(color))
        delete color;
}

SPOT_COLOR *SPOT_COLOR_LAYER::viewSpotColor() const
{
    PERS_OBJECT *color = refCount >= SLOT_SPOT_COLOR ? viewRef(SLOT_SPOT_COLOR) : nullptr;
    return isPersObjectRef(color) ? dynamic_cast<SPOT_COLOR *>(color) : nullptr;
}

OP_LAYER *SPOT_COLOR_LAYER::_newCopy()
{
    BBOX bounds;
    viewBounderBBox(bounds);
    // An older layer without a spot colour passes null here, so its copy gets an unnamed one.
    // Callers must expect null when memory runs out.
    return new (std::nothrow) SPOT_COLOR_LAYER(viewPixelType(), bounds, viewSpotColor(), newArgs());
}
