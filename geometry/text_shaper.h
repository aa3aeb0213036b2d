// TEXT_SHAPER: what turns a text into glyph outlines, declared here so that
// the text shape can rebuild its outlines without knowing the font
// manager, which lives above and installs itself.
#pragma once

class GEOM_COMP;
class TY_TEXT;

class TEXT_SHAPER {
public:
    virtual ~TEXT_SHAPER() = default;
    // A new text shape for the text (null when nothing can be made).  With
    // a reference text the shape holds one point placeholder per glyph,
    // scaled along the writing direction to the reference's widest line.
    virtual void createTextShape(const TY_TEXT *text, GEOM_COMP **shape_ptr, const TY_TEXT *reference) = 0;
};

void installTextShaper(TEXT_SHAPER *shaper);
TEXT_SHAPER *currentTextShaper();
