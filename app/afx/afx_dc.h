// Drawing: a device context over a 32-bit image (a DIB section), with pens,
// brushes, raster operations (copy, XOR, invert) and blits.  Colours are
// COLORREF (0x00BBGGRR); the image holds 0xFFRRGGBB pixels, top-down.
#pragma once

#include "app/afx/afx_core.h"

#include <memory>
#include <string>

enum : int { R2_NOT = 6, R2_XORPEN = 7, R2_NOTXORPEN = 10, R2_COPYPEN = 13 };
enum : DWORD { SRCCOPY = 0x00CC0020, SRCINVERT = 0x00660046 };
enum : int { PS_SOLID = 0, PS_NULL = 5 };
enum : int { MM_TEXT = 1 };

class CPen {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) : m_style(style), m_width(width), m_color(color) {}
    int m_style = PS_SOLID;
    int m_width = 1;
    COLORREF m_color = 0;
};

class CBrush {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) : m_color(color), m_null(false) {}
    COLORREF m_color = 0xFFFFFF;
    bool m_null = false;
};

enum : UINT {
    DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20,
    DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
};
enum : int { FW_NORMAL = 400, FW_BOLD = 700 };

// A font by face name and pixel height (the cell height, as a negative
// height asks for the character height: both are taken as pixels here).
class CFont {
public:
    CFont() = default;
    CFont(const char *face, int height, int weight = FW_NORMAL, bool italic = false)
        : m_face(face), m_height(height), m_weight(weight), m_italic(italic) {}
    std::string m_face = "DejaVu Sans";
    int m_height = 13;
    // The average character width asked for, in pixels; 0 the face's own.
    int m_width = 0;
    int m_weight = FW_NORMAL;
    bool m_italic = false;
};

// A top-down 32-bit image the program draws into and reads back.
class CDIBSection {
public:
    CDIBSection(int width, int height);
    ~CDIBSection();
    CDIBSection(const CDIBSection &) = delete;
    CDIBSection &operator=(const CDIBSection &) = delete;

    int Width() const;
    int Height() const;
    // Row-major pixels 0xFFRRGGBB, Width() a row.
    uint32_t *Bits();
    const uint32_t *Bits() const;

    struct IMPL;
    std::unique_ptr<IMPL> impl;
};

class CDC {
public:
    // Draws into the DIB section until destroyed.
    explicit CDC(CDIBSection &target);
    ~CDC();
    CDC(const CDC &) = delete;
    CDC &operator=(const CDC &) = delete;

    CPen *SelectObject(CPen *pen);
    CBrush *SelectObject(CBrush *brush);
    int SetROP2(int mode);
    int GetROP2() const;
    int SetMapMode(int mode);
    int GetMapMode() const { return m_mapMode; }
    CPoint SetViewportOrg(CPoint origin);
    CPoint GetViewportOrg() const { return m_viewportOrg; }
    // The logical window of a scaled mapping mode.  Kept for whoever reads
    // it back (a metafile's frame); drawing stays in device pixels.
    CPoint SetWindowOrg(int x, int y)
    {
        const CPoint old = m_windowOrg;
        m_windowOrg = {x, y};
        return old;
    }
    CSize SetWindowExt(int cx, int cy)
    {
        const CSize old = m_windowExt;
        m_windowExt = {cx, cy};
        return old;
    }
    CPoint GetWindowOrg() const { return m_windowOrg; }
    CSize GetWindowExt() const { return m_windowExt; }

    CPoint MoveTo(int x, int y);
    // A line from the current position to (x, y), the end pixel left out.
    BOOL LineTo(int x, int y);
    // Outline with the pen, inside with the brush; right and bottom excluded.
    BOOL Rectangle(int left, int top, int right, int bottom);
    void FillSolidRect(const CRect &rect, COLORREF color);
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF GetPixel(int x, int y) const;
    BOOL BitBlt(int x, int y, int width, int height, CDC *source, int sx, int sy, DWORD rop);
    // An icon (afx_image.h) with its opacity, its top-left at (x, y).
    BOOL DrawIcon(int x, int y, struct AFX_ICON *hIcon);

    CFont *SelectObject(CFont *font);
    COLORREF SetTextColor(COLORREF color);
    // Text at (x, y), the top-left of its first cell, on a clear background.
    BOOL TextOut(int x, int y, const std::string &text);
    CSize GetTextExtent(const std::string &text) const;
    // Draws the text in the rectangle; DT_WORDBREAK breaks lines between
    // words to fit its width; DT_CALCRECT draws nothing and sets the
    // rectangle's bottom (and right) to what the text takes.  DT_VCENTER
    // centres a single line (DT_SINGLELINE) in the rectangle's height and
    // leaves wrapped text at the top.  '&' is never taken as a prefix, so
    // DT_NOPREFIX changes nothing.  Returns the text's height.
    int DrawText(const std::string &text, CRect *rect, UINT format);

    CDIBSection &Target() { return m_target; }

    struct IMPL;

private:
    CDIBSection &m_target;
    std::unique_ptr<IMPL> m_impl;
    CPen m_defaultPen;
    CBrush m_defaultBrush;
    CFont m_defaultFont;
    CPen *m_pen;
    CBrush *m_brush;
    CFont *m_font;
    COLORREF m_textColor = 0;
    int m_rop = R2_COPYPEN;
    int m_mapMode = MM_TEXT;
    CPoint m_pos;
    CPoint m_viewportOrg;
    CPoint m_windowOrg;
    CSize m_windowExt{1, 1};
};
