// The call that installs the effect operations' makers in the operation
// prototype list (editor/op_prototypes.h, which names the rows).
#pragma once

// Installs the prototype makers of the effect operations (and, through the
// layers' own installers, of the selection and transform tools, the fills
// and the session's filter-run object); whatever sets up the session calls
// it before the prototypes are built.
void installEffectPrototypeRows();
