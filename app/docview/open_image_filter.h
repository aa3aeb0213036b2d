// The filter of the file dialogs that choose an image to open: "All
// Images" first, a row for each format read, "All Files" last.  File/Open
// and every dialog that picks an image to read share it, so each offers
// the same files.
#pragma once

#include <string>

// "Name|*.a;*.b|Name|*.c|..." and the number of its rows.
std::string openImageFilter(int *count);
