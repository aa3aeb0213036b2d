// Operations that change the order or the grouping of the selected lenses.
// Each is made with no file and persistent type 0, changes the picture
// (the editor soft-commits it first) and is never recorded.
//
// POP_OP / PUSH_OP: move the selected lens, or the selected groups and
// lenses, count places towards the top (the end of the lists) or the bottom
// (their start); a count of 0 or less goes all the way.  An empty or region
// selection is refused (-31801 / -31901).
// GROUP_OP: one new group of the selected lenses, then the members of the
// selected groups, whose old groups go.  Every lens is checked to work on
// all channels before anything changes (-44800).
// UNGROUP_OP: dissolves each selected group and selects its members.
// INVERT_LENS_OP: the selected lens's outline becomes its complement within
// the picture's box; anything but one selected lens is refused (-49800).
// An outline of fewer than three points is left as it is.
#pragma once

#include <cstdint>

#include "picture/op_bases/bred_op.h"

class POP_OP : public BRED_OP {
public:
    POP_OP();
    Boolean isEditing() override { return TRUE; }
    void performOn(BRED *editor) override;
    int32_t count = 0;
};

class PUSH_OP : public BRED_OP {
public:
    PUSH_OP();
    Boolean isEditing() override { return TRUE; }
    void performOn(BRED *editor) override;
    int32_t count = 0;
};

class GROUP_OP : public BRED_OP {
public:
    GROUP_OP();
    Boolean isEditing() override { return TRUE; }
    void performOn(BRED *editor) override;
};

class INVERT_LENS_OP : public BRED_OP {
public:
    INVERT_LENS_OP();
    Boolean isEditing() override { return TRUE; }
    void performOn(BRED *editor) override;
};

class UNGROUP_OP : public BRED_OP {
public:
    UNGROUP_OP();
    Boolean isEditing() override { return TRUE; }
    void performOn(BRED *editor) override;
};
