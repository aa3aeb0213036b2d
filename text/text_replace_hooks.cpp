// The text and source-search work that the picture's operation-list import
// and its version hooks ask of this layer, installed at start-up.
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/op_list_import.h"
#include "picture/objects/source_info_list.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_text_replace.h"
#include "text/search_src_op.h"
#include "text/search_string.h"
#include "text/search_text_op.h"
#include "text/text_op.h"
#include "text/textinfo_list.h"

namespace {

// Rewrites the layers' source shapes from caller records 60 bytes apart,
// which a list runs over without owning them.
void refitFromRecords(OP_LAYER_LIST *layers, Boolean overlay, const std::vector<unsigned char *> &records)
{
    // With no records the layers stay as they are, and neither a list nor a search operation is
    // built.
    if (records.empty())
        return;
    SOURCE_INFO_LIST list;
    for (unsigned char *record : records) {
        // The pointer itself goes into the list, so the record's bytes are read in place as a
        // SOURCE_INFO and must stay alive until the replacement is done. The qualified name calls
        // the base class's append directly, past any override.
        list.LINKED_LIST::addAtEnd(reinterpret_cast<SOURCE_INFO *>(record));
        if (errorPending())
            break;
    }
    // A list cut short by a failed append is not applied: the replacement runs with all the
    // records or not at all.
    if (!errorPending()) {
        SEARCH_SRC_OP search;
        search.replaceSrcInfoInOpList(layers, overlay, &list, FALSE);
    }
    // Reached after a failure as well: the list has to let go of the records before its destructor
    // runs, because they belong to the caller.
    NESTED_LEVEL cleanup;
    list.forgetAll();
}

class TEXT_IMPORT_HOOKS : public OP_LIST_IMPORT_HOOKS {
public:
    Boolean regionHoldsText(REGION *region) override { return regionTextShape(region) != nullptr ? TRUE : FALSE; }
    void replaceText(PICTURE *picture, LENS *lens, const TEXT_INFO_REF &record) override
    {
        // unpackTextInfo answers a block from calloc, so the pointer gets TEXT_INFO::release as
        // its deleter instead of the default delete. A refused record comes back null with the
        // error already reported, and the lens is left alone.
        std::unique_ptr<TEXT_INFO, void (*)(TEXT_INFO *)> info(unpackTextInfo(record.record, record.length),
                                                              TEXT_INFO::release);
        if (info)
            SEARCH_TEXT_OP::applyTextInfo(picture, lens, *info);
    }
    void replaceSrcInfoInOpList(PICTURE *, OP_LAYER_LIST *layers, Boolean overlay,
                                const std::vector<unsigned char *> &src_infos) override
    {
        refitFromRecords(layers, overlay, src_infos);
    }
};

class TEXT_VERSION_HOOKS : public TEXT_REPLACE_HOOKS {
public:
    // The running index of the text records is the record's table.
    void replaceTextsInLayers(PICTURE *picture, int32_t layer_count, const int32_t *layer_ids,
                              const int32_t *lens_counts, TEXTINFO_LIST **text_list, void *table, Boolean) override
    {
        if (text_list == nullptr || table == nullptr)
            return;
        SEARCH_TEXT_OP::applyTextInfos(layer_count, layer_ids, lens_counts, static_cast<uint32_t *>(table),
                                       *text_list, picture);
    }
    // The pending list is a search string: its whole-text replacement.
    void replaceTextsFromList(PICTURE *picture, void *list) override
    {
        SEARCH_TEXT_OP *op = SEARCH_TEXT_OP::instance();
        if (op != nullptr && list != nullptr)
            op->replaceWholeTexts(*static_cast<const SEARCH_STRING *>(list), FALSE, picture);
    }
    void replaceSrcInfoInOpList(PICTURE *, OP_LAYER_LIST *layers, Boolean overlay, void *src_info_list) override
    {
        SEARCH_SRC_OP search;
        search.replaceSrcInfoInOpList(layers, overlay, static_cast<SOURCE_INFO_LIST *>(src_info_list), FALSE);
    }
    TEXTINFO_LIST *makeTextList(const std::vector<TEXT_INFO_REF> &records) override
    {
        // All or nothing: when one record is refused or cannot be appended, the unique_ptr deletes
        // the list together with the records already in it. No records at all give an empty list,
        // not null.
        auto list = std::make_unique<TEXTINFO_LIST>();
        for (const TEXT_INFO_REF &record : records) {
            TEXT_INFO *info = unpackTextInfo(record.record, record.length);
            if (info == nullptr)
                return nullptr;
            list->LINKED_LIST::addAtEnd(info);
            if (errorPending()) {
                // A record whose append failed is not the list's to free, so it is released here.
                TEXT_INFO::release(info);
                return nullptr;
            }
        }
        return list.release();
    }
    void dropTextList(TEXTINFO_LIST *list) override { delete list; }
};

struct TEXT_HOOKS_INSTALL {
    TEXT_HOOKS_INSTALL()
    {
        // Function-level statics outlive this constructor, so the pointers handed to install stay
        // good afterwards.
        static TEXT_IMPORT_HOOKS import_hooks;
        static TEXT_VERSION_HOOKS version_hooks;
        OP_LIST_IMPORT_HOOKS::install(&import_hooks);
        TEXT_REPLACE_HOOKS::install(&version_hooks);
    }
} textHooksInstall;

} // namespace
