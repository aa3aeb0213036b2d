#include "tools/grow_op.h"

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "masks/pix_map.h"
#include "pixels/pix_store.h"

namespace {

const char W_GROW_OP_NEW[] = "GROW_OP::GROW_OP( )";
const char W_GROW_OP_END[] = "GROW_OP::noteConstructionEnd( )";

} // namespace

GROW_OP::GROW_OP() : GEOM_OP(newPersArgs(0, BRED_OP_BODY_END, 8))
{
    filter.reset(checkedNew<COLOR_DIST_FILT>(W_GROW_OP_NEW, Otype(OTYPE_RGBA)));
}

GROW_OP::~GROW_OP() = default;

void GROW_OP::setCriteria(int32_t model, float t1, float t2, float t3)
{
    if (filter != nullptr) filter->setCriteria(model, t1, t2, t3);
}

void GROW_OP::viewCriteria(int32_t *model, float *t1, float *t2, float *t3) const
{
    if (filter != nullptr) filter->viewCriteria(model, t1, t2, t3);
}

void GROW_OP::fitFilterTo(PIX_STORE *store)
{
    Otype type = OTYPE_RGBA;
    store->viewPixelType(&type);
    if (filter != nullptr && filter->viewPixelType() == type) return;
    std::unique_ptr<COLOR_DIST_FILT> made(checkedNew<COLOR_DIST_FILT>(W_GROW_OP_END, type));
    if (made == nullptr) return;
    if (filter != nullptr) {
        int32_t model = COLOR_DIST_MODEL_RGB;
        float t[3] = {0.25f, 0.25f, 0.25f};
        filter->viewCriteria(&model, &t[0], &t[1], &t[2]);
        made->setCriteria(model, t[0], t[1], t[2]);
        if (errorPending()) return;
    }
    filter = std::move(made);
}

void GROW_OP::growMask(PIX_STORE *store, GEOM_INTERP *interp, PIX_MAP *mask)
{
    CALL_GUARD guard;
    fitFilterTo(store);
    if (errorPending()) return;
    filter->addSeeds(store, interp, mask);
    if (!errorPending()) {
        Boolean valid = FALSE;
        mask->growContig(store, filter.get(), nullptr, &valid);
    }
    if (!errorPending()) mask->condense();
    if (!errorPending() && smoothing > 0) {
        mask->expandBy(smoothing);
        if (!errorPending()) mask->shrinkBy(smoothing);
        if (!errorPending()) mask->condense();
    }
    filter->clearSeeds();
}
