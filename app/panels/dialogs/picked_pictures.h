// Pictures a dialog opens from files the user picks (Compute's sources,
// the source slots), and letting them go again without touching a picture
// someone else still uses.
#pragma once

#include <string>

class PICTURE;

// The picture of the file, opened as the program opens files (format by
// extension); null, with no error left pending, when the file gives none.
// The session's current picture stays current.
PICTURE *openPickedPicture(const std::string &path);
// Whether a document shows the picture, it is the session's current
// picture, or it is still open elsewhere.
bool pictureInUse(PICTURE *picture);
// Takes the picture out of the session's picture cache and deletes it,
// unless it is in use or the cache does not list it.
void letPickedPictureGo(PICTURE *picture);
