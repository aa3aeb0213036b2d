/*
 * Carries a blur or sharpen level from the dialogs and the tool into the operation's record and
 * its 3 x 3 effect. One template holds the shared work, and the two operations differ in their
 * types, their alternates and how the tool sets the level. At performing time the presence of a
 * shape selects the effect's road before the common body runs.
 */
#include "effects/blur_sharpen_ops.h"

#include "editor/op_prototypes.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

PERS_TYPE_REGISTRAR blurOpRegistrar(BLUR_OP_TYPE, buildPersObject<BLUR_OP>);
PERS_TYPE_REGISTRAR sharpenOpRegistrar(SHARPEN_OP_TYPE, buildPersObject<SHARPEN_OP>);

} // namespace

const int32_t BLUR_OP::ALTERNATE_ROW = PROTO_SHARPEN;
const int32_t SHARPEN_OP::ALTERNATE_ROW = PROTO_BLUR;

template <class OP, class FX>
LEVEL_FILTER_OP<OP, FX>::LEVEL_FILTER_OP(const ImplConstr &args) : EFFECT_OP_OF<OP, FX>(args)
{
    CALL_GUARD guard;
    if (errorPending() || this->body == nullptr)
        return;
    this->upgradeLevel(OP::TYPE, LEVEL_OP_BODY_END, EFFECT_OP_REF_SLOTS);
}

template <class OP, class FX>
int32_t LEVEL_FILTER_OP<OP, FX>::viewOwnLevel() const
{
    return getInt32(this->body, LEVEL_OP_LEVEL);
}

template <class OP, class FX>
void LEVEL_FILTER_OP<OP, FX>::putOwnLevel(int32_t level)
{
    putInt32(this->body, LEVEL_OP_LEVEL, level);
}

template <class OP, class FX>
void LEVEL_FILTER_OP<OP, FX>::setLevel(int32_t level)
{
    // The raw argument is compared, before 1 or 2 is chosen: a new operation holds 0, so a first
    // call with 1 still gets through and stores 1.
    if (level == viewOwnLevel())
        return;
    putOwnLevel(level == 2 ? 2 : 1);
    if (FX *effect = this->viewOwnEffect())
        effect->setParam(viewOwnLevel());
}

template <class OP, class FX>
void LEVEL_FILTER_OP<OP, FX>::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *level_ptr) const
{
    *interp_ptr = this->viewInterp();
    *level_ptr = 0;
    if (FX *effect = this->viewOwnEffect())
        effect->viewParam(level_ptr);
}

template <class OP, class FX>
BRED_OP *LEVEL_FILTER_OP<OP, FX>::viewAltOp()
{
    BRED_OP *alternate = OP_PROTOTYPES::viewOp(OP::ALTERNATE_ROW);
    // With no prototype in that row the operation answers itself, so callers get no null.
    return alternate != nullptr ? alternate : this;
}

template <class OP, class FX>
void LEVEL_FILTER_OP<OP, FX>::_perform()
{
    CALL_GUARD guard;
    GEOM_COMP *shape = nullptr;
    this->viewShape(&shape);
    // This must precede the common body, which runs the effect with the flag as it then stands.
    if (FX *effect = this->viewOwnEffect())
        effect->setSetupFlag(shape == nullptr ? TRUE : FALSE);
    EFFECT_OP::_perform();
}

// The member bodies are in this file and the header declares both instantiations extern, so other
// files link against these two.
template class LEVEL_FILTER_OP<BLUR_OP, BLUR_3X3_EFFECT>;
template class LEVEL_FILTER_OP<SHARPEN_OP, SHARP_3X3_EFFECT>;

void BLUR_OP::setToolLevel(int32_t level)
{
    if (BLUR_3X3_EFFECT *effect = viewOwnEffect())
        effect->setParam(level);
}

void SHARPEN_OP::setToolLevel(int32_t level)
{
    if (SHARP_3X3_EFFECT *effect = viewOwnEffect())
        effect->setParam(level);
    // Stored as given, even when there is no effect to take it.
    putOwnLevel(level);
}

void SHARPEN_OP::copyTo(BRED_OP *other)
{
    CALL_GUARD guard;
    // The cast gives null for a null or foreign operation; the kind test decides whether anything
    // is copied, and the level also needs the cast to succeed.
    auto *peer = dynamic_cast<SHARPEN_OP *>(other);
    if (other == nullptr || other->viewKind() != KIND)
        return;
    _copyEffectTo(other);
    if (!errorPending() && peer != nullptr)
        peer->setToolLevel(viewOwnLevel());
}
