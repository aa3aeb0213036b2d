/*
 * Builds the application-wide objects in one constructor and publishes them through a file-local
 * pointer as its last step, so current() hands out only a complete set. The destructor withdraws
 * the pointer before deleting anything; the file selector and brush box are borrowed and not
 * deleted.
 */
#include "app/shell/app_objects.h"

#include "effects/library_start_up.h"
#include "formats/custom_file_select.h"
#include "paint/brush_box.h"
#include "pixels/color.h"

#include <memory>

namespace {

APP_OBJECTS *theAppObjects = nullptr;

RGB_COLOR *newDefaultColor(float red, float green, float blue)
{
    ImplConstr args;
    args.type = RGB_COLOR_TYPE;
    args.bodyBytes = RGB_COLOR_BODY_BYTES;
    args.refBytes = COLOR_REF_BYTES;
    auto *color = new RGB_COLOR(args);
    color->setRGB(red, green, blue);
    return color;
}

} // namespace

COptionsColorLink::~COptionsColorLink() { delete m_pColor; }

void COptionsColorLink::Hold(COLOR *color)
{
    // Holding the same colour again must not delete it.
    if (color == m_pColor)
        return;
    delete m_pColor;
    m_pColor = color;
}

APP_OBJECTS::APP_OBJECTS()
{
    fileSelect = &theFileSelect();
    brushBox = &CBrushBox::instance();
    // Smart pointers free black if making white throws.
    std::unique_ptr<RGB_COLOR> black(newDefaultColor(0.0f, 0.0f, 0.0f));
    std::unique_ptr<RGB_COLOR> white(newDefaultColor(1.0f, 1.0f, 1.0f));
    foreground = black.release();
    background = white.release();
    colorLink = new COptionsColorLink;
    // Before the application makes its session.
    startUp = new LIBRARY_START_UP;
    startUp->install();
    theAppObjects = this;
}

APP_OBJECTS::~APP_OBJECTS()
{
    if (theAppObjects == this)
        theAppObjects = nullptr;
    // Uninstalls itself.
    delete startUp;
    delete colorLink;
    delete background;
    delete foreground;
}

APP_OBJECTS *APP_OBJECTS::current() { return theAppObjects; }
