/*
 * Holds the program's fixed texts in one constant array and finds them by number. loadString runs
 * a binary search over the array, while viewStringTable hands out the array itself with its
 * length, so both see the same entries. Neither function changes any state, and the pointers they
 * return stay valid while the program runs. The search depends on the ids standing in strictly
 * ascending order, so a new entry has to go in at its place by number, even where its subject
 * would fit better elsewhere. Place marks, newlines, tabs and bars inside a text are handed out
 * untouched, for the caller to fill in or split.
 */
#include "resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace {

// Kept in ascending id order, one id once.  Message texts hold title, text
// lines and button labels separated by newlines, the last label followed by
// a tab.  Folder names end in '/'.
const STRING_ENTRY stringTable[] = {
    {100, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {129, "\nTSY\nTSY\nTessaly Files (*.TSY)\n.TSY\nTessaly.Document\nTessaly Document"},
    {130, "\nTIF\nTIF\nTIFF Files (*.TIF)\n.TIF\nTiff.Document\nTiff Document"},
    {131, "\nBMP\nBMP\nBMP Files (*.BMP)\n.BMP\nBMP.Document\nBMP Document"},
    {132, "\nGIF\nGIF\nCompuserve GIF Files (*.GIF)\n.GIF\nGIF.Document\nGIF Document"},
    {133, "\nJPG\nJPE\nJPEG Files (*.JPG,*.JPE)\n.JPG\nJPEG.Document\nJPEG Document"},
    {134, "\nPIC\nPCT\nPICT Files (*.PIC,*.PCT)\n.PIC\nPCT.Document\nPCT Document"},
    {135, "\nPDD\nPDD\nAdobe Photoshop 2.0 Files (*.PDD)\n.PDD\nPhotoshot20.Document\nPhotoshotp20 Document"},
    {136, "\nPSD\nPSD\nAdobe Photoshop 3.0 Files (*.PSD)\n.PSD\nPhotoshop30.Document\nPhotoshop30 Document"},
    {137, "\nPCD\nPCD\nKodak Photo CD Files (*.PCD)\n.PCD\nPhotoCD.Document\nPhotoCD Document"},
    {138, "\nSCT\nSCT\nScitex CT Files (*.SCT)\n.SCT\nScitexCT.Document\nScitexCT Document"},
    {139, "\nSCW\nSCW\nScitex LW Files (*.SCW)\n.SCW\nScitexCW.Document\nScitexCW Document"},
    {140, "\nTGA\nTGA\nTarga Files (*.TGA)\n.TGA\nTarga.Document\nTarga Document"},
    {141, "\nRAW\nRAW\nRaw Files (*.RAW)\n.RAW\nRaw.Document\nRaw Document"},
    {142, "\nSUN\nSUN\nSun Raster Files (*.SUN)\n.SUN\nSunRaster.Document\nSunRaster Document"},
    {144, "Quillfen Files (*.TSY)|*.tsy|"},
    {145, "TIFF Files (*.TIF)|*.tif;*.tiff|"},
    {146, "BMP Files (*.BMP)|*.bmp|"},
    {147, "GIF Files (*.GIF)|*.gif|"},
    {148, "JPEG Files (*.JPG)|*.jpg|"},
    {149, "Mac PICT Files (*.PIC)|*.pic|"},
    {150, "Adobe Photoshop 2.0 Files (*.PDD)|*.pdd|"},
    {151, "Adobe Photosho 3.0 Files (*PSD)|*.psd|"},
    {152, "Kodak Photo CD Files (*.PCD)|*.pcd|"},
    {153, "Scitex CT Files (*.SCT)|*.sct|"},
    {154, "Scitex LW Files (*.SCW)|*.scw|"},
    {155, "Targa Files (*.TGA)|*.tga|"},
    {156, "Raw files (*.RAW)|*.raw|"},
    {157, "Sun Raster files (*.sun)|*.sun|"},
    {158, "All Images(*.TSY,*.TIF,*.BMP,*.GIF,*.JPG,*.PCT,*.PDD,*.PSD,*.PCD,*.SCT,*.SCW,*.TGA,*.RAW,*.SUN)|*.TSY;*.TIF;*.BMP;*.GIF;*.JPG;*.PCT;*.PDD;*.PSD;*.PCD;*.SCT;*.SCW;*.TGA;*.RAW;*.SUN;*.PNG|"},
    {159, "All Files (*.*)|*.*|"},
    {160, "EPS[Postscript] Files (*.EPS)|*.eps|"},
    {161, "\nPNG\nPNG\nPNG Files (*.PNG)\n.PNG\nPNG.Document\nPNG Document"},
    {162, "PNG Files (*.PNG)|*.png|"},
    {166, "\nImport Image\nImport Image\n\n\nTessaly.Document\nTessaly Document"},
    {1019, "Current"},
    {1021, "Pixels"},
    {1022, "Inches"},
    {1023, "cm"},
    {1024, "mm"},
    {1025, "Points"},
    {1026, "Pica"},
    {1159, "Pattern Library"},
    {1162, "Export Image"},
    {3000, "Text\nThis lens will be converted.\nThe appearance of this lens will not change, but its text will no "
           "longer be editable after this operation.\nProceed\tCancel\t"},
    {3001, "Text\nDo you want to proceed?\nIf so, the lens will be converted and its text will become uneditable "
           "after this operation.\nProceed\tCancel\t"},
    {3004, "Snapshot\nCan't save while the picture is displaying an older snapshot.\n"
           "It will be switched to the latest snapshot if you continue.\nLatest\tCancel\t"},
    {3005, "Save\nThe picture is currently suspended.Update must be resumed prior saving.\n"
           "Note: \"Cancel\" will stop the current operation and not save the document.\nUpdate\tCancel\t"},
    {3007, "Pattern\nPatterns can only be created over rectangular areas.\nThe shape of the selection will not be reflected in this pattern. The invisible rectangle enclosing it will be used instead.\nDefine Pattern\tCancel\t"},
    {3008, "Crop\nCrop can only be rendered over rectangular areas.\nThe shape of the selection will not be reflected in the operation. The invisible rectangle enclosing it will be used instead.\nRectangular Crop\tCancel\t"},
    {3009, "Suspended Image\nWhat you see is what you get.\nThe picture is currently suspended. Only the actual visible pixels will be used to perform this operation.\nPerform\tCancel\t"},
    {3013, "Save\nThe picture will be saved.\nDo you want to continue?\nOK\tCancel\t"},
    {3020, "Paste With Mask\nOne or more operations already have mask.\nDo you want to replace them with the "
           "selected mask?\nOK\tCancel\t"},
    {3022, "Paste With Texture\nOne or more operations already have texture.\nDo you want to replace them with the "
           "selected texture?\nOK\tCancel\t"},
    {3027, "Transformation\nLens Contains Image Clip.\nThe quality of Image Clip may degrade after repeated "
           "transformations are given. In order to avoid this, it is recommended to perform the operations in Fast "
           "Mode, or use Fetch Image instead. instead.\nProceed\tCancel\tShow This Alert Next Time\t"},
    {3028, "Reveal\nReveal Source Point has set\nReveal Source Point has been set for this new (or newly imported) image. The Reveal source point will be lost.\nClose\tCancel\t"},
    {3032, "Save\nThere may not be enough room on \"%2\" to copy this document.\nTo be safe, an additional %1 KB should be thrown away.\nProceed\tAbort\t"},
    {3035, "Revert to Frame\nThis operation will discard all frames after this frame.\nDo you really want do this?\nOK\tCancel\t"},
    {3040, "%1\nFile not found\nPlease verify the correct file path or name was given."},
    {3044, "Plug-In\n%1 does not exist in current plug-in folder.\nClick \"OK\" to skip it. Click \"Cancel\" to "
           "abort current operation.\nOK\tCancel\t"},
    {4000, "Text\nThe lens will be converted.\nThe appearance of this lens will not change, but its text will no "
           "longer be editable after this operation.\nOK\t"},
    {4002, "Error\nCannot overwrite current picture.\nYour document has not been saved.\nOK\t"},
    {4014, "Error\nThis file is already open.\nWrite permission has not been granted. "
           "Quillfen or another application is currently working on this file.\nOK\t"},
    {4020, "Crop\nThis operation doesn't support current selection.\nCrop can only be performed on one single lens at a time. You can temporarily create a large lens to cover the desired area.\nOK\t"},
    {4022, "Text\nThe lens has an empty area.\nA text lens must be made of at least one visible character. "
           "The current text does not define a valid frame, and the operation has been ignored.\nOK\t"},
    {4023, "Number\nValue out of range.\nThe number must be between '%2' and '%3'. The closest value of '%4' "
           "will be used instead.\nOK\t"},
    {4024, "%1 Number\nValue in %1 out of range.\nThe number must be between '%2' and '%3'.\\\nThe closest "
           "value of '%4 %1' will be used instead.\nOK\t"},
    {4025, "Save\nThere is not enough room on \"%2\" to copy this document.\n"
           "An additional %1 MB must be thrown away first.\nOK\t"},
    {4027, "Multiple Selection\nMultiple objects selected.\nThis operation cannot be done on multiple objects.\nOK\t"},
    {4030, "Brush\nInvalid Brush.\nPlease select a brush from brush palette.\nOK\t"},
    {4031, "Source\nSource point has not been set.\nPlease click the image while pressing the \"Alt\" key to set the Source point.\nOK\t"},
    {4032, "Reveal\nReveal point has not been set.\nPlease click the image while pressing the \"Alt\" and \"Shift\" keys to set the Reveal point.\nOK\t"},
    {4039, "Image Clip\nThe operation doesn't support the current selection.\nSelect a single lens at a time.\nOK\t"},
    {4040, "Image Clip\nConversion error.\nCannot convert operations performed using \"Mask Out\" option to Convert to Image Clip.\nOK\t"},
    {4041, "Mask Out\nThis operation cannot use \"Mask Out\" option.\nUse the leftmost button on top of the Operation List to toggle the \"Mask Out\" option.\nOK\t"},
    {4042, "Clone\nSource point has not been set.\nPlease click the image while pressing the \"Alt\" key to set the Source.\nOK\t"},
    {4044, "Error\nCouldn't open the File.\nUnsupported file format for loading or the file is corrupted.\nOK\t"},
    {4045, "Knots\nThe selected object does not have knots.\nKnot operation is not supported for the selected object.\nOK\t"},
    {4047, "Knots\nMultiple objects selected.\nThis operation cannot be done on multiple objects.\nOK\t"},
    {4048, "Move\nPlease select a lens.\nThere is no lens selected to perform the operation.\nOK\t"},
    {4049, "Opacity Spread\nThe operation doesn't support the current selection.\nSelect a single lens at a time.\nOK\t"},
    {4052, "Reveal\nSource point should be online picture.\nOK\t"},
    {4053, "Size\nOversized document (about %1 MB).\nThe estimated size is likely to overflow the capacity of the \"Scratch Volume\". Please choose another \"Scratch Folder\" or make a smaller document.\nOK\t"},
    {4055, "Move\nThis operation doesn't support current selection.\nOK\t"},
    {4058, "Reveal\nThe operation doesn't support the current selection\nSelect a single lens at a time\nOK\t"},
    {4062, "Source Image\nThe source image file specified hasn't existed. A default source image will be used.\nOK\t"},
    {4065, "Plug-in module error\n'%1' plug-in failed to complete the requested operation.\nError code %2\nOK\t"},
    {4066, "Border Fill\nBorder Fill cannot use maskout option.\nOK\t"},
    {4068, "Operating System Error\nThe volume is full.\nOK\t"},
    {4069, "Operating System Error\nThe file could not be closed.\nIt appears that the former "
           "operations have been performed properly, but the file could not be closed.\nOK\t"},
    {4070, "Operating System Error\nThe file could not be read.\nOK\t"},
    {4071, "Operating System Error\nThe file has not been created.\nOK\t"},
    {4074, "Plug-In\n%1 Skipped.\nThe Plug-In with which this operation has been made can no longer be found. "
           "This operation is disabled and will temporarily be skipped.\nSkip\t"},
    {4077, "Save File Error\nThe file can not be saved on suspend mode.\n Please turn \"Suspend\" off or turn  \"Resume\" on,  then save the file again !\nOK\t"},
    {4082, "Plug-In\n%1 not found.\nThe Plug-In, or the Plug-In folder, cannot be located. Please use the "
           "\"General Preferences\", located in the \"File Menu\" to specify its location.\nOK\t"},
    {4084, "Error\nCouldn't open the File.\n\"EPS [PostScript¨]\" files cannot be directly opened with this "
           "application. However, the \"EPS\" preview might be viewed as a \"Picture Resource [PICT]\".\nOK\t"},
    {4086, "Lens\nLens is too small.\nLens should be at least 1 pixel wide and 1 pixel high.\nOK\t"},
    {4089, "Error\nCouldn't open the File.\nThis Photoshop file format is not currently supported by this application.\nOK\t"},
    {4090, "Reveal\nSource point can not be set while in Fast Mode.\nOK\t"},
    {4091, "Clone\nSource point can not be set while in Fast Mode.\nOK\t"},
    {4092, "Open\nThis file can not be open because it has been open as Fast Mode.\nOK\t"},
    {4100, "Font size is too small\nThe current font size can not be used on this machine with the font you have "
           "chosen. Please select a larger font size, then try again.\nOK\t"},
    {4105, "Illegal Input\nThis is an unsigned integer input field.\nPlease enter a positive interger.\nOK\t"},
    {4106, "Illegal Input\nThis is an integer input field.\nPlease enter an interger.\nOK\t"},
    {4107, "Illegal Input\nThis is an unsigned float input field.\nPlease enter a positive float.\nOK\t"},
    {4108, "Illegal Input\nThis is a float input field.\nPlease enter a float.\nOK\t"},
    {4111, "Pattern\nPlease select a  lens before defining a pattern.\nOK\t"},
    {4118, "Text\nThe font named \"%1\" hasn't been installed in your local fonts folder.\n A default font named "
           "\"Courier New\" will be used to replace the font.\nOK\t"},
    {4238, "Replace Text\nThe string to replace can't be empty.\nOK\t"},
    {4500, "Can't find the disk %1."},
    {4607, "Attention!\nPicture redraw is currently suspended. Please enable picture redraw, then exit to the gallery.\nOK\t"},
    {4608, "Attention!\nLumaweave FX is not a stand alone application, and requires PowerPoint to be run. Please refer to the Lumaweave FX manual for instructions on how to install and run the Plug-in from witin PowerPoint.\nOK\t"},
    {5003, "Default"},
    {5005, "Temporary Items/"},
    {5006, "LWX Cache Folder/"},
    {5007, "Media Library/"},
    {5009, "Texture Library/"},
    {5010, "Brush Library/"},
    {5011, "Still FX Library/"},
    {5012, "Animation FX Library/"},
    {5013, "Default"},
    {5015, "untitled %1"},
    {5050, "Grid Size in %1:"},
    {5056, "Plug-ins"},
    {5057, "Temporary Items"},
    {5059, "Empty"},
    {5062, "Single Pixel"},
    {5065, "Pencil"},
    {5066, "Fine"},
    {5067, "Bold"},
    {5068, "Chalk"},
    {5070, "Pen"},
    {5072, "Paint"},
    {5074, "Crayon"},
    {5076, "Felt Marker"},
    {5078, "Air Brush"},
    {5080, "Empty Container"},
    {5085, "Stop"},
    {5096, "Update Mask"},
    {5097, "Enter Text Here!"},
    {5098, "Courier New"},
    {5100, "TSY"},
    {5101, "TIF"},
    {5102, "BMP"},
    {5103, "GIF"},
    {5104, "JPG"},
    {5111, "TGA"},
    {5116, "PNG"},
    {5117, "AVI"},
    {5118, "Import Image"},
    {5191, "Updating source images..."},
    {5192, "Loading source images..."},
    {5199, "Sc&ale (%):"},
    {5241, "Top"},
    {5242, "Bottom"},
    {5267, "Regular"},
    {5268, "Italic"},
    {5269, "Bold"},
    {5270, "Bold Italic"},
    {5271, "Left"},
    {5272, "Centered"},
    {5273, "Right"},
    {5274, "Word Justify"},
    {5275, "Letter Justify"},
    {5276, "Stretch Justify"},
    {5303, "Effec&ts"},
    {5320, "Plug-&ins"},
    {5499, "Task in progress..."},
    {5501, "OK"},
    {6120, "Import Animation"},
    // The Colors panel's tool tips.
    {6164, "Switch Fore/Background Color"},
    {6165, "Color Mode"},
    {6166, "Lock Color"},
    {6167, "Mix Color"},
    {6168, "Clear Mix Color Palette"},
    {6169, "Foreground Color"},
    {6170, "Background Color"},
    {6171, "Color Palette"},
    {6172, "Color Picker"},
    {10006, "Suspend/Update"},
    // The application's command prompts (status bar text, then the tip
    // after the line break), by command number.
    {10008, "Open Document"},
    {10009, "Create Document"},
    {10012, "Save Document"},
    {33776, "Find or replace the pictures of a library\nFind/Replace"},
    {33820, "Rotate the selection\nRotate"},
    {33822, "Magnify the picture\nMagnify"},
    {33823, "Select and scale\nSelect/Scale"},
    {33827, "Start the animation preview\nStart Animation Preview"},
    {33829, "Set the magnification of the picture\nZoom Ratio"},
    {33836, "Suspend or update the picture's redraw\nSuspend/Update"},
    {34778, "Save the library\nSave Library"},
    {57343, "Orvalen"},
    {57346, "Ambrisk: Lumaweave FX (Advanced Editing)"},
    {57347, "Lumaweave FX"},
    {57600, "Create a new document\nNew"},
    {57601, "Open an existing document\nOpen"},
    {57602, "Close the active document\nClose"},
    {57634, "Copy the selection to the clipboard\nCopy"},
    {57635, "Cut the selection to the clipboard\nCut"},
    {57637, "Insert the clipboard's contents\nPaste"},
    {57650, "Arrange windows so they overlap\nCascade Windows"},
    {57651, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {57665, "Quit the application\nExit"},
};

} // namespace

// Returns the stored text itself, not a copy, so the caller must not free it. Marks such as %1 are
// still in it and have to be filled in by number, not by order of appearance: text 3032 uses %2
// before %1, 4023 starts at %2, and 4024 uses %1 three times. Text 5199 holds a percent sign with
// no digit after it, so these texts must not be passed to printf as formats. When splitting at
// newlines, keep empty fields: text 129 begins with a newline, so its first field is empty, and
// dropping it would shift the others by one.
const char *loadString(int32_t id)
{
    // One past the last entry. It serves both as the upper bound of the search and as the search's
    // answer when all ids are smaller than the one asked for, so it may be compared with but not
    // read through. Taking it from the array's own size means that adding or removing an entry
    // needs no change here.
    const STRING_ENTRY *end = stringTable + std::size(stringTable);
    // Finds the first entry whose id is not less than the one asked for. Around the gap at 143 the
    // ids run 141, 142, 144: asking for 142 stops at 142 itself, and asking for 143 stops at 144.
    // The comparison takes the entry on the left and the bare number on the right, the order in
    // which lower_bound passes them. An entry out of order would break the halving, and even ids
    // that are in the table could then be missed. Of two entries with the same id only the first
    // would be found. With fewer than 256 entries, a lookup takes at most eight comparisons.
    const STRING_ENTRY *entry = std::lower_bound(
        stringTable, end, id, [](const STRING_ENTRY &e, int32_t key) { return e.id < key; });
    // The search gives a position, not a match, so two checks follow, and their order matters. An
    // id above the last one, such as 60000 against 57665, yields `end`, which must be ruled out
    // before `entry->id` is read. An id that falls in a gap, or below the first entry, yields a
    // neighbour: 143 arrives at 144 and 5 arrives at 100, and the comparison of ids turns both
    // away. An unknown id therefore gives an empty text instead of a null pointer, and the caller
    // can use the result as a C string without a check, but gets no other sign that the id is
    // missing.
    return (entry != end && entry->id == id) ? entry->text : "";
}

// Gives read access to the whole table, for callers that need to go through all entries or to tell
// which ids exist. The array is local to its source file, so outside code reaches it only through
// this function and loadString. `count` is written without a check and must point to a valid
// size_t. It receives the number of entries, not of bytes, and the valid indexes run from 0 to one
// less than that number. Nothing is copied or allocated, so there is nothing to release.
const STRING_ENTRY *viewStringTable(size_t *count)
{
    *count = std::size(stringTable);
    // The array turns into a pointer to its first entry, id 100, and the entries follow in
    // ascending id order. An index is not an id: the ids have gaps, so index 1 already holds 129.
    // To find one id, use loadString instead of computing a position. Texts are not unique either:
    // 5003 and 5013 are both "Default", and 5067 and 5269 are both "Bold", so a search by text may
    // find an entry that was meant for another use.
    return stringTable;
}
