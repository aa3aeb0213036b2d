/*
 * Holds a picture's pending text replacement and forwards it, with the pending source-information
 * list, to the installed TEXT_REPLACE_HOOKS object. setTextReplaceInfo takes the layer ids and
 * lens counts once; applyPendingTextReplacement then hands them to the hooks after a version
 * switch and keeps the text list that comes back. The record lasts until freeTextReplaceInfo, so
 * the layers stay those of the first call.
 */
#include "picture/picture/picture_text_replace.h"

#include <new>

#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/picture/picture.h"

namespace {

// Shared by all pictures and not owned: install deletes nothing, so a caller can put the returned
// hooks back later.
TEXT_REPLACE_HOOKS *installedTextHooks = nullptr;

} // namespace

TEXT_REPLACE_HOOKS *TEXT_REPLACE_HOOKS::installed() { return installedTextHooks; }

TEXT_REPLACE_HOOKS *TEXT_REPLACE_HOOKS::install(TEXT_REPLACE_HOOKS *hooks)
{
    TEXT_REPLACE_HOOKS *previous = installedTextHooks;
    installedTextHooks = hooks;
    return previous;
}

void PICTURE::setTextReplaceInfo(TEXTINFO_LIST *text_list, void *table, Boolean flag)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::setTextReplaceInfo ( )";
    // An existing record gets new values only; its layer ids and counts stay, even if another
    // version is current by now.
    if (text_replace_info != nullptr) {
        text_replace_info->textList = text_list;
        text_replace_info->table = table;
        text_replace_info->flag = flag;
        return;
    }
    auto *record = new (std::nothrow) TEXT_REPLACE_INFO;
    if (record == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    record->textList = text_list;
    record->table = table;
    record->flag = flag;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(this, &layers);
    std::vector<OP_LAYER *> members;
    if (!errorPending() && layers != nullptr)
        members = listedMembers<OP_LAYER>(layers, where);
    try {
        for (OP_LAYER *layer : members) {
            LENS_LIST *lenses = nullptr;
            layer->viewLensList(&lenses);
            if (errorPending())
                break;
            // Both vectors grow in step, so one index names one layer: layers 7 and 9 with two
            // lenses and none give {7, 9} and {2, 0}.
            record->layerIds.push_back(layer->viewObjectId());
            record->lensCounts.push_back(lenses != nullptr ? lenses->viewCount() : 0);
        }
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(where);
    }
    // The member is set only after this check, so a failure leaves it null and the next call
    // collects the layers again.
    if (errorPending()) {
        delete record;
        return;
    }
    record->layerCount = int32_t(record->layerIds.size());
    text_replace_info = record;
}

void PICTURE::viewTextReplaceList(TEXTINFO_LIST **list_ptr)
{
    *list_ptr = text_replace_info != nullptr ? text_replace_info->textList : nullptr;
}

void PICTURE::viewTextReplaceLayers(int32_t *count_ptr, const int32_t **ids_ptr, const int32_t **lens_counts_ptr)
{
    // The arrays handed out belong to the record and dangle once freeTextReplaceInfo has run.
    const bool any = text_replace_info != nullptr && text_replace_info->layerCount > 0;
    *count_ptr = any ? text_replace_info->layerCount : 0;
    *ids_ptr = any ? text_replace_info->layerIds.data() : nullptr;
    *lens_counts_ptr = any ? text_replace_info->lensCounts.data() : nullptr;
}

void PICTURE::freeTextReplaceInfo()
{
    // The text list and the table are plain pointers and outlive the record.
    delete text_replace_info;
    text_replace_info = nullptr;
}

void PICTURE::replaceTextsInLayers(int32_t layer_count, const int32_t *layer_ids, const int32_t *lens_counts,
                                   TEXTINFO_LIST **text_list, void *table, Boolean flag)
{
    if (TEXT_REPLACE_HOOKS *hooks = TEXT_REPLACE_HOOKS::installed())
        hooks->replaceTextsInLayers(this, layer_count, layer_ids, lens_counts, text_list, table, flag);
}

void PICTURE::replaceTextsFromList(void *list)
{
    if (TEXT_REPLACE_HOOKS *hooks = TEXT_REPLACE_HOOKS::installed())
        hooks->replaceTextsFromList(this, list);
}

void applyPendingTextReplacement(PICTURE *picture, int)
{
    CALL_GUARD guard;
    TEXT_REPLACE_INFO *record = picture->viewTextReplaceInfo();
    // A record with a table wins over the plain list; one without a table falls through to it.
    if (record != nullptr && record->table != nullptr) {
        TEXTINFO_LIST *list = record->textList;
        picture->replaceTextsInLayers(record->layerCount, record->layerIds.data(), record->lensCounts.data(),
                                      &list, record->table, record->flag);
        // The hook may have swapped the list, so the next switch must start from the new one.
        record->textList = list;
    } else if (picture->viewPendingTextReplaceList() != nullptr) {
        picture->replaceTextsFromList(picture->viewPendingTextReplaceList());
    }
}

void applyPendingSrcInfo(PICTURE *picture, int)
{
    CALL_GUARD guard;
    void *pending = picture->viewPendingSrcInfoList();
    TEXT_REPLACE_HOOKS *hooks = TEXT_REPLACE_HOOKS::installed();
    if (pending == nullptr || hooks == nullptr)
        return;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(picture, &layers);
    if (!errorPending())
        hooks->replaceSrcInfoInOpList(picture, layers, picture->isOverlay(), pending);
}
