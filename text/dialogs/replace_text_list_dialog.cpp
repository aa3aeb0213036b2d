/*
 * Edits a list of text records one group at a time. Opening the dialog gathers equal records into
 * groups and loads the first; moving to another group or pressing OK writes the fields back into
 * all records of the current one. setList() has to come before initDialog(), which needs a record
 * to load. Groups hold record indexes, not pointers, because a write-back can put a larger record
 * in a slot. The write-back returns nothing, so its callers look at errorPending() afterwards.
 */
#include "text/dialogs/replace_text_list_dialog.h"

#include <cstring>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "text/textinfo_list.h"

namespace {

constexpr int32_t REPLACE_TEXT_LIST_TEMPLATE = 30729;

void showReplaceDialogMessage(int32_t id)
{
    if (SESSION *session = SESSION::current())
        session->showMessage(id, -1, 0);
}

// Records that make one entry of the text list.
bool sameTextEntry(const TEXT_INFO &a, const TEXT_INFO &b)
{
    return std::strncmp(a.faceName, b.faceName, TEXT_INFO_FACE_BYTES) == 0 && a.style == b.style &&
           a.angle == b.angle && a.alignment == b.alignment && a.vertical == b.vertical &&
           std::strcmp(a.viewText(), b.viewText()) == 0;
}

// A difference found only here, even in lensId alone, leaves two records in one group but makes
// that group non-uniform.
bool sameInEveryField(const TEXT_INFO &a, const TEXT_INFO &b)
{
    return a.lensId == b.lensId && a.size == b.size && a.letterSpacing == b.letterSpacing &&
           a.lineSpacing == b.lineSpacing && a.fitToFrame == b.fitToFrame && a.antiAlias == b.antiAlias &&
           a.textLength == b.textLength && sameTextEntry(a, b);
}

} // namespace

// ---- CReplaceTextBase

Boolean CReplaceTextBase::lastExpanded = FALSE;

CReplaceTextBase::CReplaceTextBase(int32_t template_id) : CTextDialogBase(template_id), expanded(lastExpanded) {}

// The static copy is what the constructor reads, so the next dialog opens in the same state.
void CReplaceTextBase::setExpanded(Boolean on)
{
    expanded = on;
    lastExpanded = on;
}

void CReplaceTextBase::editOneLine(const std::string &value) { oneLine = value.substr(0, REPLACEMENT_LIMIT); }

Boolean CReplaceTextBase::replaceBaseOK()
{
    if (!baseOK())
        return FALSE;
    replacement = viewVisibleReplacement();
    return TRUE;
}

// ---- CReplaceTextListDialog

CReplaceTextListDialog::CReplaceTextListDialog() : CReplaceTextBase(REPLACE_TEXT_LIST_TEMPLATE) {}

void CReplaceTextListDialog::setList(TEXTINFO_LIST *text_list)
{
    list = text_list;
    recordCount = list != nullptr ? list->viewCount() : 0;
    // Records start as fitted, in step with the fit state initDialog() sets; selectGroup() later
    // reads the flag back from the record.
    for (uint32_t i = 0; i < recordCount; ++i)
        list->viewRecord(i)->fitToFrame = 1;
}

void CReplaceTextListDialog::loadRecord(const TEXT_INFO &record)
{
    styleIndex = record.style;
    alignment = record.alignment;
    // strnlen() keeps the read inside the field when the name fills it without a terminator.
    faceName = std::string(record.faceName, strnlen(record.faceName, TEXT_INFO_FACE_BYTES));
    text = record.viewText();
    letterSpacing = record.letterSpacing;
    lineSpacing = record.lineSpacing;
    baseSize = record.size;
    scale = 100;
    scaleText = "100";
}

Boolean CReplaceTextListDialog::initDialog()
{
    CALL_GUARD guard;
    if (recordCount == 0)
        return FALSE;
    // The base checks the face, fills the alignments and builds the preview from these fields, so
    // they are loaded before it runs.
    loadRecord(*list->viewRecord(0));
    replacement = text;
    oneLine = text;
    if (!CTextDialogBase::initDialog())
        return FALSE;
    fit = TRUE;
    groups.clear();
    textList.clear();
    // A record is compared with the first member of each group in turn: texts A, B, A give groups
    // {0, 2} and {1}. Record 0 opens group 0, so the fields loaded above belong to currentGroup.
    for (uint32_t i = 0; i < recordCount; ++i) {
        const TEXT_INFO &record = *list->viewRecord(i);
        bool joined = false;
        for (GROUP &group : groups) {
            const TEXT_INFO &first = *list->viewRecord(group.records.front());
            if (!sameTextEntry(first, record))
                continue;
            group.records.push_back(i);
            if (!sameInEveryField(first, record))
                group.uniform = FALSE;
            joined = true;
            break;
        }
        if (!joined) {
            groups.push_back(GROUP{TRUE, {i}});
            textList.push_back(record.viewText());
        }
    }
    currentGroup = 0;
    enableSizeControls();
    return TRUE;
}

void CReplaceTextListDialog::enableSizeControls()
{
    // Size and spacings are open only with fit off and a uniform group, since one shown value
    // could not stand for records that differ. The empty test guards the index.
    setSizeControlsEnabled(!fit && !groups.empty() && groups[size_t(currentGroup)].uniform ? TRUE : FALSE);
}

void CReplaceTextListDialog::clickFit()
{
    changed = TRUE;
    fit = fit ? FALSE : TRUE;
    enableSizeControls();
}

void CReplaceTextListDialog::editReplacement(const std::string &value)
{
    if (isExpanded())
        CTextDialogBase::editText(value);
    else
        editOneLine(value);
    changed = TRUE;
    replacement = viewVisibleReplacement();
    Boolean now = isMultiLine(replacement);
    // The entries are refilled only when the edit brings in the first line break or removes the
    // last. Indexes above 2 are the justify entries, which one-line text gives up for 1.
    if (now != multiLine) {
        multiLine = now;
        fillAlignments(FALSE, multiLine ? FALSE : TRUE);
        if (alignment > 2 && !multiLine)
            alignment = 1;
    }
}

Boolean CReplaceTextListDialog::unchangedFor(const GROUP &group, const TEXT_INFO &first, const std::string &face,
                                             int32_t size) const
{
    // The dialog may have reset the alignment itself, so it counts as a change only after the user
    // picked one.
    int32_t wanted_alignment = alignmentTouched ? alignment : first.alignment;
    bool same = face == first.faceName && styleIndex == first.style && wanted_alignment == first.alignment &&
                replacement == first.viewText();
    // In a mixed group these values come from its first record alone and are not written, so they
    // are not compared either.
    if (group.uniform)
        same = same && size == first.size && letterSpacing == first.letterSpacing &&
               lineSpacing == first.lineSpacing;
    // With fit off the group is written even if nothing else differs.
    return same && fit ? TRUE : FALSE;
}

void CReplaceTextListDialog::writeBack(int32_t group_index)
{
    CALL_GUARD guard;
    if (group_index < 0 || size_t(group_index) >= groups.size())
        return;
    const GROUP &group = groups[size_t(group_index)];
    replacement = viewVisibleReplacement();
    settleStyle();
    faceName = normalisedFace(faceName);
    // One byte of the field is left for the terminator.
    std::string face = faceName.substr(0, TEXT_INFO_FACE_BYTES - 1);
    int32_t size = viewFontSize();
    if (unchangedFor(group, *list->viewRecord(group.records.front()), face, size))
        return;
    for (uint32_t index : group.records) {
        TEXT_INFO *record = list->viewRecord(index);
        // textLength is the room for text without its terminator. A replacement that fits reuses
        // the record; a longer one needs a new record in the same slot.
        if (size_t(record->textLength) < replacement.size()) {
            TEXT_INFO *larger = TEXT_INFO::allocate(int32_t(replacement.size()), "CReplaceTextListDialog");
            if (larger == nullptr)
                return;
            // The header copy below overwrites textLength with the old record's value, so the new
            // one is kept aside and put back.
            int32_t length = larger->textLength;
            std::memcpy(larger, record, TEXT_INFO_HEADER_BYTES - sizeof record->textStart);
            larger->textLength = length;
            larger->faceName[TEXT_INFO_FACE_BYTES - 1] = '\0';
            list->replaceRecord(index, larger);
            // The writes below have to reach the record the list now holds.
            record = larger;
        }
        record->setFaceName(face.c_str());
        record->style = styleIndex;
        record->alignment = alignment;
        record->fitToFrame = fit ? 1u : 0u;
        record->replace = 1;
        // Clearing textLength + 1 bytes both removes the old tail and terminates the text: with
        // room for 10, "abc" leaves eight zero bytes after it.
        std::memset(record->viewText(), 0, size_t(record->textLength) + 1);
        std::memcpy(record->viewText(), replacement.data(), replacement.size());
        if (group.uniform) {
            record->size = size;
            record->letterSpacing = letterSpacing;
            record->lineSpacing = lineSpacing;
        }
    }
    replaced = TRUE;
}

Boolean CReplaceTextListDialog::selectGroup(int32_t index)
{
    if (!hasVisibleText(viewVisibleReplacement())) {
        showReplaceDialogMessage(TEXT_REPLACE_EMPTY_MESSAGE);
        return FALSE;
    }
    if (index == currentGroup || index < 0 || size_t(index) >= groups.size())
        return FALSE;
    // Loading the next record overwrites the dialog's fields, so the current group's edits are
    // stored first.
    writeBack(currentGroup);
    if (errorPending())
        return FALSE;
    const TEXT_INFO &record = *list->viewRecord(groups[size_t(index)].records.front());
    loadRecord(record);
    // When the missing-face notice is cancelled, the current group's first record is loaded again
    // and currentGroup stays.
    if (!selectListedFace(faceName)) {
        loadRecord(*list->viewRecord(groups[size_t(currentGroup)].records.front()));
        return FALSE;
    }
    oneLine = text;
    replacement = text;
    multiLine = isMultiLine(text);
    fillAlignments(FALSE, multiLine ? FALSE : TRUE);
    if (alignment > 2 && !multiLine)
        alignment = 0;
    alignmentTouched = FALSE;
    rebuildPreview();
    fit = record.fitToFrame == 1 ? TRUE : FALSE;
    // enableSizeControls() looks at the group currentGroup names, so the index moves first.
    currentGroup = index;
    enableSizeControls();
    return TRUE;
}

Boolean CReplaceTextListDialog::clickOK()
{
    if (!hasVisibleText(viewVisibleReplacement())) {
        showReplaceDialogMessage(TEXT_REPLACE_EMPTY_MESSAGE);
        return FALSE;
    }
    if (!replaceBaseOK())
        return FALSE;
    // Groups visited earlier were stored when the user left them; only the current one is still to
    // be written.
    writeBack(currentGroup);
    if (errorPending())
        return FALSE;
    result = TEXT_DIALOG_OK;
    return TRUE;
}
