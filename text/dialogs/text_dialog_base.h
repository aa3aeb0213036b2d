// The text dialogs as headless models: each holds the values its controls
// stand for and applies the rules that tie them together (the scale
// presets, the alignments a single-line text cannot take, the face list,
// the outline check).  Showing one goes through the installed
// TEXT_DIALOG_HOST, which drives the model's reactions as the user would
// and ends it; without a host the dialog is accepted as it stands.
//
// Alignment entries that start with the byte 0xA5 are shown as unavailable
// and cannot be picked.  A failed outline check on OK keeps the dialog open
// with the user's edits, so that a larger size can be chosen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/types.h"

class CTextDialogBase;

constexpr int32_t TEXT_DIALOG_OK = 1;
constexpr int32_t TEXT_DIALOG_CANCEL = 2;
constexpr char UNAVAILABLE_ENTRY_MARK = char(0xA5);
constexpr int32_t TEXT_FACE_MISSING_MESSAGE = 4118;
constexpr int32_t TEXT_REPLACE_EMPTY_MESSAGE = 4238;
constexpr int32_t TEXT_CHARACTER_REFUSED_MESSAGE = 4240;
constexpr int32_t TEXT_DEFAULT_TEXT_STRING = 5097;
constexpr int32_t TEXT_DEFAULT_FACE_STRING = 5098;

class TEXT_DIALOG_HOST {
public:
    virtual ~TEXT_DIALOG_HOST() = default;
    // Runs the initialised dialog until it ends; answers its result.
    virtual int32_t run(CTextDialogBase *dialog) = 0;
    // The TrueType faces the face list offers.
    virtual std::vector<std::string> installedFaces();
    static TEXT_DIALOG_HOST *current();
    // Installs a host (null: none); answers the one it replaces.
    static TEXT_DIALOG_HOST *install(TEXT_DIALOG_HOST *host);
};

class CTextDialogBase {
public:
    static constexpr int32_t PRESET_COUNT = 15;
    static const int32_t SCALE_PRESETS[PRESET_COUNT];
    static constexpr int32_t SPACING_LIMIT = 1000;
    static constexpr int32_t SCALE_LIMIT = 10000;

    explicit CTextDialogBase(int32_t template_id);
    virtual ~CTextDialogBase() = default;

    int32_t viewTemplateId() const { return templateId; }
    // The style name argument is not read; the scale returns to 100.
    void setValues(int32_t style_index, const char *face_name, const char *style_name, int32_t base_size,
                   const char *text, int32_t alignment, int32_t letter_spacing, int32_t line_spacing);
    // Initialises, runs through the host and answers OK or Cancel.
    int32_t doModal();
    // The controls filled from the values; false when the user cancelled
    // the missing-face message.
    virtual Boolean initDialog();

    // ---- What the user does.
    void selectFace(const std::string &face);
    // A face typed into the face field, normalised on OK.
    void typeFace(const std::string &face) { faceName = face; }
    void selectStyle(int32_t index);
    void pickPreset(int32_t index);
    void editScale(int32_t value);
    void editLetterSpacing(int32_t value);
    void editLineSpacing(int32_t value);
    // False (and nothing changes) for an unavailable entry.
    Boolean pickAlignment(int32_t index);
    virtual void editText(const std::string &new_text);
    virtual void clickFit();
    // True when the dialog ended with OK.
    virtual Boolean clickOK();
    void clickCancel() { result = TEXT_DIALOG_CANCEL; }

    // ---- What the controls show and the caller reads.
    Boolean hasEnded() const { return result != 0; }
    int32_t viewResult() const { return result; }
    // The size the caller stores: scale x base size / 100, rounded.
    int32_t viewFontSize() const;
    static int32_t fontSizeOf(int32_t scale, int32_t base_size);
    int32_t viewPresetSelection() const { return presetSelection; }
    static int32_t presetIndexFor(int32_t scale);
    const std::vector<std::string> &viewAlignmentEntries() const { return alignmentEntries; }
    const std::vector<std::string> &viewFaceList() const { return faces; }
    Boolean areSizeControlsEnabled() const { return sizeControlsEnabled; }
    Boolean isOKEnabled() const { return okEnabled; }
    static Boolean hasVisibleText(const std::string &text);
    static Boolean isMultiLine(const std::string &text);
    // The first face that begins with the name, without regard to case;
    // -1 when none.
    int32_t findFacePrefix(const std::string &name) const;
    // The first face at or after the name without regard to case, else
    // the last; the name itself when the list is empty.
    std::string normalisedFace(const std::string &name) const;

    std::string text;
    std::string faceName;
    int32_t styleIndex = 0;
    std::string styleName;
    int32_t baseSize = 24;
    int32_t scale = 100;
    std::string scaleText = "100";
    int32_t alignment = 1;
    int32_t letterSpacing = 0;
    int32_t lineSpacing = 0;
    Boolean fit = FALSE;
    Boolean multiLine = FALSE;
    Boolean changed = FALSE;
    Boolean alignmentTouched = FALSE;
    int32_t outlineChecks = 0;

protected:
    // The alignment entries for the writing direction; the justify entries
    // marked unavailable when `mark_justify`.
    void fillAlignments(Boolean vertical, Boolean mark_justify);
    void setSizeControlsEnabled(Boolean enabled) { sizeControlsEnabled = enabled; }
    // Whether the face can be outlined at the font size (message 4100
    // when not).
    virtual Boolean outlineCheck();
    // Rebuilds the preview: the outline check runs again.
    void rebuildPreview() { outlineCheck(); }
    // Selects the face in the list: message 4118 and "Courier New" when it
    // is missing; false when the user cancelled the message.
    Boolean selectListedFace(const std::string &face);
    // Clamps the style index to the list and takes its name.
    void settleStyle();
    void updateOKEnabled() { okEnabled = hasVisibleText(text); }
    // The base OK: true when the outline check passed.
    Boolean baseOK();

    int32_t result = 0;

private:
    int32_t templateId;
    int32_t presetSelection = -1;
    std::vector<std::string> alignmentEntries;
    std::vector<std::string> faces;
    Boolean sizeControlsEnabled = TRUE;
    Boolean okEnabled = FALSE;
};

// "Define Text": adds the writing direction.
class CDefineTextDialog : public CTextDialogBase {
public:
    CDefineTextDialog();
    // Vertical when the first value is 1; the others are kept unread.
    void setFlags(int32_t vertical_value, int32_t second, int32_t third);
    void setEditing(Boolean is_editing) { editing = is_editing; }
    Boolean initDialog() override;
    void clickDirection(Boolean to_vertical);
    void editText(const std::string &new_text) override;
    Boolean clickOK() override;
    Boolean isFitShown() const { return editing; }

    Boolean vertical = FALSE;
    Boolean editing = FALSE;
    // The fit last chosen for a new text, kept across dialogs.
    static Boolean lastFit;

private:
    void rebuildAlignments();
    int32_t unusedFlags[2] = {0, 0};
};
