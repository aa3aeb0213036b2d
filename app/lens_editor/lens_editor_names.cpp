// The lens editor's names: labels, default names, renaming, and the object
// whose settings the palette's controls show.
#include "app/lens_editor/lens_editor.h"

#include "app/lens_editor/lens_editor_lists.h"
#include "editor/operation_names.h"
#include "foundation/listed_members.h"
#include "picture/objects/graphic.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"

#include <cstring>

namespace {

// The longest label of a layer; each level deeper is two shorter.
constexpr size_t LAYER_LABEL_LIMIT = 13;

// The length of at most `limit` bytes of the name that does not end inside
// a multibyte character.
size_t labelCut(const std::string &name, size_t limit)
{
    // The name must be longer than `limit`, as the byte at `limit` is read; both callers test the
    // size first.
    size_t n = limit;
    // Bytes of the form 10xxxxxx continue a character, so the cut backs up to the byte that starts
    // it. With limit 10 and a two-byte character in bytes 9 and 10, the cut falls at 9 and the
    // whole character goes.
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// The selected operations of a lens, counted; the first one comes back.
int32_t selectedOpsOf(GRAPHIC *lens, BRED_OP **first)
{
    int32_t count = 0;
    // `first` is written only at the first marked operation; with none marked it keeps the
    // caller's value, so callers set it to null beforehand.
    for (BRED_OP *op : listedMembers<BRED_OP>(lens->viewOpList()))
        if (op->viewSelectionMark() != 0 && count++ == 0)
            *first = op;
    return count;
}

bool isTextLens(GRAPHIC *graphic)
{
    if (!graphic->isLens())
        return false;
    REGION *region = graphic->viewRegion();
    return region != nullptr && region->hasText();
}

} // namespace

std::string CLensEditor::FormatItemLabel(const char *name, int32_t depth)
{
    if (name == nullptr || name[0] == '\0')
        return std::string();
    // A depth out of range takes the operation's limit, which keeps the unsigned subtraction below
    // to known levels.
    if (depth < LABEL_LAYER || depth > LABEL_OPERATION)
        depth = LABEL_OPERATION;
    size_t limit = LAYER_LABEL_LIMIT - 2 * size_t(depth);
    std::string label = name;
    if (label.size() <= limit)
        return label;
    // With limit 13, a name of 13 bytes stays whole, while one of 14 keeps at most 12 bytes before
    // the dots.
    label.resize(labelCut(label, limit - 1));
    return label + "...";
}

const char *CLensEditor::GetOperationNameText(BRED_OP *op)
{
    // The text lives in a member, so the returned pointer holds only until the next call that
    // changes `m_workString`, GetDefaultName among them.
    m_workString = getOperationName(op);
    return m_workString.c_str();
}

// `buffer` must have room for INT_OBJECT_NAME_SIZE bytes; after a failure it is left untouched.
void CLensEditor::GetDefaultName(INT_OBJECT *object, char *buffer)
{
    std::string name = defaultObjectName(object, CurrentPicture());
    if (ReportFailure())
        return;
    m_workString = name;
    std::strncpy(buffer, name.c_str(), INT_OBJECT_NAME_SIZE - 1);
    // strncpy writes no terminator when the name fills the space.
    buffer[INT_OBJECT_NAME_SIZE - 1] = '\0';
}

void CLensEditor::RenameObject(INT_OBJECT *object, const char *text)
{
    if (object == nullptr || text == nullptr)
        return;
    // Starts out empty, so the comparison below has a valid string even when no default name could
    // be made.
    char defaultName[INT_OBJECT_NAME_SIZE] = {};
    GetDefaultName(object, defaultName);
    if (std::strcmp(text, defaultName) == 0)
        return;
    std::string stored(text);
    if (stored.size() > OBJECT_NAME_LENGTH)
        stored.resize(labelCut(stored, OBJECT_NAME_LENGTH));
    object->setObjectName(stored.c_str());
    ReportFailure();
}

INT_OBJECT *CLensEditor::FirstTextLens(PERS_LINKED_LIST *graphics)
{
    for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphics))
        if (isTextLens(graphic))
            return graphic;
    return nullptr;
}

// Reduces the selection to the one object whose settings can be shown; null goes to the palette
// when the selection does not come down to one.
void CLensEditor::UpdatePaletteControls()
{
    OP_LIST_PALETTE *palette = Palette();
    PICTURE *picture = CurrentPicture();
    if (palette == nullptr || picture == nullptr)
        return;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    if (errorPending() || selection == nullptr)
        return;
    INT_OBJECT *shown = nullptr;
    switch (selection->viewMode()) {
    case 2: {
        LENS *lens = listMemberAt<LENS>(&selection->viewLensList(), 0);
        if (lens == nullptr)
            break;
        BRED_OP *op = nullptr;
        int32_t count = selectedOpsOf(lens, &op);
        // No selected operation shows the lens itself, one shows that operation, and two or more
        // show nothing.
        shown = count == 0 ? static_cast<INT_OBJECT *>(lens) : count == 1 ? op : nullptr;
        break;
    }
    case 3: {
        GROUP *group = listMemberAt<GROUP>(&selection->viewGroupList(), 0);
        if (group == nullptr)
            break;
        int32_t count = 0;
        BRED_OP *op = nullptr;
        for (LENS *lens : listedMembers<LENS>(group->viewMemberList())) {
            BRED_OP *first = nullptr;
            int32_t n = selectedOpsOf(lens, &first);
            // `count` is still the total of the earlier lenses here, so it must be tested before
            // `n` is added.
            if (n > 0 && count == 0)
                op = first;
            count += n;
        }
        // The total runs over the whole group: one selected operation in each of two lenses makes
        // 2 and shows nothing.
        shown = count == 1 ? op : count == 0 ? FirstTextLens(group->viewMemberList()) : nullptr;
        break;
    }
    case 4: {
        // Lenses selected directly come before those inside groups; the groups are searched only
        // until a text lens turns up.
        shown = FirstTextLens(&selection->viewLensList());
        for (GROUP *group : listedMembers<GROUP>(&selection->viewGroupList())) {
            if (shown != nullptr)
                break;
            shown = FirstTextLens(group->viewMemberList());
        }
        break;
    }
    case 5: {
        if (listCount(&selection->viewRtopList()) == 1)
            shown = listMemberAt<RTOP>(&selection->viewRtopList(), 0);
        break;
    }
    default:
        break;
    }
    // A list walk may have failed on the way, and then the controls stay as they were.
    if (errorPending())
        return;
    palette->UpdateControls(shown);
}
