// What the library pages ask of the rest of the application, through small
// interfaces that the shell (and, for the Replace Text dialog, the text
// dialogs) install; until then each has a neutral default.
//
// Also the helpers the pages share: a library file's name and extension,
// the listing of a folder's files and sub-folders by name, the reading of
// a library's picture box and thumbnail with the file always released,
// and the view handles of the layout frame.
#pragma once

#include "app/afx/afx_wnd.h"
#include "text/search_src_op.h"
#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "foundation/types.h"
#include "geometry/float_point.h"

#include <cstdint>
#include <string>
#include <vector>

class CThumbnailStrip;
class SOURCE_INFO_LIST;
class TEXTINFO_LIST;
struct TEXT_INFO_REF;

// The main frame's side of a page's size mode and import.
class LIBRARY_FRAME_HOST {
public:
    virtual ~LIBRARY_FRAME_HOST() = default;
    // Size mode starts (TRUE): the main frame, its menus 0 to 5, the
    // palettes and panels and the other picture windows are disabled, only
    // the active picture window takes input; FALSE undoes it.
    virtual void lockForLayout(BOOL lock) = 0;
    // The zoom bar's controls (1015, 1011, 1016, 1014).
    virtual void enableZoomBar(BOOL enable) = 0;
    // Opens the keyframe editor on the imported animation (the Window
    // menu's command 33791).
    virtual void openKeyframes() = 0;

    // The one installed, or the default over the application's main window.
    static LIBRARY_FRAME_HOST *installed();
    // The previous one comes back; null goes back to the default.
    static LIBRARY_FRAME_HOST *install(LIBRARY_FRAME_HOST *host);
};

// The Replace Text dialog over the texts a library brings in.
class LIBRARY_TEXT_REPLACER {
public:
    virtual ~LIBRARY_TEXT_REPLACER() = default;
    // Runs the dialog modally, without a parent, over the list: IDOK or
    // IDCANCEL, and whether a replacement was made.
    virtual INT_PTR replaceTexts(TEXTINFO_LIST *list, BOOL *replaced) = 0;

    // Null while none is installed: the texts come in as they are.
    static LIBRARY_TEXT_REPLACER *installed();
    static LIBRARY_TEXT_REPLACER *install(LIBRARY_TEXT_REPLACER *replacer);
};

namespace library_files {

// The text after the last '.', empty without one.
std::string extensionOf(const std::string &file_name);
// The name up to, not including, the last '.' (the whole name without one).
std::string nameOf(const std::string &file_name);
// The file-name part of a path (after the last '/').
std::string fileNameOf(const std::string &path);
// The folder with its trailing '/'.
std::string asFolder(const std::string &folder);
bool equalsIgnoringCase(const std::string &a, const std::string &b);
// The plain files of the folder whose extension is one of `extensions`
// (ignoring case), sorted by name; sub-folders are skipped.
std::vector<std::string> filesWithExtension(const std::string &folder, const std::vector<std::string> &extensions);
// The sub-folders of the folder, sorted by name.
std::vector<std::string> subFolders(const std::string &folder);

// A library's picture box read from its operation-list file (errors stay
// pending); the file is released whatever happens.
BBOX readPictureBox(const std::string &path);
// As the pages hand it to the layout: right and bottom reach the far edge
// of their pixel, in single precision.
FLOAT_BBOX sourceBoxOf(const BBOX &box);
// Appends the operation-list file's thumbnail to the strip under the
// caption; false (nothing added, no error) when it has none.  Read errors
// stay pending; a thumbnail whose pixels cannot be read (its failure
// already shown) leaves a silent abort pending.
bool addLibraryThumbnail(CThumbnailStrip &strip, const std::string &path, const std::string &caption,
                         int32_t value);

// Whether a hand placement moves the library's sources away from where the
// automatic placement puts them: the source box scaled by each placement's
// scales (a default scale of 0 counts as 1) and moved to its offset,
// compared coordinate by coordinate.  The two boxes come back.
bool handPlacementDiffers(const FLOAT_BBOX &source, float default_x_scale, float default_y_scale,
                          const FLOAT_POINT &default_offset, float x_scale, float y_scale,
                          const FLOAT_POINT &offset, FLOAT_BBOX *default_box, FLOAT_BBOX *hand_box);

} // namespace library_files

// The texts of a list as the import takes them: each record's bytes.
struct LIBRARY_TEXT_RECORDS {
    std::vector<std::vector<unsigned char>> bytes;
    std::vector<TEXT_INFO_REF> refs;
    explicit LIBRARY_TEXT_RECORDS(TEXTINFO_LIST *list);
    ~LIBRARY_TEXT_RECORDS();
};

// The session's source slots as the source refit sees them: without a
// slot picture every record is fitted into the current picture.
class LIBRARY_SLOT_SIZES : public SOURCE_SLOT_SIZES {
public:
    ~LIBRARY_SLOT_SIZES() override;
    int16_t slotMode(int32_t) override { return 0; }
    Boolean namesFile(int32_t) override { return FALSE; }
    Boolean pictureSize(int32_t, Boolean, float *, float *) override { return FALSE; }
    void currentPictureSize(float *width, float *height) override;
};

// The source records of a list as the import takes them (the list keeps
// them).
std::vector<unsigned char *> librarySourceRecords(SOURCE_INFO_LIST *list);

// Lets the picture views draw the layout frame's handles; installed once by
// the first library page.
void installLibraryViewHandles();
