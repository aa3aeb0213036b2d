// REDO_OP: redoes one undone level of the editor's picture.  The Undo
// command performs one through the session once the picture can no longer
// undo but can redo.  Transient (no file, type 0, the operation base's
// body and one reference slot) and never recorded: it is not a change of
// the picture (modifiesPicture answers FALSE), so a browse-only editor
// performs it as well.  With nothing to redo it does nothing; an error of
// the picture's redo stays pending.
#pragma once

#include "picture/op_bases/bred_op.h"

class REDO_OP : public BRED_OP {
public:
    REDO_OP();
    ~REDO_OP() override;
    void performOn(BRED *editor) override;
};
