// The list walks of the lens editor: a list's position saved on entry and
// put back on every way out, also with a failure pending, so that the
// editor never disturbs another walker of the same list.
#pragma once

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/picture/picture.h"

#include <cstdint>
#include <vector>

#include "picture/op_bases/int_object.h"

class SAVED_LIST_POSITION {
public:
    explicit SAVED_LIST_POSITION(PERS_LINKED_LIST *list) : m_list(list)
    {
        if (m_list != nullptr)
            m_list->pushPosition();
    }
    ~SAVED_LIST_POSITION()
    {
        if (m_list == nullptr)
            return;
        NESTED_LEVEL keep;
        m_list->popPosition();
    }
    SAVED_LIST_POSITION(const SAVED_LIST_POSITION &) = delete;
    SAVED_LIST_POSITION &operator=(const SAVED_LIST_POSITION &) = delete;

private:
    PERS_LINKED_LIST *m_list;
};

// The list's count, 0 for none.
inline uint32_t listCount(PERS_LINKED_LIST *list)
{
    // A damaged count below zero stands for an empty list.
    int32_t count = list != nullptr ? list->viewCount() : 0;
    return count > 0 ? uint32_t(count) : 0;
}

// The member at the index as MEMBER (null past the end, for another class
// or with a failure pending); the list's position is put back.
template <class MEMBER> MEMBER *listMemberAt(PERS_LINKED_LIST *list, uint32_t index)
{
    if (list == nullptr || index >= listCount(list))
        return nullptr;
    SAVED_LIST_POSITION keep(list);
    PERS_OBJECT *member = nullptr;
    list->PERS_LINKED_LIST::viewAt(index, &member);
    if (errorPending() || !isPersObjectRef(member))
        return nullptr;
    return dynamic_cast<MEMBER *>(member);
}

// The picture's root; null with an error pending when it has none or it is
// not a picture root.
inline PICTURE_ROOT *pictureRootOf(PICTURE *picture)
{
    PERS_OBJECT *object = nullptr;
    picture->viewRoot(&object);
    if (errorPending() || object == nullptr)
        return nullptr;
    auto *root = dynamic_cast<PICTURE_ROOT *>(object);
    if (root == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "The root of the file is not a picture root", "PICTURE::viewRoot( )");
    return root;
}

// The picture's current list of layers, a layer's graphics and lenses;
// null for none (errors stay pending).
inline PERS_LINKED_LIST *layerListOf(PICTURE *picture)
{
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(picture, &layers);
    return layers;
}

inline PERS_LINKED_LIST *graphicListOf(OP_LAYER *layer)
{
    GRAPHIC_LIST *graphics = nullptr;
    layer->viewGraphicList(&graphics);
    return graphics;
}

inline PERS_LINKED_LIST *lensListOf(OP_LAYER *layer)
{
    LENS_LIST *lenses = nullptr;
    layer->viewLensList(&lenses);
    return lenses;
}

// The members of one list as the scan last walked it, so that a step takes
// its object by index without walking the list again.  A snapshot is only
// a guide: a member is used only while it is still a live object of the
// same owner, and a list whose count changed is walked again.
struct LIST_SNAPSHOT {
    PERS_LINKED_LIST *list = nullptr;
    int32_t count = -1;
    std::vector<INT_OBJECT *> members;

    void forget()
    {
        list = nullptr;
        count = -1;
        members.clear();
    }
    void take(PERS_LINKED_LIST *from)
    {
        forget();
        SAVED_LIST_POSITION keep(from);
        PERS_OBJECT *member = nullptr;
        Boolean found = FALSE;
        for (from->PERS_LINKED_LIST::viewFirst(&member, &found); found && !errorPending();
             from->PERS_LINKED_LIST::viewNext(&member, &found))
            members.push_back(isPersObjectRef(member) ? dynamic_cast<INT_OBJECT *>(member) : nullptr);
        if (errorPending())
            return forget();
        list = from;
        count = from->viewCount();
    }
    // The member at the index as MEMBER; null past the end, for another
    // class, or for one that no longer belongs to the owner (when given).
    template <class MEMBER> MEMBER *at(PERS_LINKED_LIST *from, uint32_t index, INT_OBJECT *owner)
    {
        if (from == nullptr || index >= listCount(from))
            return nullptr;
        for (int pass = 0; pass < 2; ++pass) {
            if (list != from || count != from->viewCount() || pass == 1)
                take(from);
            if (errorPending() || index >= members.size())
                return nullptr;
            INT_OBJECT *member = members[index];
            // viewRef1 answers only for a live object, so the owner test
            // is also the liveness test.
            if (member != nullptr && (owner != nullptr ? member->viewRef1() == owner : INT_OBJECT::isLive(member)))
                return dynamic_cast<MEMBER *>(member);
        }
        return nullptr;
    }
};
