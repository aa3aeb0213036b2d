/*
 * Holds the state and rules of the text dialogs without drawing them: an installed host runs a
 * dialog by calling its select, edit and click methods, and doModal() returns the outcome.
 * initDialog() lists the faces, settles the style and brings the fields into range; OK clamps them
 * again and refuses a font that has no outline. The define dialog builds on this with text
 * direction, its own alignment rules and a fit choice remembered between new texts. The face list
 * must stay sorted without regard to case, because the face lookups depend on its order.
 */
#include "text/dialogs/text_dialog_base.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "editor/session.h"
#include "geometry/ty_text.h"
#include "platform/glyph_source.h"
#include "resources/string_table.h"
#include "text/atm_font_mgr.h"
#include "text/text_op.h"

namespace {

// One host serves all dialogs; install() hands back the previous one so that a caller can restore
// it.
TEXT_DIALOG_HOST *textDialogHost = nullptr;

// These are the ids of the first string of each run; the style or alignment index is added to
// them.
constexpr int32_t STYLE_NAME_STRINGS = 5267;   // "Regular" ... "Bold Italic"
constexpr int32_t STYLE_COUNT = 4;
constexpr int32_t HORIZONTAL_ALIGNMENT_STRINGS = 5271;   // "Left", "Centered", "Right"
constexpr int32_t JUSTIFY_STRINGS = 5274;                // the three justify entries
constexpr int32_t VERTICAL_TOP_STRING = 5241;
constexpr int32_t VERTICAL_BOTTOM_STRING = 5242;

int32_t clampTo(int32_t value, int32_t low, int32_t high) { return std::max(low, std::min(high, value)); }

void showTextDialogMessage(int32_t id)
{
    if (SESSION *session = SESSION::current())
        session->showMessage(id, -1, 0);
}

} // namespace

std::vector<std::string> TEXT_DIALOG_HOST::installedFaces() { return GLYPH_SOURCE::familyList(); }

TEXT_DIALOG_HOST *TEXT_DIALOG_HOST::current() { return textDialogHost; }

TEXT_DIALOG_HOST *TEXT_DIALOG_HOST::install(TEXT_DIALOG_HOST *host)
{
    TEXT_DIALOG_HOST *previous = textDialogHost;
    textDialogHost = host;
    return previous;
}

// Must stay in ascending order: presetIndexFor() takes the first entry that is not below the
// value.
const int32_t CTextDialogBase::SCALE_PRESETS[PRESET_COUNT] = {10,  20,  30,  50,  75,  100, 150, 200,
                                                              250, 300, 400, 500, 600, 800, 1000};

CTextDialogBase::CTextDialogBase(int32_t template_id)
    : text(loadString(TEXT_DEFAULT_TEXT_STRING)), faceName(loadString(TEXT_DEFAULT_FACE_STRING)),
      templateId(template_id)
{
}

// The unnamed argument is ignored, since settleStyle() derives the style name from the index. Null
// strings become empty ones, and the scale returns to 100 so that base_size is the size shown.
void CTextDialogBase::setValues(int32_t style_index, const char *face_name, const char *, int32_t base_size,
                                const char *new_text, int32_t new_alignment, int32_t letter_spacing,
                                int32_t line_spacing)
{
    styleIndex = style_index;
    faceName = face_name != nullptr ? face_name : "";
    baseSize = base_size;
    text = new_text != nullptr ? new_text : "";
    alignment = new_alignment;
    letterSpacing = letter_spacing;
    lineSpacing = line_spacing;
    scale = 100;
    scaleText = "100";
}

// Without a host, OK is pressed at once on the initial values. A dialog that fails to open, or
// that has not ended when the host returns, counts as cancelled.
int32_t CTextDialogBase::doModal()
{
    result = 0;
    if (!initDialog())
        return TEXT_DIALOG_CANCEL;
    if (TEXT_DIALOG_HOST *host = TEXT_DIALOG_HOST::current()) {
        host->run(this);
    } else {
        clickOK();
    }
    if (!hasEnded())
        result = TEXT_DIALOG_CANCEL;
    return result;
}

Boolean CTextDialogBase::initDialog()
{
    settleStyle();
    presetSelection = presetIndexFor(scale);
    TEXT_DIALOG_HOST *host = TEXT_DIALOG_HOST::current();
    std::vector<std::string> listed = host != nullptr ? host->installedFaces() : GLYPH_SOURCE::familyList();
    faces.clear();
    for (const std::string &face : listed) {
        // Names that differ only in case are one face; the first spelling listed is kept.
        bool present = std::any_of(faces.begin(), faces.end(),
                                   [&](const std::string &f) { return strcasecmp(f.c_str(), face.c_str()) == 0; });
        if (!present && !face.empty())
            faces.push_back(face);
    }
    std::sort(faces.begin(), faces.end(),
              [](const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    // This needs the finished list and may replace faceName; it fails only when the user cancels
    // the missing-face notice.
    if (!selectListedFace(faceName))
        return FALSE;
    multiLine = isMultiLine(text);
    fillAlignments(FALSE, multiLine ? FALSE : TRUE);
    // Entries 0 to 2 are the plain alignments and 3 to 5 the justify ones, which one-line text
    // cannot keep here.
    if (alignment > 2 && !multiLine)
        alignment = 0;
    letterSpacing = clampTo(letterSpacing, -SPACING_LIMIT, SPACING_LIMIT);
    lineSpacing = clampTo(lineSpacing, -SPACING_LIMIT, SPACING_LIMIT);
    scale = clampTo(scale, 1, SCALE_LIMIT);
    rebuildPreview();
    // Derived from fit, so a subclass that wants another fit state has to set it before calling
    // this method or update the controls itself afterwards.
    sizeControlsEnabled = fit ? FALSE : TRUE;
    updateOKEnabled();
    return TRUE;
}

// Takes the listed spelling of the first face that starts with the given name. Otherwise the user
// is told, and the default face is used, or the first listed one if the default is missing too.
// With an empty list the default name stays as it is.
Boolean CTextDialogBase::selectListedFace(const std::string &face)
{
    if (findFacePrefix(face) >= 0) {
        faceName = faces[size_t(findFacePrefix(face))];
        return TRUE;
    }
    if (SESSION *session = SESSION::current()) {
        // The notice has one button: any other answer is its Escape.
        if (session->showFormattedMessage(TEXT_FACE_MISSING_MESSAGE, face.c_str(), nullptr) != 0)
            return FALSE;
    }
    faceName = loadString(TEXT_DEFAULT_FACE_STRING);
    changed = TRUE;
    int32_t at = findFacePrefix(faceName);
    if (at < 0 && !faces.empty())
        at = 0;
    if (at >= 0)
        faceName = faces[size_t(at)];
    return TRUE;
}

// An index out of range becomes 0, and the name is loaded again so that index and name agree.
void CTextDialogBase::settleStyle()
{
    if (styleIndex < 0 || styleIndex >= STYLE_COUNT)
        styleIndex = 0;
    styleName = loadString(STYLE_NAME_STRINGS + styleIndex);
}

// Builds six entries whose positions are the alignment values. Marked justify entries stay in the
// list, so the positions do not shift, but pickAlignment() refuses them by their first character.
void CTextDialogBase::fillAlignments(Boolean vertical, Boolean mark_justify)
{
    alignmentEntries.clear();
    if (vertical) {
        alignmentEntries.push_back(loadString(VERTICAL_TOP_STRING));
        alignmentEntries.push_back(loadString(HORIZONTAL_ALIGNMENT_STRINGS + 1));
        alignmentEntries.push_back(loadString(VERTICAL_BOTTOM_STRING));
    } else {
        for (int32_t i = 0; i < 3; ++i)
            alignmentEntries.push_back(loadString(HORIZONTAL_ALIGNMENT_STRINGS + i));
    }
    for (int32_t i = 0; i < 3; ++i) {
        std::string entry = loadString(JUSTIFY_STRINGS + i);
        alignmentEntries.push_back(mark_justify ? UNAVAILABLE_ENTRY_MARK + entry : entry);
    }
}

// Asks for an outline with the face, style and scaled size as they stand, so callers clamp the
// scale first. A failure shows the message and keeps the dialog open.
Boolean CTextDialogBase::outlineCheck()
{
    ++outlineChecks;
    TY_FONT font = TY_FONT::zeroed();
    font.styleIndex = styleIndex;
    font.setFaceName(faceName.c_str());
    font.setStyleName(styleName.c_str());
    font.setSize(viewFontSize());
    ATM_FONT_MGR manager;
    if (manager.hasOutlineFont(&font))
        return TRUE;
    showTextDialogMessage(TEXT_FONT_TOO_SMALL_MESSAGE);
    return FALSE;
}

// Choosing the same face again still marks the dialog as changed, but the preview is not rebuilt.
void CTextDialogBase::selectFace(const std::string &face)
{
    changed = TRUE;
    if (face == faceName)
        return;
    faceName = face;
    rebuildPreview();
}

void CTextDialogBase::selectStyle(int32_t index)
{
    changed = TRUE;
    if (index == styleIndex)
        return;
    styleIndex = index;
    settleStyle();
    rebuildPreview();
}

void CTextDialogBase::pickPreset(int32_t index)
{
    changed = TRUE;
    if (index < 0 || index >= PRESET_COUNT)
        return;
    std::string picked = std::to_string(SCALE_PRESETS[index]);
    // Picking the preset that already shows leaves the scale alone.
    if (picked == scaleText)
        return;
    editScale(SCALE_PRESETS[index]);
}

void CTextDialogBase::editScale(int32_t value)
{
    changed = TRUE;
    // The text and the preset are derived from the clamped value: an entry of 0 becomes 1, shows
    // "1" and selects the first preset.
    scale = clampTo(value, 1, SCALE_LIMIT);
    scaleText = std::to_string(scale);
    presetSelection = presetIndexFor(scale);
}

void CTextDialogBase::editLetterSpacing(int32_t value)
{
    changed = TRUE;
    letterSpacing = clampTo(value, -SPACING_LIMIT, SPACING_LIMIT);
}

void CTextDialogBase::editLineSpacing(int32_t value)
{
    changed = TRUE;
    lineSpacing = clampTo(value, -SPACING_LIMIT, SPACING_LIMIT);
}

Boolean CTextDialogBase::pickAlignment(int32_t index)
{
    changed = TRUE;
    if (index < 0 || size_t(index) >= alignmentEntries.size())
        return FALSE;
    const std::string &entry = alignmentEntries[size_t(index)];
    // The mark put on by fillAlignments() means the entry is shown but cannot be chosen.
    if (!entry.empty() && entry[0] == UNAVAILABLE_ENTRY_MARK)
        return FALSE;
    alignment = index;
    // Tells a choice by the user from an alignment the dialog reset by itself.
    alignmentTouched = TRUE;
    return TRUE;
}

void CTextDialogBase::editText(const std::string &new_text)
{
    changed = TRUE;
    text = new_text;
    updateOKEnabled();
}

void CTextDialogBase::clickFit()
{
    changed = TRUE;
    fit = fit ? FALSE : TRUE;
    sizeControlsEnabled = fit ? FALSE : TRUE;
}

Boolean CTextDialogBase::baseOK()
{
    letterSpacing = clampTo(letterSpacing, -SPACING_LIMIT, SPACING_LIMIT);
    lineSpacing = clampTo(lineSpacing, -SPACING_LIMIT, SPACING_LIMIT);
    scale = clampTo(scale, 1, SCALE_LIMIT);
    return outlineCheck();
}

Boolean CTextDialogBase::clickOK()
{
    if (!baseOK())
        return FALSE;
    result = TEXT_DIALOG_OK;
    return TRUE;
}

// Rounds by adding a half before the cast: 75 percent of 25 is 18.75, which gives 19.
int32_t CTextDialogBase::fontSizeOf(int32_t scale_percent, int32_t base_size)
{
    return int32_t(double(scale_percent) * double(base_size) * 0.01 + 0.5);
}

int32_t CTextDialogBase::viewFontSize() const { return fontSizeOf(scale, baseSize); }

// Gives the nearest preset at or above the value: 120 selects 150, at index 6. Above 1000 there is
// none and the result is -1.
int32_t CTextDialogBase::presetIndexFor(int32_t value)
{
    for (int32_t i = 0; i < PRESET_COUNT; ++i) {
        if (SCALE_PRESETS[i] >= value)
            return i;
    }
    return -1;
}

Boolean CTextDialogBase::hasVisibleText(const std::string &value)
{
    // The cast matters because isspace() is undefined for negative char values, which bytes above
    // 127 can be.
    return std::any_of(value.begin(), value.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); })
               ? TRUE
               : FALSE;
}

Boolean CTextDialogBase::isMultiLine(const std::string &value)
{
    // Only the CR LF pair counts as a line break; a lone newline leaves the text one-line.
    return value.find("\r\n") != std::string::npos ? TRUE : FALSE;
}

// Compares just the length of the name, without regard to case, so a shortened name finds the
// first face that begins with it. An empty name matches the first face.
int32_t CTextDialogBase::findFacePrefix(const std::string &name) const
{
    for (size_t i = 0; i < faces.size(); ++i) {
        if (strncasecmp(faces[i].c_str(), name.c_str(), name.size()) == 0)
            return int32_t(i);
    }
    return -1;
}

// Takes the first face that does not sort before the name, or the last face if there is none. With
// "Alpha" and "Gamma" listed, "Beta" gives "Gamma" and so does "Zeta".
std::string CTextDialogBase::normalisedFace(const std::string &name) const
{
    if (faces.empty())
        return name;
    for (const std::string &face : faces) {
        if (strcasecmp(face.c_str(), name.c_str()) >= 0)
            return face;
    }
    return faces.back();
}

// ---- CDefineTextDialog

Boolean CDefineTextDialog::lastFit = FALSE;

CDefineTextDialog::CDefineTextDialog() : CTextDialogBase(6110) {}

// Only the value 1 has an effect, and it can only turn vertical on; any other value leaves the
// direction as it was.
void CDefineTextDialog::setFlags(int32_t vertical_value, int32_t second, int32_t third)
{
    if (vertical_value == 1)
        vertical = TRUE;
    unusedFlags[0] = second;
    unusedFlags[1] = third;
}

Boolean CDefineTextDialog::initDialog()
{
    // Set before the base runs, because the base derives the state of the size controls from it.
    // Editing an existing text starts unfitted.
    fit = editing ? FALSE : lastFit;
    if (!CTextDialogBase::initDialog())
        return FALSE;
    // The base has filled horizontal entries and marked justify for one-line text, which is right
    // only when a horizontal text is edited.
    if (vertical || !editing)
        rebuildAlignments();
    return TRUE;
}

void CDefineTextDialog::rebuildAlignments()
{
    // For a new text the justify entries stay unmarked even while it has one line; an existing
    // one-line text gets them marked.
    fillAlignments(vertical, editing && !multiLine ? TRUE : FALSE);
    if (alignment > 2 && !multiLine)
        alignment = 1;
}

void CDefineTextDialog::clickDirection(Boolean to_vertical)
{
    if (to_vertical == vertical)
        return;
    vertical = to_vertical;
    changed = TRUE;
    // The alignment index is kept across the change, so position 0 turns from left into top.
    rebuildAlignments();
}

void CDefineTextDialog::editText(const std::string &new_text)
{
    CTextDialogBase::editText(new_text);
    Boolean now = isMultiLine(text);
    // The entries depend on whether there is a line break, not on the text itself, so most edits
    // leave them alone.
    if (now != multiLine) {
        multiLine = now;
        rebuildAlignments();
    }
}

Boolean CDefineTextDialog::clickOK()
{
    // Only a text with no characters is refused; one made of spaces passes.
    if (text.empty()) {
        showTextDialogMessage(TEXT_EMPTY_LENS_MESSAGE);
        return FALSE;
    }
    if (!baseOK())
        return FALSE;
    faceName = normalisedFace(faceName);
    settleStyle();
    // Remembered only once OK has gone through, and not from an edited text, whose fit starts off
    // regardless.
    if (!editing)
        lastFit = fit;
    result = TEXT_DIALOG_OK;
    return TRUE;
}
