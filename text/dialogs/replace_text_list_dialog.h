// "Replace Text" for the texts a library lens or the key frames of an
// animation file bring into the picture, before they are imported.  Equal
// texts (same face, style, angle, alignment, direction and text) form one
// group and one entry of the text list; the user's edits are written back
// into every record of the group, each marked with `replace`.  A group is
// uniform while its records agree in every field; only then are the size
// and spacings offered and written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/dialogs/text_dialog_base.h"

class TEXTINFO_LIST;
struct TEXT_INFO;

// The text dialog with the one-line replacement field and the expand
// toggle; collapsed, only the one-line field shows.  The expanded state
// carries over to the next dialog.
class CReplaceTextBase : public CTextDialogBase {
public:
    static constexpr size_t REPLACEMENT_LIMIT = 65536;

    explicit CReplaceTextBase(int32_t template_id);
    void setExpanded(Boolean on);
    Boolean isExpanded() const { return expanded; }
    // The one-line field's text (cut to its limit).
    void editOneLine(const std::string &value);
    const std::string &viewOneLine() const { return oneLine; }
    // The text of the field that shows.
    const std::string &viewVisibleReplacement() const { return expanded ? text : oneLine; }

    std::string replacement;

protected:
    Boolean replaceBaseOK();
    std::string oneLine;

private:
    Boolean expanded;
    static Boolean lastExpanded;
};

class CReplaceTextListDialog : public CReplaceTextBase {
public:
    struct GROUP {
        Boolean uniform = TRUE;
        std::vector<uint32_t> records;
    };

    CReplaceTextListDialog();
    // The list to edit (not owned); every record's fitToFrame becomes 1.
    void setList(TEXTINFO_LIST *list);
    Boolean initDialog() override;

    // False when the selection stays (an empty replacement, or the missing
    // face message cancelled).
    Boolean selectGroup(int32_t index);
    void clickFit() override;
    // An edit of the visible replacement field.
    void editReplacement(const std::string &value);
    Boolean clickOK() override;

    Boolean replaced = FALSE;
    const std::vector<GROUP> &viewGroups() const { return groups; }
    const std::vector<std::string> &viewTextList() const { return textList; }
    int32_t viewCurrentGroup() const { return currentGroup; }

private:
    void loadRecord(const TEXT_INFO &record);
    void enableSizeControls();
    void writeBack(int32_t group);
    Boolean unchangedFor(const GROUP &group, const TEXT_INFO &first, const std::string &face, int32_t size) const;

    TEXTINFO_LIST *list = nullptr;
    uint32_t recordCount = 0;
    int32_t currentGroup = 0;
    std::vector<GROUP> groups;
    std::vector<std::string> textList;
};
