// The desktop's clipboard as the library's CLIPBOARD.  The standard image
// goes as "image/bmp" (the packed DIB behind a 14-byte file header, which
// other programs read) and also as the raw packed DIB under a type of our
// own; text as "text/plain"; a private format registered by name as
// "application/x-lensworks-<name>", so the engine's "CF_DIB_TESSALY" is
// recognised on paste.  What this program put there carries a marker with
// its process id, which is how ownership is told.
#pragma once

class CLIPBOARD;

// The process-wide instance (made on first use; the application installs
// it with installClipboard).
CLIPBOARD *AfxDesktopClipboard();
