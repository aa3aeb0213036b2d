/*
 * Gathers the sets listed in dialog_sets.h into one pointer table and searches it by template id;
 * sets are tried in list order, so the first match wins.
 */
#include "app/res/dialog_templates.h"

#define DIALOG_SET(name) extern const DLG_TEMPLATE_SET dialogSet_##name;
#include "app/res/dialog_sets.h"
#undef DIALOG_SET

namespace {

const DLG_TEMPLATE_SET *const kDialogSets[] = {
#define DIALOG_SET(name) &dialogSet_##name,
#include "app/res/dialog_sets.h"
#undef DIALOG_SET
};

} // namespace

const DLG_TEMPLATE *findDialogTemplate(unsigned id)
{
    for (const DLG_TEMPLATE_SET *set : kDialogSets)
        for (std::size_t i = 0; i < set->count; ++i)
            if (set->templates[i].id == id)
                return &set->templates[i];
    return nullptr;
}
