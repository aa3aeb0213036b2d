// Mirror image clips: a new store holding a picture beside or below its
// mirror image, for the image-clip commands and pattern fills.
//
// - left-right: twice as wide, the picture on the left and its left-right
//   mirror image on the right;
// - top-bottom: twice as high, the picture on top and its top-bottom
//   mirror image below;
// - four-way: twice as wide and high, the top-bottom clip on the left and
//   its left-right mirror image on the right.
//
// The mirror images are made in scratch stores of the session's scratch
// manager (given back before returning); the result has the source's
// pixel type, resolution and tile size, is created, filled and committed,
// and belongs to the caller (on no manager's list).  Each part is copied
// with its own opacity: a transparent source pixel stays transparent (and
// its colour with it).  The progress display "Image
// Clip" shows the steps; when the user cancels, the clip stops with 10000.
// On any failure the error stays pending, nothing is left behind and the
// answer is null.
#pragma once

class PIX_STORE;

PIX_STORE *createLeftRightMirrorClip(PIX_STORE *source);
PIX_STORE *createTopBottomMirrorClip(PIX_STORE *source);
PIX_STORE *createFourWayMirrorClip(PIX_STORE *source);
