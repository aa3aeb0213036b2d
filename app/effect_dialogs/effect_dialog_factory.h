// The dialog that edits an operation, for the view's Effects commands and
// the lens editor: the plain dialog (opacity only, titled with the
// effect's name) for the effects without parameters, a parameter dialog
// for the others; null for an operation that has no dialog here.
#pragma once

#include "app/effect_dialogs/effect_dialog_base.h"

#include <memory>

// The name the plain dialog shows for the operation; null when the
// operation is not one of the effects without parameters.
const char *plainEffectCaption(BRED_OP *op);

std::unique_ptr<CEffectDialogBase> makeEffectDialog(BRED_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
