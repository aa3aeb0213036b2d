// Replacing texts and source references in every version of a picture.
//
// The search-and-replace of text and the animation import switch the
// picture from version to version; two version hooks apply the pending
// replacement right after each switch.  The picture holds what is pending:
// the text replacement record (the op layers of the version the
// replacement started from, with their lens counts, taken once), a plain
// pending replacement list and a pending source-information list.  The
// replacements themselves belong to the text layer, which installs
// TEXT_REPLACE_HOOKS; until then a replacement changes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "picture/objects/op_list_import.h"

class OP_LAYER_LIST;
class PICTURE;
class TEXTINFO_LIST;

struct TEXT_REPLACE_INFO {
    int32_t layerCount = 0;
    std::vector<int32_t> layerIds;
    std::vector<int32_t> lensCounts;
    TEXTINFO_LIST *textList = nullptr;
    // Handed unchanged to the replacement; the record is used only while
    // it is set.
    void *table = nullptr;
    Boolean flag = FALSE;
};

class TEXT_REPLACE_HOOKS {
public:
    virtual ~TEXT_REPLACE_HOOKS() = default;
    // Replaces the texts of the lenses of the named layers; may hand back
    // another text list.
    virtual void replaceTextsInLayers(PICTURE *picture, int32_t layer_count, const int32_t *layer_ids,
                                      const int32_t *lens_counts, TEXTINFO_LIST **text_list, void *table,
                                      Boolean flag) = 0;
    virtual void replaceTextsFromList(PICTURE *picture, void *list) = 0;
    // Rewrites the source shapes of the lens transform operations of the
    // layers from the list.
    virtual void replaceSrcInfoInOpList(PICTURE *picture, OP_LAYER_LIST *layers, Boolean overlay,
                                        void *src_info_list) = 0;
    // A text list holding copies of the caller's records (the animation
    // import hands it to the version hooks), freed by dropTextList; null
    // when this layer makes none.  A damaged record leaves the error
    // pending and nothing made.
    virtual TEXTINFO_LIST *makeTextList(const std::vector<TEXT_INFO_REF> &records)
    {
        (void)records;
        return nullptr;
    }
    virtual void dropTextList(TEXTINFO_LIST *list) { (void)list; }
    static TEXT_REPLACE_HOOKS *installed();
    // The previous hooks come back; null uninstalls.
    static TEXT_REPLACE_HOOKS *install(TEXT_REPLACE_HOOKS *hooks);
};

// The version hooks (the int is not read).
void applyPendingTextReplacement(PICTURE *picture, int);
void applyPendingSrcInfo(PICTURE *picture, int);
