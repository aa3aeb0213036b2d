// The operations the lens dialogs hand to the session on OK, each made,
// performed once and destroyed (persistent type 0, the bare operation
// record, never recorded):
// - REMOVE_SPREAD_OP takes the opacity spread off the selected region, or
//   off every selected lens and every lens of the selected groups, with
//   the display brought up to date over what they cover;
// - REMOVE_SHADOW_OP takes the drop shadow off one lens.
// Expanding and contracting lenses are EXPAND_OP and CONTRACT_OP of the
// transforms.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "picture/op_bases/bred_op.h"

class LENS;
class PICTURE;
class REGION;
class SELECTION;

class REMOVE_SPREAD_OP : public BRED_OP {
public:
    REMOVE_SPREAD_OP();
    ~REMOVE_SPREAD_OP() override;

    Boolean isEditing() override { return FALSE; }
    void performOn(BRED *editor) override;

    // What the last perform did: the spreads deleted and the two damage
    // boxes noted (empty when none was deleted).
    int32_t viewRemovedCount() const { return removed; }
    const BBOX &viewFirstDamage() const { return firstDamage; }
    const BBOX &viewSecondDamage() const { return secondDamage; }

private:
    std::vector<LENS *> selectedLenses() const;
    void accumulateDamage(const std::vector<LENS *> &lenses);

    BRED *editor = nullptr;
    PICTURE *picture = nullptr;
    SELECTION *selection = nullptr;
    int32_t removed = 0;
    BBOX firstDamage;
    BBOX secondDamage;
};

class REMOVE_SHADOW_OP : public BRED_OP {
public:
    REMOVE_SHADOW_OP();
    ~REMOVE_SHADOW_OP() override;

    Boolean isEditing() override { return FALSE; }
    // The lens whose shadow goes, and its region.
    void setLens(LENS *lens);
    LENS *viewLens() const { return lens; }
    // Deletes the region's shadow, marks the lens's cache stale for the
    // region and replays the picture over the shadow's box (over the
    // lens's whole damage box for an operation that is not a shadow).  A
    // lens without a shadow changes nothing.
    void performOn(BRED *editor) override;

private:
    LENS *lens = nullptr;
    REGION *region = nullptr;
};
