// Small operations that change a picture's state without a recorded
// operation of their own.  Each is made with no file and persistent type
// 0, performed once through the session and never recorded; none owns what
// its pointers refer to, and each clears them once it has done its work
// (a failure leaves them as they were, with the error pending).
//
// SKIP_OP: sets (skip) or clears the skipped mark, the state bit that
// makes replay pass an object by, of one graphic, one operation of a
// graphic, one op layer, a list of operations or the selected graphics,
// then replays what changed.  `redrawAll` clears every skipped mark of the
// current op layer.
// UNDO_OP: undoes the picture's last level when its store can.
// REVERT_OP: takes the picture back to its first level, the state it was
// last saved in, however many steps are held.
// MODIFY_OP_OP: replays a graphic after one of its operations was changed
// in place: setTarget before the change (the old box), performOn after it.
// SHADOW_REDRAW_OP: replays a lens after its drop shadow's settings were
// changed: setLens before the change (the old shadow box), performOn after.
// SET_SHADOW_OP: gives a lens's region a copy of a drop shadow (performed
// on the editor first) and replays the shadow's box.
//
// A drop shadow is an operation; its box is the box it renders.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "picture/op_bases/bred_op.h"

class GRAPHIC;
class PERS_LINKED_LIST;
class REGION;

// The state bit of an interactive object that replay passes by.
constexpr uint32_t SKIPPED_STATE_BIT = 2;
Boolean isSkippedObject(const INT_OBJECT *object);
void setSkippedObject(INT_OBJECT *object, Boolean skipped);

class SKIP_OP : public BRED_OP {
public:
    SKIP_OP();
    Boolean isEditing() override { return TRUE; }
    // A lens, RTOP or op layer, an operation of it (or null) and the mark
    // to give.
    void setTarget(GRAPHIC *target, BRED_OP *op, Boolean skip);
    // The operations to mark, each in the graphic that records it; with no
    // list the selected graphics themselves are marked.
    void setOpList(PERS_LINKED_LIST *ops, Boolean skip);
    void performOn(BRED *editor) override;
    // Clears every skipped mark of the current op layer after its freeze
    // marker, replays what that shows again and brings the edit stores in
    // line, under a progress level.
    static void redrawAll(BRED *editor);

private:
    void skipTarget(PICTURE *picture);
    void skipSelected(PICTURE *picture);
    GRAPHIC *target = nullptr;
    BRED_OP *op = nullptr;
    PERS_LINKED_LIST *opList = nullptr;
    Boolean skip = FALSE;
};

class UNDO_OP : public BRED_OP {
public:
    UNDO_OP();
    void performOn(BRED *editor) override;
    // The same for a picture no editor need be current over (the other
    // picture of a move between two).
    static void undoPicture(PICTURE *picture);
};

class REVERT_OP : public BRED_OP {
public:
    REVERT_OP();
    void performOn(BRED *editor) override;
};

class MODIFY_OP_OP : public BRED_OP {
public:
    MODIFY_OP_OP();
    void setTarget(PICTURE *picture, GRAPHIC *graphic, BRED_OP *op);
    void performOn(BRED *editor) override;

private:
    GRAPHIC *graphic = nullptr;
    BRED_OP *op = nullptr;
    BBOX oldBox;
};

class SHADOW_REDRAW_OP : public BRED_OP {
public:
    SHADOW_REDRAW_OP();
    void setLens(GRAPHIC *lens);
    void performOn(BRED *editor) override;

private:
    GRAPHIC *lens = nullptr;
    REGION *region = nullptr;
    BRED_OP *shadow = nullptr;
    BBOX oldBox;
};

class SET_SHADOW_OP : public BRED_OP {
public:
    SET_SHADOW_OP();
    // The caller keeps and frees the shadow.
    void setShadow(GRAPHIC *lens, BRED_OP *shadow);
    void performOn(BRED *editor) override;

private:
    GRAPHIC *lens = nullptr;
    REGION *region = nullptr;
    BRED_OP *shadow = nullptr;
};
