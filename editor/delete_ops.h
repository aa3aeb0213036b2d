// Operations that remove or copy objects of the editor's picture in place.
// Each is made with no file and persistent type 0, changes the picture (the
// editor soft-commits it first, so Undo takes the change back by levels)
// and is never recorded.
//
// DELETE_ALL_OP: every group, lens and RTOP of the current op layer goes;
// a frozen picture is unfrozen.
// DELETE_SELECTION_OP: the selected region, RTOPs, lenses and groups (with
// their members) go; a region selection leaves the picture's graphics.
// DUPLICATE_OP: the selected lenses, groups or RTOPs are duplicated at the
// top of the current op layer, exactly over their sources, and selected
// instead of them; a region selection is refused (-31100).
#pragma once

#include "picture/op_bases/bred_op.h"

class SELECTION;

class DELETE_ALL_OP : public BRED_OP {
public:
    DELETE_ALL_OP();
    Boolean isEditing() override { return TRUE; }
    void performOn(BRED *editor) override;
};

class DELETE_SELECTION_OP : public BRED_OP {
public:
    DELETE_SELECTION_OP();
    Boolean isEditing() override { return TRUE; }
    void performOn(BRED *editor) override;
};

class DUPLICATE_OP : public BRED_OP {
public:
    DUPLICATE_OP();
    Boolean isEditing() override { return TRUE; }
    void performOn(BRED *editor) override;

private:
    void duplicateItems(PICTURE *picture, SELECTION *selection);
    void duplicateRtops(PICTURE *picture, SELECTION *selection);
};
