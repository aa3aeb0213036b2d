// A GROUP binds graphics of a picture (lenses, other graphics, nested
// groups) so that they are selected, moved and copied together.  Its
// members stay in the picture's lists and point back to it
// (GRAPHIC::viewGroup); it has no region and normally no operations.
//
// Stored: type 59, body 92 bytes (nothing beyond the graphic's part),
// references 28 bytes; slot 6 is the member list, a GRAPHIC_LIST.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "picture/objects/graphic.h"

class GRAPHIC_LIST;

constexpr int32_t GROUP_TYPE = 59;
constexpr int32_t GROUP_BODY = 92;
constexpr int32_t GROUP_REF_SLOTS = 6;

class GROUP : public GRAPHIC {
public:
    // A new group (with an empty member list) and the loader's form.
    explicit GROUP(const ImplConstr &args);
    // A new group partnered with an existing one: each points to the other.
    GROUP(GROUP *group_ptr, const ImplConstr &args);
    ~GROUP() override;
    static ImplConstr newArgs() { return newPersArgs(GROUP_TYPE, GROUP_BODY, 4 * (GROUP_REF_SLOTS + 1)); }

    Boolean isGroup() const override { return TRUE; }
    // The union of the operation boxes of the members that are lenses.
    void viewOpBBox(PICTURE *picture, BBOX &box) override;

    // The member list; null when a damaged file left none.
    GRAPHIC_LIST *viewMemberList() const;
    GROUP *viewPartner() const { return partner; }

    // A copy whose members are the members' copies.  During a duplication
    // pass the members' copies of the pass are taken (a member not copied
    // yet is copied now) and a group copied before comes back (is_new
    // false); outside a pass every member is copied.
    void duplicate(OP_RASTER_MGR *mgr, GROUP **copy_ptr, Boolean *is_new_ptr = nullptr);
    // The same for a group met among a layer's graphics.
    void duplicate(OP_RASTER_MGR *mgr, GRAPHIC **copy_ptr, Boolean *is_new_ptr = nullptr) override;

    // The damage passes run through the members: forward from the start
    // member on (from its start op), backward from the last member down.
    void spreadDamageForward(BBOX &damage, GRAPHIC *start_member, BRED_OP *start_op) override;
    void spreadDamageBackward(BBOX &damage) override;
    // The union of the members' outline boxes (lenses and RTOPs), nested
    // groups included.
    void viewMembersBBox(FLOAT_BBOX &box);
    // The union of the cache boxes of the members that are lenses.
    void viewCacheBBox(BBOX &box);
    void setMembersSelectionMark(uint8_t mark);
    Boolean hasFrozenMember();
    void hasMember(GRAPHIC *graphic, Boolean *is_member_ptr);

private:
    void makeMemberList(const char *where);
    // Calls fn for every member, or from the last to the first (the list
    // position is saved and restored).
    void forEachMember(const std::function<bool(GRAPHIC *)> &fn, Boolean backward = FALSE);
    // The copy of a member in the running pass, made now when missing.
    GRAPHIC *memberCopy(GRAPHIC *member, OP_RASTER_MGR *mgr, const char *where);
    void duplicateInPass(OP_RASTER_MGR *mgr, GROUP **copy_ptr, Boolean *is_new_ptr);
    void duplicateOutsidePass(OP_RASTER_MGR *mgr, GROUP **copy_ptr);

    GROUP *partner = nullptr;
    // Guards the member walks of nested groups against a stored cycle.
    int32_t walkDepth = 0;
};
