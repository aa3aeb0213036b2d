// Pictures of the class-library stand-in: bitmaps, icons, cursors and image
// lists with their drag images.
//
// A bitmap (HBITMAP) is a DIB section: opaque 0xFFRRGGBB pixels, top-down,
// that a CDC draws into.  Icons and cursors (HICON, HCURSOR) carry an
// opacity per pixel; a cursor also its hot spot.  Bitmaps, icons and
// cursors come from the resource tables of app/res or from image files.
//
// An image list keeps images of one size side by side, each with a mask
// (made from a mask colour, a mask bitmap or an icon's opacity).  Its drag
// image is one image shown over a window while the mouse moves: BeginDrag,
// DragEnter on the window, DragMove, DragLeave, EndDrag; one drag at a time.
#pragma once

#include "app/afx/afx_dc.h"

#include <memory>
#include <string>
#include <vector>

class CWnd;

using HBITMAP = CDIBSection *;
struct AFX_ICON;
using HICON = AFX_ICON *;
using HCURSOR = AFX_ICON *;

struct BITMAP {
    int32_t bmType = 0;
    int32_t bmWidth = 0;
    int32_t bmHeight = 0;
    int32_t bmWidthBytes = 0;
    uint16_t bmPlanes = 1;
    uint16_t bmBitsPixel = 32;
    void *bmBits = nullptr;
};

class CBitmap {
public:
    CBitmap() = default;
    ~CBitmap();
    CBitmap(const CBitmap &) = delete;
    CBitmap &operator=(const CBitmap &) = delete;

    // The bitmap resource of the number (app/res); FALSE when there is none
    // or it cannot be read.
    BOOL LoadBitmap(UINT nIDResource);
    // A BMP or PNG file.
    BOOL LoadBitmapFile(const std::string &path);
    // width x height; with bits, 32 bits a pixel as the platform lays them
    // out (blue, green, red, unused bytes), rows top-down, else white.
    // Only 32 bits a pixel are taken.
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void *lpBits);
    BOOL CreateCompatibleBitmap(CDC *pDC, int nWidth, int nHeight);
    int GetBitmap(BITMAP *pBitMap) const;
    CSize GetSize() const;

    BOOL Attach(HBITMAP hBitmap);
    HBITMAP Detach();
    BOOL DeleteObject();
    HBITMAP GetSafeHandle() const { return m_hObject; }
    operator HBITMAP() const { return m_hObject; }

    HBITMAP m_hObject = nullptr;
};

enum : UINT {
    IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_UPARROW = 32516,
    IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645,
    IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649, IDC_APPSTARTING = 32650,
};

// Icons and cursors.  What these answer is owned by the caller, who gives
// it back with DestroyIcon / DestroyCursor, except the standard cursors,
// which live as long as the program.
HICON AfxLoadIcon(UINT nIDResource);
HCURSOR AfxLoadCursor(UINT nIDResource);
HCURSOR AfxLoadStandardCursor(UINT nIDCursor);
// A cursor (or icon) file; null when it cannot be read.  Animated cursors
// are not read (null), so the caller falls back to a standard cursor.
HCURSOR LoadCursorFromFile(const std::string &path);
BOOL DestroyIcon(HICON hIcon);
BOOL DestroyCursor(HCURSOR hCursor);
CSize GetIconSize(HICON hIcon);
// The cursor shown while the program works; it lasts until the mouse next
// moves (a window's handler then sets its own again) or until set again.
// Answers the one before; null clears it.
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
// Draws the icon with its opacity at (x, y) of the device context.
BOOL DrawIcon(CDC *pDC, int x, int y, HICON hIcon);

enum : UINT {
    ILC_MASK = 0x1, ILC_COLOR = 0x0, ILC_COLORDDB = 0xFE, ILC_COLOR4 = 0x4, ILC_COLOR8 = 0x8,
    ILC_COLOR16 = 0x10, ILC_COLOR24 = 0x18, ILC_COLOR32 = 0x20,
};
enum : UINT { ILD_NORMAL = 0x0, ILD_TRANSPARENT = 0x1, ILD_MASK = 0x10 };
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

class CImageList {
public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList &) = delete;
    CImageList &operator=(const CImageList &) = delete;

    // An empty list of cx x cy images (nFlags: ILC_COLORxx, ILC_MASK).
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // The images of the bitmap resource, cx wide each, masked by crMask
    // (CLR_NONE for none).
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL DeleteImageList();
    BOOL IsCreated() const;

    // Adds the images of the bitmap (one or several side by side): masked
    // by the mask bitmap (black shows, white hides) or the mask colour.
    // Answers the index of the first, -1 on failure.
    int Add(CBitmap *pbmImage, CBitmap *pbmMask);
    int Add(CBitmap *pbmImage, COLORREF crMask);
    int Add(HICON hIcon);
    BOOL Replace(int nImage, CBitmap *pbmImage, CBitmap *pbmMask);
    BOOL Remove(int nImage);
    int GetImageCount() const;
    CSize GetImageSize() const;
    // A new icon of the image (the caller destroys it).
    HICON ExtractIcon(int nImage);

    // The colour masked pixels take when drawn normally; CLR_NONE draws
    // them transparent.
    COLORREF SetBkColor(COLORREF cr);
    COLORREF GetBkColor() const;
    BOOL Draw(CDC *pDC, int nImage, CPoint pt, UINT nStyle);

    // The drag image: the list's image with its hot spot.
    BOOL BeginDrag(int nImage, CPoint ptHotSpot);
    // Shows the drag image over the window, the point in the window's
    // coordinates (its top-left corner is 0, 0); the window is where the
    // image moves until DragLeave.
    static BOOL DragEnter(CWnd *pWndLock, CPoint point);
    static BOOL DragMove(CPoint pt);
    static BOOL DragShowNolock(BOOL bShow);
    static BOOL DragLeave(CWnd *pWndLock);
    static void EndDrag();
    // Where the drag image's top-left corner is in the window, and whether
    // it shows; for the program's own checks.
    static BOOL GetDragImagePlace(CPoint *pTopLeft, BOOL *pShown);

    struct IMPL;

private:
    std::unique_ptr<IMPL> m_impl;
};
