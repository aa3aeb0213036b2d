/*
 * Applies one operation to a range of member shapes, and copies, merges and deletes whole sets of
 * them. Per-member operations run through forEachInRange, which restores the list position and
 * stops at the first error. duplicate, copyInto and the two merges take a snapshot with membersOf
 * and build new shapes before old ones are deleted. The incremental loaders share one file-level
 * stopping point, which deleteShapesOnce clears for a shape it is about to delete.
 */
#include "shapesets/shape_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_set>
#include <vector>

#include "foundation/address_set.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/persd_array.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "geometry/analytic_shape.h"
#include "geometry/polystr.h"

namespace {

PERS_TYPE_REGISTRAR registrar(SHAPE_LIST_TYPE, buildPersObject<SHAPE_LIST>);

// A member box is empty when bottom < top or right < left; the union
// ignores empty boxes.
template <class BOX>
void widen(BOX &box, const BOX &b)
{
    // Edges are inclusive, so a box with bottom equal to top still has one row. The start value
    // (0, 0, -1, -1) counts as empty, and the first real box replaces it: a box spanning 5 to 9
    // yields 5 to 9, not 0 to 9.
    auto empty = [](const BOX &x) { return x.bottom < x.top || x.right < x.left; };
    if (empty(box)) {
        box = b;
    } else if (!empty(b)) {
        if (b.top < box.top)
            box.top = b.top;
        if (b.left < box.left)
            box.left = b.left;
        if (b.bottom > box.bottom)
            box.bottom = b.bottom;
        if (b.right > box.right)
            box.right = b.right;
    }
}

// A straight-segment shape's direction vector is its facet normal; null
// for a member without one.
POLYSTR *directedShape(GEOM_COMP *m)
{
    // The type code is tested as well as the class, so an object derived from POLYSTR that reports
    // another code has no direction here.
    if (m == nullptr || m->viewType() != SHAPE_CODE_POLYSTR)
        return nullptr;
    auto *shape = dynamic_cast<POLYSTR *>(m);
    return shape != nullptr && shape->viewFacetNormal() != nullptr ? shape : nullptr;
}

} // namespace

SHAPE_LIST::~SHAPE_LIST()
{
    // The members belong to the caller: only the links go.  An object
    // leaving memory on unload (or refused while loading) keeps its stored
    // links untouched.
    if (isUnloading() || viewAllRefCount() < 2)
        return;
    removeAll();
}

// Calls op on the members from start to end, zero-based and both included: (2, 4) reaches three
// members. An end of -1 means the whole list and is accepted only with a start of 0. An end past
// the last member just stops there.
void SHAPE_LIST::forEachInRange(int32_t start_gc_idx, int32_t end_gc_idx,
                                const std::function<void(GEOM_COMP *)> &op)
{
    if (errorPending())
        return;
    if (end_gc_idx == -1) {
        if (start_gc_idx != 0)
            return;
        end_gc_idx = viewCount() - 1;
    }
    // An empty list asked for as a whole leaves here too, since its end index came out as -1.
    if (start_gc_idx < 0 || end_gc_idx < start_gc_idx)
        return;
    // The walk moves the list's own current position, so the caller's is saved first and put back
    // afterwards. An op that walks this same list has to save and restore it likewise.
    pushPosition();
    if (errorPending())
        return;
    GEOM_COMP *member = nullptr;
    Boolean found = FALSE;
    int32_t index = 0;
    // An error raised by op ends the walk, so the members behind the failing one stay as they were
    // while those before it are already changed.
    for (viewFirst(&member, &found); found && !errorPending() && index <= end_gc_idx;
         viewNext(&member, &found), ++index) {
        // A null member ends the walk here, whereas membersOf skips it and goes on.
        if (member == nullptr)
            break;
        if (index >= start_gc_idx)
            op(member);
    }
    popPosition();
}

void SHAPE_LIST::moveBy(float dx, float dy, int32_t start_gc_idx, int32_t end_gc_idx)
{
    // Both distances must be tiny for the move to be dropped: (0.0005, 2) still moves the members.
    if (std::fabs(dx) < 0.001f && std::fabs(dy) < 0.001f)
        return;
    const FLOAT_POINT delta(dx, dy);
    forEachInRange(start_gc_idx, end_gc_idx, [&](GEOM_COMP *m) { m->moveBy(delta); });
}

void SHAPE_LIST::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor, int32_t s, int32_t e)
{
    forEachInRange(s, e, [&](GEOM_COMP *m) { m->scale(x_factor, y_factor, anchor); });
}

void SHAPE_LIST::scale(float x_factor, float y_factor, const LONG_POINT &anchor_point, int32_t s, int32_t e)
{
    forEachInRange(s, e, [&](GEOM_COMP *m) { m->scale(x_factor, y_factor, anchor_point); });
}

void SHAPE_LIST::shear(float x_factor, float y_factor, const FLOAT_POINT &anchor, int32_t s, int32_t e)
{
    forEachInRange(s, e, [&](GEOM_COMP *m) { m->shear(x_factor, y_factor, anchor); });
}

void SHAPE_LIST::shear(float x_factor, float y_factor, const LONG_POINT &anchor_point, int32_t s, int32_t e)
{
    forEachInRange(s, e, [&](GEOM_COMP *m) { m->shear(x_factor, y_factor, anchor_point); });
}

void SHAPE_LIST::rotate(float angle_in_radians, const FLOAT_POINT &anchor, int32_t s, int32_t e)
{
    const float c = std::cos(angle_in_radians), sn = std::sin(angle_in_radians);
    // The direction is a vector, not a position, so it turns about the origin and the anchor plays
    // no part. A quarter turn takes (1, 0) to (0, 1), apart from rounding.
    forEachInRange(s, e, [&](GEOM_COMP *m) {
        m->rotate(angle_in_radians, anchor);
        POLYSTR *shape = directedShape(m);
        if (shape == nullptr || errorPending())
            return;
        const FLOAT_POINT d = *shape->viewFacetNormal();
        const FLOAT_POINT turned(d.x * c - d.y * sn, d.y * c + d.x * sn);
        shape->setFacetNormal(&turned);
    });
}

void SHAPE_LIST::rotate(float angle_in_radians, const LONG_POINT &anchor, int32_t s, int32_t e)
{
    // Goes through the float overload so that the direction vectors are turned here as well.
    rotate(angle_in_radians, FLOAT_POINT(float(anchor.x), float(anchor.y)), s, e);
}

void SHAPE_LIST::flip(float flip_angle_in_radians, const FLOAT_POINT &anchor, int32_t s, int32_t e)
{
    forEachInRange(s, e, [&](GEOM_COMP *m) { m->flip(flip_angle_in_radians, anchor); });
}

void SHAPE_LIST::flip(float flip_angle_in_radians, const LONG_POINT &anchor_point, int32_t s, int32_t e)
{
    forEachInRange(s, e, [&](GEOM_COMP *m) { m->flip(flip_angle_in_radians, anchor_point); });
}

void SHAPE_LIST::bilinear(Boolean flag, float coefficients[6], int32_t s, int32_t e)
{
    forEachInRange(s, e, [&](GEOM_COMP *m) { m->bilinear(flag, coefficients); });
}

void SHAPE_LIST::bilinear(const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3, const LONG_POINT &p4,
                          int32_t s, int32_t e)
{
    forEachInRange(s, e, [&](GEOM_COMP *m) { m->bilinear(p1, p2, p3, p4); });
}

void SHAPE_LIST::perspective(const float m[9], int32_t s, int32_t e)
{
    forEachInRange(s, e, [&](GEOM_COMP *g) { g->perspective(m); });
}

void SHAPE_LIST::transform(int32_t s, int32_t e)
{
    forEachInRange(s, e, [](GEOM_COMP *m) { m->transform(); });
}

void SHAPE_LIST::copyAttributes(GEOM_COMP *from)
{
    forEachInRange(0, -1, [&](GEOM_COMP *m) { m->copyAttributes(from); });
}

void SHAPE_LIST::deleteAll()
{
    std::vector<GEOM_COMP *> members;
    // The members are gathered before removeAll because the links are the way to reach them, and
    // unlinked before deletion so that the list does not hold freed shapes.
    forEachInRange(0, -1, [&](GEOM_COMP *m) { members.push_back(m); });
    removeAll();
    // A shape listed twice is deleted once.
    deleteShapesOnce(members, {});
}

void SHAPE_LIST::deleteShapesOnce(const std::vector<GEOM_COMP *> &shapes, const std::vector<GEOM_COMP *> &keep)
{
    // Sets: a page of text deletes thousands of glyphs at once.
    ADDRESS_SET kept, gone;
    for (GEOM_COMP *m : keep)
        kept.insert(m);
    for (GEOM_COMP *m : shapes) {
        if (kept.contains(m) || gone.contains(m))
            continue;
        gone.insert(m);
        // The stopping point is dropped before the delete; otherwise a new shape allocated at the
        // same address could be mistaken for the member to resume at.
        forgetIncremental(m);
        delete m;
    }
}

uint16_t SHAPE_LIST::viewFirstType()
{
    GEOM_COMP *first = nullptr;
    Boolean found = FALSE;
    pushPosition();
    viewFirst(&first, &found);
    popPosition();
    // An empty list, or a null first member, gives 0.
    return (found && first != nullptr) ? uint16_t(first->viewType()) : 0;
}

// An empty range leaves the empty start box in place, which the caller can tell by bottom being
// less than top.
void SHAPE_LIST::viewBoundingBox(FLOAT_BBOX *box, int32_t s, int32_t e)
{
    *box = FLOAT_BBOX(0, 0, -1, -1);
    forEachInRange(s, e, [&](GEOM_COMP *m) {
        FLOAT_BBOX b;
        m->viewBBox(b);
        widen(*box, b);
    });
}

void SHAPE_LIST::viewBoundingBox(BBOX *box, int32_t s, int32_t e)
{
    *box = BBOX(0, 0, -1, -1);
    forEachInRange(s, e, [&](GEOM_COMP *m) {
        BBOX b;
        m->viewBBox(b);
        widen(*box, b);
    });
}

void SHAPE_LIST::setAntiAlias(Boolean anti_alias)
{
    forEachInRange(0, -1, [&](GEOM_COMP *m) { m->setAntiAlias(anti_alias); });
}

void SHAPE_LIST::setFrequency(float pt_interval, int32_t s, int32_t e)
{
    forEachInRange(s, e, [&](GEOM_COMP *m) { m->setFrequency(pt_interval); });
}

void SHAPE_LIST::setSubSampling(int16_t factor, int32_t s, int32_t e)
{
    forEachInRange(s, e, [&](GEOM_COMP *m) { m->setSubSampling(factor); });
}

void SHAPE_LIST::resetTransform()
{
    forEachInRange(0, -1, [](GEOM_COMP *m) { m->resetTransform(); });
}

void SHAPE_LIST::copyTransforms(SHAPE_LIST *other, int32_t s, int32_t e) { pairTransforms(other, s, e, false); }

void SHAPE_LIST::multiplyTransforms(SHAPE_LIST *other, int32_t s, int32_t e) { pairTransforms(other, s, e, true); }

// Gives each member in the range the matrix of its partner in other, either replacing its own or
// multiplied onto it, and then applies it with transform(). Without partners nothing happens.
void SHAPE_LIST::pairTransforms(SHAPE_LIST *other, int32_t s, int32_t e, bool multiply)
{
    if (other == nullptr)
        return;
    // The partners are gathered first: other may be this very list, whose
    // position the walk below owns.
    std::vector<GEOM_COMP *> partners;
    other->forEachInRange(0, -1, [&](GEOM_COMP *m) { partners.push_back(m); });
    if (errorPending() || partners.empty())
        return;
    if (e == -1 && s == 0)
        e = viewCount() - 1;
    // Copies of the partners' matrices, so that a member paired with itself
    // or with an earlier member reads the transform as it was.
    std::vector<std::array<float, 9>> matrices(partners.size());
    for (size_t i = 0; i < partners.size(); ++i) {
        float *m = nullptr;
        partners[i]->viewTransform(&m);
        std::copy(m, m + 9, matrices[i].begin());
    }
    // Partners are matched by position in the list, not within the range: with s = 3 the first
    // member handled takes partner 3.
    int32_t index = s;
    forEachInRange(s, e, [&](GEOM_COMP *member) {
        // Members beyond the last partner share its matrix. With 5 members and 2 partners the
        // matrices used are 0, 1, 1, 1, 1.
        const std::array<float, 9> &pair = matrices[std::min(size_t(index), matrices.size() - 1)];
        ++index;
        if (multiply) {
            member->multiplyTransform(pair.data());
        } else {
            float *m = nullptr;
            member->viewTransform(&m);
            // viewTransform hands back a pointer to the member's own nine floats, so this
            // overwrites the matrix in place.
            std::copy(pair.begin(), pair.end(), m);
        }
        if (!errorPending())
            member->transform();
    });
}

// Averages the knots, not the area, so a member with many knots pulls the result towards itself.
// Knots (0, 0), (2, 0) and (4, 3) give (2, 1).
void SHAPE_LIST::viewCentroid(FLOAT_POINT *out, int32_t start_gc_idx, int32_t end_gc_idx)
{
    // Sums in double: a float sum of many far-off vertices loses the mean.
    double sum_x = 0.0;
    double sum_y = 0.0;
    int64_t count = 0;
    forEachInRange(start_gc_idx, end_gc_idx, [&](GEOM_COMP *m) {
        auto *shape = dynamic_cast<ANALYTIC_SHAPE *>(m);
        // Members that are not analytic shapes have no knots to offer and do not count.
        if (shape == nullptr)
            return;
        const int32_t n = shape->viewNumPoints();
        for (int32_t i = 0; i < n && !errorPending(); ++i) {
            const FLOAT_POINT p = shape->viewKnot(i);
            sum_x += p.x;
            sum_y += p.y;
            ++count;
        }
    });
    // After an error *out keeps its old value instead of receiving a mean of part of the knots.
    if (errorPending() || out == nullptr)
        return;
    if (count == 0) {
        *out = FLOAT_POINT(0.0f, 0.0f);
        return;
    }
    *out = FLOAT_POINT(static_cast<float>(sum_x / static_cast<double>(count)),
                       static_cast<float>(sum_y / static_cast<double>(count)));
}

// Gives the number of mask bytes for a box sampled at every step-th position: -1 for a step below
// 1, 0 for an empty box. loadInterior relies on the difference, reporting the first as an invalid
// call and accepting the second.
int64_t SHAPE_LIST::interiorMaskSize(const BBOX &box, int step)
{
    if (step < 1)
        return -1;
    if (box.bottom < box.top || box.right < box.left)
        return 0;
    // 64-bit: a 32-bit width or height (and their product) overflows for
    // boxes spanning the coordinate range.
    const int64_t width = static_cast<int64_t>(box.right) - box.left + 1;
    const int64_t height = static_cast<int64_t>(box.bottom) - box.top + 1;
    // Each row's width is divided and rounded down before the rows are multiplied in, and the
    // product is divided once more. Width 10, height 3 and step 4 give 3 * 2 / 4 = 1.
    return height * (width / step) / step;
}

// Combines the masks of all members into buf, which must hold interiorMaskSize(box, step) bytes.
// Each member draws into a scratch mask that is then ORed in, so a later member cannot erase what
// an earlier one set.
void SHAPE_LIST::loadInterior(Otype type, char *buf, const BBOX &box, const int &step)
{
    static const char where[] = "SHAPE_LIST::loadInterior( Otype, char *, const BBOX&,const int&  )";
    if (errorPending())
        return;
    const int64_t n = interiorMaskSize(box, step);
    if (n < 0 || buf == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    // Matters where size_t is narrower than 64 bits; the cast below would otherwise cut the size
    // short.
    if (static_cast<uint64_t>(n) > SIZE_MAX) {
        reportOutOfMemory(where);
        return;
    }
    const size_t size = static_cast<size_t>(n);
    // Cleared before the members are visited, so an empty list gives an all-zero mask.
    std::fill(buf, buf + size, 0);
    if (size == 0)
        return;
    std::vector<char> scratch;
    // The vector reports a failed allocation by throwing, while callers look for a pending error,
    // so the exception is turned into one here.
    try {
        scratch.assign(size, 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(where);
        return;
    }
    forEachInRange(0, -1, [&](GEOM_COMP *m) {
        // The scratch mask is not cleared between members. Bytes a member leaves alone still hold
        // an earlier mask that is already in buf, so ORing them in again changes nothing.
        m->loadInterior(type, scratch.data(), box, step);
        if (errorPending())
            return;
        for (size_t i = 0; i < size; ++i)
            buf[i] = static_cast<char>(buf[i] | scratch[i]);
    });
}

namespace {

const char W_DUPLICATE[] = "Status_Code duplicate(SHAPE_LIST ** duplicated_ptr_ptr)";

// The members of a list, in order (a member listed twice appears twice).
std::vector<GEOM_COMP *> membersOf(SHAPE_LIST &list)
{
    // An error cuts the walk short and the vector then holds just part of the members, so callers
    // test errorPending() before using it.
    std::vector<GEOM_COMP *> out;
    list.pushPosition();
    GEOM_COMP *m = nullptr;
    Boolean found = FALSE;
    for (list.viewFirst(&m, &found); found && !errorPending(); list.viewNext(&m, &found))
        if (m != nullptr)
            out.push_back(m);
    list.popPosition();
    return out;
}

// Copies of the members, in order; a member reached twice is copied once
// (here, and through the entity table across lists while a pass is under
// way).  On an error the copies made here outside a pass are deleted and
// the result is empty.
std::vector<GEOM_COMP *> duplicateMembers(const std::vector<GEOM_COMP *> &members)
{
    std::vector<GEOM_COMP *> copies;
    std::vector<GEOM_COMP *> made;
    for (GEOM_COMP *m : members) {
        GEOM_COMP *copy = nullptr;
        // copies[i] belongs to members[i], so a match among the earlier members gives the copy to
        // reuse. For members A, B, A the result is A', B', A', and made holds A' and B' once each,
        // so the cleanup cannot delete one twice.
        for (size_t i = 0; i < copies.size() && copy == nullptr; ++i)
            if (members[i] == m)
                copy = copies[i];
        if (copy == nullptr) {
            m->duplicate(&copy);
            if (errorPending() || copy == nullptr)
                break;
            // The direction goes along with a straight-segment copy.
            POLYSTR *directed = directedShape(m);
            // The copy's type is tested before the cast for the same reason as in directedShape.
            auto *copied = copy->viewType() == SHAPE_CODE_POLYSTR ? dynamic_cast<POLYSTR *>(copy) : nullptr;
            if (directed != nullptr && copied != nullptr)
                copied->setFacetNormal(directed->viewFacetNormal());
            if (!PERS_OBJECT::entityTableExists())
                made.push_back(copy);
        }
        copies.push_back(copy);
    }
    // The sizes are compared because a null copy ends the loop early even when no error was
    // raised.
    if (errorPending() || copies.size() != members.size()) {
        NESTED_LEVEL cleanup;
        for (GEOM_COMP *c : made)
            delete c;
        return {};
    }
    return copies;
}

} // namespace

// Hands out a new list holding copies of the members. While an entity table exists, a list that
// was copied before is answered with that earlier copy and *is_new FALSE, so shared lists stay
// shared among the copies.
void SHAPE_LIST::duplicate(SHAPE_LIST **duplicated_ptr_ptr, PERS_OBJECT *owner, Boolean *is_new)
{
    CALL_GUARD guard;
    if (duplicated_ptr_ptr == nullptr) {
        reportInvalidInvocation(W_DUPLICATE);
        return;
    }
    SHAPE_LIST *copy = nullptr;
    PERS_OBJECT *found = nullptr;
    int32_t found_id = -1;
    if (PERS_OBJECT::entityTableExists() && PERS_OBJECT::viewEntityCopy(viewObjectId(), &found, &found_id)) {
        // The table can know the copy by its id alone; the object is then fetched from the owner's
        // file, and without a file the call fails.
        if (found == nullptr) {
            PERS_OBJECT_FILE *file = owner != nullptr ? owner->viewFile() : nullptr;
            if (file == nullptr) {
                reportError(ERR_NO_OBJECT_RECORD, "No record of the object exists", W_DUPLICATE);
                return;
            }
            file->viewObject(found_id, &found);
            if (errorPending())
                return;
        }
        // The object may have come from storage, so its class is checked before it is used as a
        // list.
        copy = dynamic_cast<SHAPE_LIST *>(found);
        if (copy == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", W_DUPLICATE);
            return;
        }
        // The earlier copy already holds the members' copies.
        *duplicated_ptr_ptr = copy;
        if (is_new != nullptr)
            *is_new = FALSE;
        return;
    }
    if (errorPending())
        return;
    const std::vector<GEOM_COMP *> members = membersOf(*this);
    if (errorPending())
        return;
    copy = new (std::nothrow) SHAPE_LIST(newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(W_DUPLICATE);
        return;
    }
    // Entered before the members are copied, so that a reference back to this list met on the way
    // finds this copy instead of starting another.
    if (PERS_OBJECT::entityTableExists())
        PERS_OBJECT::addToEntityTable(viewObjectId(), copy);
    std::vector<GEOM_COMP *> copies;
    if (!errorPending())
        copies = duplicateMembers(members);
    for (GEOM_COMP *c : copies) {
        if (errorPending())
            break;
        copy->addAtEnd(c);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // Outside a pass nothing else refers to the copy, so its members and the list itself are
        // deleted, after unlinking. During a pass the entity table may still name them, so they
        // are left alone.
        if (!PERS_OBJECT::entityTableExists()) {
            copy->removeAll();
            deleteShapesOnce(copies, {});
            delete copy;
        }
        return;
    }
    *duplicated_ptr_ptr = copy;
    if (is_new != nullptr)
        *is_new = TRUE;
}

// Replaces the target's members with copies of this list's members and deletes the old ones. The
// target list object itself stays, so pointers to it remain good.
void SHAPE_LIST::copyInto(SHAPE_LIST *target, PERS_OBJECT *)
{
    CALL_GUARD guard;
    if (target == nullptr || target == this) {
        reportInvalidInvocation("SHAPE_LIST::copyInto( SHAPE_LIST *, owner )");
        return;
    }
    const std::vector<GEOM_COMP *> members = membersOf(*this);
    if (errorPending())
        return;
    const std::vector<GEOM_COMP *> old = membersOf(*target);
    if (errorPending())
        return;
    // All copies are made before the target is touched, so a failure up to this point leaves it
    // with its old members.
    const std::vector<GEOM_COMP *> copies = duplicateMembers(members);
    if (errorPending())
        return;
    target->removeAll();
    for (GEOM_COMP *c : copies) {
        if (errorPending())
            break;
        target->addAtEnd(c);
    }
    if (errorPending())
        return;
    // Delete each old member once, keeping any that is also a copy now
    // held (a pass can hand the same object back).
    deleteShapesOnce(old, copies);
}

// The member the incremental loaders stopped at, shared by all lists
// (one incremental load runs to its end before another starts).  Only
// compared, never used, unless it is found in the list walked.
static GEOM_COMP *incrementalMember = nullptr;

void SHAPE_LIST::forgetIncremental(GEOM_COMP *member)
{
    // A null argument forgets the stopping point whatever it is; otherwise it goes only if it is
    // the given member.
    if (member == nullptr || incrementalMember == member)
        incrementalMember = nullptr;
}

// Loads one member per call; the caller repeats the call while *is_complete_ptr comes back FALSE.
// With three different members the first call loads the first, remembers the second and answers
// FALSE; the third call loads the last, clears the stopping point and answers TRUE.
void SHAPE_LIST::loadIncrementally(Boolean *is_complete_ptr, const std::function<void(GEOM_COMP *)> &load)
{
    if (is_complete_ptr == nullptr) {
        reportInvalidInvocation("SHAPE_LIST::loadInterior( PIX_VEC_LIST *, Boolean * )");
        return;
    }
    *is_complete_ptr = TRUE;
    if (errorPending())
        return;
    const std::vector<GEOM_COMP *> members = membersOf(*this);
    if (errorPending()) {
        incrementalMember = nullptr;
        return;
    }
    size_t at = 0;
    if (incrementalMember != nullptr) {
        at = static_cast<size_t>(std::find(members.begin(), members.end(), incrementalMember) - members.begin());
        // The stopping point lies in another list, so nothing is loaded, the answer is TRUE and
        // the stopping point stays for the list it belongs to.
        if (at == members.size())
            return;
    } else if (members.empty()) {
        return;
    }
    GEOM_COMP *member = members[at];
    // Stored before loading, so that a member that does not finish is the one resumed next time.
    incrementalMember = member;
    load(member);
    if (errorPending()) {
        incrementalMember = nullptr;
        return;
    }
    // The member itself cleared the flag because it has more to load, so the stopping point stays
    // on it.
    if (!*is_complete_ptr)
        return;
    if (at + 1 < members.size()) {
        incrementalMember = members[at + 1];
        *is_complete_ptr = FALSE;
    } else {
        incrementalMember = nullptr;
    }
}

void SHAPE_LIST::loadInterior(PIX_VEC_LIST *list, Boolean *is_complete_ptr)
{
    // The member receives the same flag as the caller of this method; clearing it is how it asks
    // to be called again.
    loadIncrementally(is_complete_ptr, [&](GEOM_COMP *m) { m->loadInterior(list, is_complete_ptr); });
}

void SHAPE_LIST::loadPointPath(POINT_ARRAY *array, Boolean *is_complete_ptr)
{
    loadIncrementally(is_complete_ptr, [&](GEOM_COMP *m) { m->loadPointPath(array, is_complete_ptr); });
}

void SHAPE_LIST::loadInteriorWithSoftEdge(Otype type, char *buf, const BBOX &box, const int32_t soft,
                                          const Boolean invert, const int step, int32_t start_gc_idx,
                                          int32_t end_gc_idx)
{
    // Unlike loadInterior, members work straight on the caller's buffer one after the other, which
    // is neither cleared nor combined through a scratch mask here.
    forEachInRange(start_gc_idx, end_gc_idx,
                   [&](GEOM_COMP *m) { m->loadInteriorWithSoftEdge(type, buf, box, soft, invert, step); });
}

void SHAPE_LIST::_calPerspectiveBBox(const float m[9], FLOAT_BBOX *box, int32_t start_gc_idx, int32_t end_gc_idx)
{
    if (box == nullptr)
        return;
    // The union grows in a local box and is stored once at the end; the box of a member that
    // raised an error is left out of it.
    FLOAT_BBOX all(0, 0, -1, -1);
    forEachInRange(start_gc_idx, end_gc_idx, [&](GEOM_COMP *g) {
        FLOAT_BBOX b;
        g->_calPerspectiveBBox(m, b);
        if (!errorPending())
            widen(all, b);
    });
    *box = all;
}

// The result is a failure flag: TRUE when an error is pending before or after the walk, FALSE when
// the members were handled.
Boolean SHAPE_LIST::addBorderShapes(SHAPE_LIST *out, float inner_width, float outer_width, SHAPE_LIST *reference,
                                    int32_t start_gc_idx, int32_t end_gc_idx)
{
    if (errorPending())
        return TRUE;
    forEachInRange(start_gc_idx, end_gc_idx,
                   [&](GEOM_COMP *m) { m->loadBorderShapeInto(out, inner_width, outer_width, reference); });
    return errorPending() ? TRUE : FALSE;
}

// Strings the knots and loop sizes of all members together into one new shape, which the caller
// owns. Members with loops {4} and {3, 3} give 10 knots and loops {4, 3, 3}. This list keeps its
// members, and *out stays null on a failure.
void SHAPE_LIST::mergeIntoOneShape(CONTROLLED_STR **out)
{
    static const char where[] = "SHAPE_LIST::mergeIntoOneShape( CONTROLLED_STR ** )";
    CALL_GUARD guard;
    if (out == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    *out = nullptr;
    const std::vector<GEOM_COMP *> members = membersOf(*this);
    if (errorPending())
        return;
    if (members.empty()) {
        reportInvalidInvocation(where);
        return;
    }
    std::vector<FLOAT_POINT> points;
    std::vector<uint32_t> loops;
    for (GEOM_COMP *m : members) {
        auto *shape = dynamic_cast<ANALYTIC_SHAPE *>(m);
        // One member that is not an analytic shape refuses the whole merge.
        if (shape == nullptr) {
            reportInvalidInvocation(where);
            return;
        }
        uint32_t count = 0;
        PERSD_ARRAY *sizes = nullptr;
        shape->viewNumPtsOfLoops(count, &sizes);
        const int32_t knots = shape->viewNumPoints();
        if (errorPending())
            return;
        // Loop sizes read from a stored shape are checked against its
        // knots before any knot is read by them.
        uint64_t total = 0;
        // The sizes are read as 32-bit values, so the array must have 4-byte elements and at least
        // count of them, or the reads below would run past its end.
        std::vector<uint32_t> own;
        if (sizes == nullptr || sizes->viewElementSize() != 4 ||
            static_cast<int64_t>(count) > static_cast<int64_t>(sizes->viewElementCount())) {
            reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", where);
            return;
        }
        for (uint32_t i = 0; i < count; ++i) {
            own.push_back(getU32(sizes->viewData(), 4 * static_cast<size_t>(i)));
            // Summed in 64 bits, so that huge stored sizes cannot wrap round to a total that
            // happens to match the knots.
            total += own.back();
        }
        if (knots < 0 || total != static_cast<uint64_t>(knots)) {
            reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", where);
            return;
        }
        for (int32_t i = 0; i < knots; ++i)
            points.push_back(shape->viewKnot(i));
        loops.insert(loops.end(), own.begin(), own.end());
    }
    // The constructor takes its point count as a 32-bit signed number, so larger totals are
    // refused before the casts.
    if (points.size() > static_cast<size_t>(INT32_MAX) || loops.size() > static_cast<size_t>(INT32_MAX)) {
        reportOutOfMemory(where);
        return;
    }
    auto *merged = new (std::nothrow)
        CONTROLLED_STR(TRUE, points.data(), static_cast<int32_t>(points.size()), CONTROLLED_STR::newArgs());
    if (merged == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    if (!errorPending())
        merged->setNumPtsOfLoops(static_cast<uint32_t>(loops.size()), loops.data());
    // The first member alone supplies the attributes and, if it has one, the direction; those of
    // the others do not carry over.
    if (!errorPending())
        merged->copyAttributes(members.front());
    if (POLYSTR *directed = directedShape(members.front()); directed != nullptr && !errorPending())
        merged->setFacetNormal(directed->viewFacetNormal());
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete merged;
        return;
    }
    *out = merged;
}

Boolean SHAPE_LIST::anyMember(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float t)
{
    Boolean any = FALSE;
    // The walk goes on after a hit, so later members are still asked. An empty list answers FALSE.
    forEachInRange(0, -1, [&](GEOM_COMP *m) {
        if (m->viewRecordedTransform(file_a, file_b, t))
            any = TRUE;
    });
    return any;
}

Boolean SHAPE_LIST::allMembers()
{
    Boolean all = TRUE;
    forEachInRange(0, -1, [&](GEOM_COMP *m) {
        // Once one open member is found, isClosed is no longer called for the rest. An empty list
        // answers TRUE.
        if (all && !m->isClosed())
            all = FALSE;
    });
    return all;
}

void SHAPE_LIST::setMark(uint8_t mark)
{
    // Any nonzero mark switches the setting on.
    forEachInRange(0, -1, [&](GEOM_COMP *m) { m->setKeepKnots(mark != 0 ? TRUE : FALSE); });
}

void SHAPE_LIST::showBand()
{
    forEachInRange(0, -1, [](GEOM_COMP *m) { m->showKnots(); });
}

void SHAPE_LIST::hideBand()
{
    forEachInRange(0, -1, [](GEOM_COMP *m) { m->hideKnots(); });
}

// The numbered boxes stand for member settings: the first is the display box, the second the
// interior box and the fourth the knot box.
void SHAPE_LIST::setFirstBox(const BBOX &box)
{
    forEachInRange(0, -1, [&](GEOM_COMP *m) { m->setDisplayBBox(box); });
}

void SHAPE_LIST::setSecondBox(const BBOX &box)
{
    forEachInRange(0, -1, [&](GEOM_COMP *m) { m->setInteriorBBox(box); });
}

void SHAPE_LIST::setFourthBox(const BBOX &box)
{
    forEachInRange(0, -1, [&](GEOM_COMP *m) { m->setKnotBBox(box); });
}

// The use calls start what the drop calls of the same number end: initForDisplay is matched by
// endDisplay, and the second and fourth boxes follow the same pattern.
void SHAPE_LIST::useFirstBox()
{
    forEachInRange(0, -1, [](GEOM_COMP *m) { m->initForDisplay(); });
}

void SHAPE_LIST::useSecondBox()
{
    forEachInRange(0, -1, [](GEOM_COMP *m) { m->initForLoadInterior(1); });
}

void SHAPE_LIST::useFourthBox(float factor)
{
    forEachInRange(0, -1, [&](GEOM_COMP *m) { m->initForKnots(factor); });
}

void SHAPE_LIST::dropFirstBox()
{
    forEachInRange(0, -1, [](GEOM_COMP *m) { m->endDisplay(); });
}

void SHAPE_LIST::dropSecondBox()
{
    forEachInRange(0, -1, [](GEOM_COMP *m) { m->endLoadInterior(); });
}

void SHAPE_LIST::dropThirdBox(Boolean drop)
{
    // The third box belongs to the rubber band; the flag is passed through to the members
    // unchanged.
    forEachInRange(0, -1, [&](GEOM_COMP *m) { m->endRubberBand(drop); });
}

void SHAPE_LIST::dropFourthBox()
{
    forEachInRange(0, -1, [](GEOM_COMP *m) { m->endKnots(); });
}

// Replaces the members by one merged shape for each group of nearly equal directions. Each round
// takes the first remaining member, collects those that agree with it, merges them and carries on
// with the rest.
void SHAPE_LIST::mergeByDirection()
{
    static const char where[] = "SHAPE_LIST::mergeByDirection( )";
    CALL_GUARD guard;
    if (errorPending())
        return;
    std::vector<GEOM_COMP *> rest = membersOf(*this);
    if (errorPending())
        return;
    // Checked for the whole list beforehand, so a member without a direction refuses the call with
    // nothing changed, and the loops below can dereference the direction without a test.
    for (GEOM_COMP *m : rest)
        if (directedShape(m) == nullptr) {
            reportInvalidInvocation(where);
            return;
        }
    // Every group is merged before anything is deleted, so that a failure
    // part-way leaves the members as they were.
    std::vector<CONTROLLED_STR *> built;
    std::vector<GEOM_COMP *> merged_members;
    while (!rest.empty() && !errorPending()) {
        const FLOAT_POINT d = *directedShape(rest.front())->viewFacetNormal();
        std::vector<GEOM_COMP *> group, others;
        for (GEOM_COMP *m : rest) {
            const FLOAT_POINT e = *directedShape(m)->viewFacetNormal();
            // Members are compared with the first of the group, not with each other, so a group
            // cannot drift: with equal y, x values of 0, 0.04 and 0.08 put the third in a group of
            // its own. The first member is taken without comparing, even if its direction is not a
            // number, so rest shrinks every round and the loop ends.
            const bool agrees = m == rest.front() || (std::fabs(e.x - d.x) <= 0.05f && std::fabs(e.y - d.y) <= 0.05f);
            (agrees ? group : others).push_back(m);
        }
        // mergeIntoOneShape works on a whole list, so the group is linked into a temporary one for
        // the call.
        auto *scratch = new (std::nothrow) SHAPE_LIST(newArgs());
        if (scratch == nullptr) {
            reportOutOfMemory(where);
            break;
        }
        for (GEOM_COMP *m : group)
            if (!errorPending())
                scratch->addAtEnd(m);
        CONTROLLED_STR *one = nullptr;
        if (!errorPending())
            scratch->mergeIntoOneShape(&one);
        // The scratch list only borrows the group.
        if (errorPending()) {
            NESTED_LEVEL unlink;
            scratch->removeAll();
        } else {
            scratch->removeAll();
        }
        delete scratch;
        if (one != nullptr)
            built.push_back(one);
        // Collects the originals of every merged group; they are deleted together at the end.
        merged_members.insert(merged_members.end(), group.begin(), group.end());
        // others kept the list order, so the groups, and later the merged shapes, follow the order
        // in which their first members stood.
        rest.swap(others);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        for (CONTROLLED_STR *b : built)
            delete b;
        return;
    }
    // From here on the old members go: unlinked first, then deleted once each even if listed
    // twice, and only then are the merged shapes linked in.
    removeAll();
    deleteShapesOnce(merged_members, {});
    for (CONTROLLED_STR *b : built)
        if (!errorPending())
            addAtEnd(b);
}
