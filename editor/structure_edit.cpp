/*
 * Removes graphics one by one and unites the boxes each replay reports, so the display hears of
 * them once. Call removeGraphic for each graphic, deleteGraphic only after that, and noteDamage
 * last. An error pending at that point keeps the gathered damage from being noted.
 */
#include "editor/structure_edit.h"

#include "editor/picture_state_ops.h"
#include "foundation/error_slots.h"
#include "picture/libraries/library_roots.h"
#include "picture/objects/box_union.h"
#include "picture/objects/graphic.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"

STRUCTURE_EDIT::STRUCTURE_EDIT(PICTURE *target) : picture(target)
{
    CALL_GUARD guard;
    PICTURE_ROOT *root = nullptr;
    if (picture != nullptr)
        picture->viewPictureRoot(&root);
    // Stays null without a root or when the cast fails; removeGraphic then skips the lens
    // references.
    if (!errorPending() && root != nullptr)
        refs = dynamic_cast<LENS_REF_LIB *>(root->viewLensRefLib());
}

void STRUCTURE_EDIT::removeGraphic(GRAPHIC *graphic, Boolean whole_area)
{
    CALL_GUARD guard;
    GRAPHIC *next = nullptr;
    // The successor and the damage box are read while the graphic is still in the picture.
    picture->viewGraphicAfter(graphic, &next);
    BBOX affected;
    if (!errorPending())
        graphic->viewDamageBBox(picture, affected);
    if (!errorPending())
        picture->removeGraphic(graphic, nullptr);
    if (!errorPending() && graphic->isLens() && refs != nullptr)
        refs->removeRef(graphic);
    if (!errorPending())
        picture->releaseGraphicCache(graphic);
    if (errorPending() || isSkippedObject(graphic) || affected.isEmpty())
        return;
    BBOX roi, clip;
    picture->replayFromEdit(next, nullptr, affected, &roi, &clip, whole_area);
    if (errorPending())
        return;
    uniteBox(roiDamage, roi);
    uniteBox(clipDamage, clip);
}

void STRUCTURE_EDIT::deleteGraphic(GRAPHIC *graphic)
{
    // Fetched first, because the graphic can't be asked once deleted.
    REGION *region = graphic->viewRegion();
    delete graphic;
    // The region owns its outline.
    delete region;
}

void STRUCTURE_EDIT::noteDamage()
{
    // One non-empty box is enough to report both.
    if (!errorPending() && !(roiDamage.isEmpty() && clipDamage.isEmpty()))
        picture->noteDamage(roiDamage, clipDamage);
}
