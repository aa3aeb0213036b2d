// The persistent list of shapes (a template library's contents, glyph
// outlines, the rubber-band layer's shapes per ordinal): one shape
// operation applied to every member, or to a range of members, in one call.
//
// The list does not own its members: deleting it leaves them alive unless
// deleteAll ran first.  Ranges are 0-based and inclusive; an end of -1
// means the last member when the start is 0 and selects nothing with any
// other start.  Every walk keeps the list's current position and stops at
// the first member that leaves an error pending.
#pragma once

#include <functional>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "foundation/error_slots.h"
#include "foundation/linked_list.h"
#include "foundation/pers_linked_list.h"
#include "geometry/controlled_str.h"
#include "geometry/float_point.h"
#include "geometry/geom_comp.h"

constexpr int32_t SHAPE_LIST_TYPE = 77;

class SHAPE_LIST : public TYPED_PERS_LIST<GEOM_COMP, SHAPE_LIST_TYPE> {
public:
    explicit SHAPE_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
    ~SHAPE_LIST() override;

    // Both the typed and the untyped look-up by ordinal.
    using TYPED_PERS_LIST::viewAt;
    using PERS_LINKED_LIST::viewAt;

    virtual void moveBy(float dx, float dy, int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);
    virtual void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor, int32_t start_gc_idx = 0,
                       int32_t end_gc_idx = -1);
    virtual void scale(float x_factor, float y_factor, const LONG_POINT &anchor_point, int32_t start_gc_idx = 0,
                       int32_t end_gc_idx = -1);
    virtual void shear(float x_factor, float y_factor, const FLOAT_POINT &anchor, int32_t start_gc_idx = 0,
                       int32_t end_gc_idx = -1);
    virtual void shear(float x_factor, float y_factor, const LONG_POINT &anchor_point, int32_t start_gc_idx = 0,
                       int32_t end_gc_idx = -1);
    virtual void rotate(float angle_in_radians, const FLOAT_POINT &anchor, int32_t start_gc_idx = 0,
                        int32_t end_gc_idx = -1);
    virtual void rotate(float angle_in_radians, const LONG_POINT &anchor, int32_t start_gc_idx = 0,
                        int32_t end_gc_idx = -1);
    virtual void flip(float flip_angle_in_radians, const FLOAT_POINT &anchor, int32_t start_gc_idx = 0,
                      int32_t end_gc_idx = -1);
    virtual void flip(float flip_angle_in_radians, const LONG_POINT &anchor_point, int32_t start_gc_idx = 0,
                      int32_t end_gc_idx = -1);
    virtual void bilinear(Boolean flag, float coefficients[6], int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);
    virtual void bilinear(const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3, const LONG_POINT &p4,
                          int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);
    virtual void perspective(const float m[9], int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);
    virtual void transform(int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);
    // Pairs the members in the range by index with other's (members beyond
    // other's end pair with its last), takes over the pair's 3 x 3
    // transform and applies it.
    virtual void copyTransforms(SHAPE_LIST *other, int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);
    virtual void copyAttributes(GEOM_COMP *from);
    // A copy of the list holding copies of its members.  While a
    // duplication pass is under way a list (and a member) reached twice is
    // copied once: the earlier copy is handed out again with *is_new 0
    // (read back from owner's file once it has been stored).  On an error
    // nothing is handed out.
    virtual void duplicate(SHAPE_LIST **duplicated_ptr_ptr, PERS_OBJECT *owner, Boolean *is_new);
    // Asks every member for its in-between state at t of the two files'
    // versions (viewRecordedTransform); TRUE when any member answered TRUE.
    virtual Boolean anyMember(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float t);

    // Unlinks and deletes every member.
    void deleteAll();
    // The type code of the first member; 0 for an empty list.
    uint16_t viewFirstType();
    // The union of the members' boxes; (0, 0, -1, -1) when none is
    // non-empty.
    void viewBoundingBox(FLOAT_BBOX *box, int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);
    void viewBoundingBox(BBOX *box, int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);
    void setAntiAlias(Boolean anti_alias);
    void setFrequency(float pt_interval, int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);
    void setSubSampling(int16_t factor, int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);
    void resetTransform();
    // Like copyTransforms, but multiplies each member's transform by its
    // pair's.
    void multiplyTransforms(SHAPE_LIST *other, int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);

    // TRUE when every member is a closed outline (and for an empty list);
    // the walk stops at the first that is not.
    Boolean allMembers();
    // The one-byte keep-knots mark of every member: while set, a member's
    // transforms only gather in its stored matrix.
    void setMark(uint8_t mark);
    // Show or hide every member's knot markers in its rubber-band layer.
    void showBand();
    void hideBand();
    // The members' clip windows: first the display clip, second the
    // interior-loading clip, third the rubber-band clip, fourth the
    // knot-display clip.  A set stores the box and puts the window in use,
    // a use opens the window's pass (the fourth at a display scale), a drop
    // closes it (the third also drops the cached loops when asked).
    void setFirstBox(const BBOX &box);
    void setSecondBox(const BBOX &box);
    void setFourthBox(const BBOX &box);
    void useFirstBox();
    void useSecondBox();
    void useFourthBox(float factor);
    void dropFirstBox();
    void dropSecondBox();
    void dropThirdBox(Boolean drop);
    void dropFourthBox();
    // Merges members whose direction vectors agree (within 0.05 in x and
    // in y of the first of each group) into one straight-segment shape per
    // group; the merged shapes, in the order made, replace the members,
    // which are deleted.  Every member must be a straight-segment shape
    // with a direction; otherwise, and on any error, the list is left as it
    // was.
    void mergeByDirection();

    // The mean of every vertex of the members in the range (each vertex
    // counts once); (0, 0) when the range holds no vertex.
    void viewCentroid(FLOAT_POINT *out, int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);
    // The union (OR) of the members' interior masks over box, sampled every
    // step pixels: height * (width / step) / step bytes.  A step below 1 is
    // refused.
    void loadInterior(Otype type, char *buf, const BBOX &box, const int &step);
    // Makes target hold copies of this list's members, in order; target's
    // old members are deleted (one that is its own copy stays).  On an
    // error target is left as it was.
    void copyInto(SHAPE_LIST *target, PERS_OBJECT *owner);
    // Appends each member's border band (inner_width inside, outer_width
    // outside its outline) to out.  The answer is 1 when it failed: an
    // error was pending on entry or was left by a member (the walk stops
    // there).
    Boolean addBorderShapes(SHAPE_LIST *out, float inner_width, float outer_width, SHAPE_LIST *reference,
                            int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);
    // One straight-segment shape holding every loop of every member, in
    // order, with the first member's attributes and direction.  Refused for an empty list
    // or a member without knots and loops; a member whose loop sizes do not
    // add up to its knots is refused as damaged.
    void mergeIntoOneShape(CONTROLLED_STR **out);
    // The mask size loadInterior writes for box and step; -1 for a step
    // below 1.
    static int64_t interiorMaskSize(const BBOX &box, int step);

    // The members' masks with a soft edge, each drawn into buf in turn.
    void loadInteriorWithSoftEdge(Otype type, char *buf, const BBOX &box, const int32_t soft, const Boolean invert,
                                  const int step, int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);
    // The union of the members' boxes under the perspective matrix m.
    void _calPerspectiveBBox(const float m[9], FLOAT_BBOX *box, int32_t start_gc_idx = 0, int32_t end_gc_idx = -1);
    // Incremental loads: each call lets one member load (starting with the
    // first, or where the previous call stopped) and answers
    // *is_complete_ptr 0 while members remain.  The member stopped at is
    // shared by all lists; a list that does not hold it loads nothing.
    void loadInterior(PIX_VEC_LIST *list, Boolean *is_complete_ptr);
    void loadPointPath(POINT_ARRAY *array, Boolean *is_complete_ptr);

private:
    static void forgetIncremental(GEOM_COMP *member);
    // Deletes each shape once, except those in keep.
    static void deleteShapesOnce(const std::vector<GEOM_COMP *> &shapes, const std::vector<GEOM_COMP *> &keep);
    void loadIncrementally(Boolean *is_complete_ptr, const std::function<void(GEOM_COMP *)> &load);
    void pairTransforms(SHAPE_LIST *other, int32_t start_gc_idx, int32_t end_gc_idx, bool multiply);

public:
    // Runs op on each member in the range, in order.
    void forEachInRange(int32_t start_gc_idx, int32_t end_gc_idx, const std::function<void(GEOM_COMP *)> &op);
};

// The rubber-band layer's shape lists, one per ordinal.  It does not own
// them: deleting it leaves every shape list alive.
class SHAPE_LIST_LIST : public LINKED_LIST {
public:
    SHAPE_LIST_LIST() = default;

    void addAtEnd(SHAPE_LIST *list) { LINKED_LIST::addAtEnd(list); }
    // The shape list at an ordinal; null (and -2202 pending) past the end.
    SHAPE_LIST *viewListAt(Ordinal ordinal)
    {
        LL_Member member = nullptr;
        viewAt(ordinal, &member);
        return errorPending() ? nullptr : static_cast<SHAPE_LIST *>(member);
    }
};
