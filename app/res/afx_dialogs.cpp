// The stand-in's own dialog templates: none yet; the set keeps the list of
// sets from being empty.
#include "app/res/dialog_templates.h"

extern const DLG_TEMPLATE_SET dialogSet_afx;
const DLG_TEMPLATE_SET dialogSet_afx = {nullptr, 0};
