// A region's text: the text object of slot 5 and the text a glyph outline
// carries.
#include "foundation/error_slots.h"
#include "geometry/ty_text.h"
#include "picture/objects/region.h"
#include "shapesets/poly_gc.h"

namespace {

constexpr int32_t REGION_TEXT_SLOT = 5;

POLY_GC *regionGlyphOutline(GEOM_COMP *outline)
{
    // An outline counts as glyphs only when both its type code and its class say POLY_GC; callers
    // take null for a missing outline and for one of another kind alike.
    if (outline == nullptr || outline->viewType() != SHAPE_CODE_POLY_GC) return nullptr;
    return dynamic_cast<POLY_GC *>(outline);
}

} // namespace

Boolean REGION::hasText() const
{
    if (viewSlot(REGION_TEXT_SLOT) != nullptr) return TRUE;
    POLY_GC *glyphs = regionGlyphOutline(viewShape());
    return glyphs != nullptr && glyphs->hasText() ? TRUE : FALSE;
}

const char *REGION::viewTextString() const
{
    const char *text = nullptr;
    if (auto *own = dynamic_cast<TY_TEXT *>(viewSlot(REGION_TEXT_SLOT)))
        text = own->viewString();
    else if (POLY_GC *glyphs = regionGlyphOutline(viewShape()))
        text = glyphs->viewTextString();
    // Callers get an empty string, not null, when neither the text object nor the glyph outline
    // has text.
    return text != nullptr ? text : "";
}

void REGION::setShapeText(TY_TEXT *text)
{
    CALL_GUARD guard;
    POLY_GC *glyphs = regionGlyphOutline(viewShape());
    if (text != nullptr) {
        if (glyphs != nullptr) {
            glyphs->setText(&text);
            return;
        }
        NESTED_LEVEL cleanup;
        if (refCount < REGION_TEXT_SLOT) {
            // A region read without a text slot has nowhere to keep it.
            delete text;
            return;
        }
        PERS_OBJECT *old = viewSlot(REGION_TEXT_SLOT);
        setRef(REGION_TEXT_SLOT, text);
        // Handing in the text the region already holds must not delete it, hence the comparison
        // with the slot's former object.
        if (old != text) delete old;
        return;
    }
    // A null text clears both places: first the glyph outline's text, then, if that raised no
    // error, the object in slot 5.
    if (glyphs != nullptr && glyphs->hasText()) glyphs->setText(nullptr);
    if (errorPending()) return;
    PERS_OBJECT *old = viewSlot(REGION_TEXT_SLOT);
    if (old == nullptr) return;
    // The slot is emptied before the object goes, so the region does not refer to a deleted text.
    setRef(REGION_TEXT_SLOT, nullptr);
    NESTED_LEVEL cleanup;
    delete old;
}
