// What a user does with the program from start to end, through its real
// windows: pictures made, painted, saved, reopened and closed, lenses
// drawn, the palettes and menus, driven by the stand-in's scripted input.
#include "engine_world.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace engine_tests {
namespace {

// The Edit menu as logged after the steps; empty when it was not logged.
std::string editMenuOf(const std::string &log)
{
    const std::size_t at = log.rfind("menu Edit: ");
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
}

// Each lens tool, picked by its letter and dragged (or clicked) across a
// new picture, leaves one selected lens: the Edit menu then offers Cut
// and Select All Lenses.
TEST(EngineFlows, EveryLensToolLeavesASelectedLens)
{
    const struct {
        const char *tool;
        const char *steps;
        const char *answers;
    } cases[] = {
        {"rectangle", "type:r;drag:40,120,200,250,5", ""},
        {"ellipse", "type:e;drag:40,120,200,250,5", ""},
        {"lasso", "type:l;drag:40,120,200,250,40,250,40,120", ""},
        // The text tool's click asks for the text: the font notice, then
        // Define Text, whose box takes the words and whose OK makes the lens.
        {"text", "type:a;click:60,150;key:Return;wait:200;click:200,60;type:Hello;click:350,235", "window=show"},
    };
    for (const auto &c : cases) {
        ENGINE_WORLD world(false);
        auto run = world.run("--editor", std::string("key:Ctrl+N;key:Return;") + c.steps +
                                             ";wait:100;log:menu Edit;menu:File/Exit",
                             "log", c.answers);
        EXPECT_EQ(run.status, 0) << c.tool;
        const std::string edit = editMenuOf(run.log);
        EXPECT_NE(edit.find("|Cut+|"), std::string::npos) << c.tool << ": " << run.log;
        EXPECT_NE(edit.find("|Select All Lenses+|"), std::string::npos) << c.tool << ": " << run.log;
    }
}

// The lens just drawn is selected and shows its outline; drawing the next
// one takes the first one's outline off.  The picture's redraw under a new
// lens rewrote the window's pixels there and, with them, the outline.
TEST(EngineFlows, ALensJustDrawnShowsItsOutline)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor",
                         "key:Ctrl+N;key:Return;type:r;drag:40,120,200,250,5;wait:100;log:pixel 120,120;"
                         "log:pixel 120,185;log:pixel 200,185;type:e;drag:40,120,200,250,5;wait:100;"
                         "log:pixel 120,120;log:pixel 40,120;menu:File/Exit",
                         "log");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("pixel 120,120 000000\npixel 120,185 ffffff\npixel 200,185 000000\n"
                           "pixel 120,120 000000\npixel 40,120 ffffff\n"),
              std::string::npos)
        << run.log;
}

// An effect on a lens is taken back by Undo and brought back by the same
// item, which then reads Redo, whatever the lens's shape.  An ellipse's
// outline, loaded again after the Undo, counted as changed and was written
// into the step the Redo was to bring back: the Redo did nothing.
TEST(EngineFlows, UndoTakesAnEffectBackAndTheSameItemRedoesIt)
{
    for (const char *tool : {"r", "e"}) {
        ENGINE_WORLD world(false);
        const std::string look = "wait:200;log:pixel 120,185;";
        auto run = world.run("--editor",
                             std::string("key:Ctrl+N;type:") + tool + ";drag:40,120,200,250,5;wait:100;" +
                                 "menu:Effects/Color Correction/Negative...;" + look + "key:Ctrl+Z;" + look +
                                 "key:Ctrl+Z;" + look + "log:menu Edit;menu:File/Exit",
                             "log", "dialog=ok;dialog=ok");
        EXPECT_EQ(run.status, 0) << tool;
        EXPECT_NE(run.log.find("pixel 120,185 000000\npixel 120,185 ffffff\npixel 120,185 000000\n"),
                  std::string::npos)
            << tool << ": " << run.log;
        EXPECT_NE(editMenuOf(run.log).find("menu Edit: Undo+|"), std::string::npos) << tool << ": " << run.log;
    }
}

// A double click on a selected text opens it in the text dialog; the
// changed text is one step of the history, taken back and made again.
TEST(EngineFlows, ADoubleClickedTextIsEditedAndTheEditUndoes)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor",
                         "key:Ctrl+N;key:Return;type:a;click:60,150;key:Return;wait:100;click:200,60;type:Hello;"
                         "click:350,235;wait:200;type:I;dclick:60,130;wait:100;type:Bye;click:350,235;wait:200;"
                         "log:menu Edit;key:Ctrl+Z;wait:100;log:menu Edit;key:Ctrl+Z;wait:200;log:menu Edit;"
                         "menu:File/Exit",
                         "log", "window=show;window=show");
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("dialog 6110 \"Define Text\" -> 1\ndialog 6110 \"Define Text\" -> 1\n"
                           "menu Edit: Undo+|"),
              std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("menu Edit: Redo+*|"), std::string::npos) << run.log;
    EXPECT_EQ(editMenuOf(run.log).find("menu Edit: Undo+|"), 0u) << run.log;
}

// Selecting between an undo and its redo changes nothing the redo needs:
// the effect taken back comes back (the redo once did nothing, though
// offered).
TEST(EngineFlows, SelectingAfterAnUndoKeepsTheRedo)
{
    for (const char *select : {"menu:Edit/Select All Lenses", "type:I;click:100,180"}) {
        ENGINE_WORLD world(false);
        const std::string look = "wait:200;log:pixel 120,185;";
        auto run = world.run("--editor",
                             std::string("key:Ctrl+N;type:r;drag:40,120,200,250,5;wait:100;") +
                                 "menu:Effects/Color Correction/Negative...;" + look + "key:Ctrl+Z;" + look + select +
                                 ";wait:100;key:Ctrl+Z;" + look + "log:menu Edit;menu:File/Exit",
                             "log", "dialog=ok;dialog=ok");
        EXPECT_EQ(run.status, 0) << select;
        EXPECT_NE(run.log.find("pixel 120,185 000000\npixel 120,185 ffffff\npixel 120,185 000000\n"),
                  std::string::npos)
            << select << ": " << run.log;
    }
}

// A text lens made with the text tool, taken back and made again: the
// redone text is selected, and its outline drawn from the text read back
// from the picture's file (the program once ended there).
TEST(EngineFlows, ATextLensTakenBackComesBackSelected)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor",
                         "key:Ctrl+N;key:Return;type:a;click:60,150;key:Return;wait:100;click:200,60;type:Hello;"
                         "click:350,235;wait:200;key:Ctrl+Z;wait:100;log:menu Edit;key:Ctrl+Z;wait:200;"
                         "log:menu Edit;menu:File/Exit",
                         "log", "window=show");
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("dialog 6110 \"Define Text\" -> 1\nmenu Edit: Redo+"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("menu Edit: Undo+|Cut+|Copy+"), std::string::npos) << run.log;
}

// The Densitometer follows the pointer over the picture: its "In" patch
// shows the colour under it (mid grey until the pointer has moved there).
TEST(EngineFlows, TheDensitometerShowsTheColourUnderThePointer)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor",
                         "key:Ctrl+N;type:r;drag:40,120,200,250,5;wait:100;"
                         "menu:Effects/Color Correction/Negative...;wait:200;menu:Window/Densitometer;wait:100;"
                         "focus:Densitometer;log:pixel 100,55;focus:main;drag:30,100,120,185,3;wait:100;"
                         "focus:Densitometer;log:pixel 100,55;menu:File/Exit",
                         "log", "dialog=ok;dialog=ok");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("pixel 100,55 808080\npixel 100,55 000000\n"), std::string::npos) << run.log;
}

// While a modal dialog is up the menu bar is out of reach: the text
// tool's press opens its font notice and the Define Text dialog, and a
// menu step meanwhile does nothing, so the program never ends under the
// press that is still being handled.  Escape cancels the dialog; the
// program then ends as asked.
TEST(EngineFlows, TheMenuBarWaitsWhileTheTextDialogIsUp)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor",
                         "key:Ctrl+N;key:Return;type:a;click:60,150;key:Return;menu:File/Exit;log:children;"
                         "key:Escape;log:children;menu:File/Exit",
                         "log", "window=show");
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("children 1\ndialog 6110 \"Define Text\" -> 2\nchildren 1\n"), std::string::npos)
        << run.log;
}

// Window > Tile lays two pictures' windows side by side over the whole
// frame, and Cascade stacks them again; both are on while a picture is.
TEST(EngineFlows, TileAndCascadeArrangeThePicturesWindows)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor", "key:Ctrl+N;key:Return;key:Ctrl+N;key:Return;wait:100;log:pixel 600,400;"
                                     "menu:Window/Tile;wait:100;log:pixel 600,400;menu:Window/Cascade;wait:100;"
                                     "log:pixel 600,400;menu:File/Close;menu:File/Close;log:menu Window;menu:File/Exit");
    EXPECT_EQ(run.status, 0);
    // The frame's grey, then the right-hand picture, then the grey again.
    EXPECT_NE(run.log.find("pixel 600,400 9f9f9f\npixel 600,400 ffffff\npixel 600,400 9f9f9f\n"), std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("|Cascade-|Tile-|"), std::string::npos) << run.log;
}

// Save As proposes the new picture's title as the file name, with no
// blanks left before the extension the user's system adds.
TEST(EngineFlows, SaveAsProposesTheTitleWithoutTrailingBlanks)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor", "key:Ctrl+N;key:Return;menu:File/Save As...;menu:File/Exit", "log", "file=cancel");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.log.find(" name \"untitled\" ext \"TSY\" -> cancel"), std::string::npos) << run.log;
}

// Save, Save As, Print and Print Preview are offered only while a picture
// is open: not in the bare frame at the start, nor once the last picture
// is closed.
TEST(EngineFlows, SaveIsOfferedOnlyWhileAPictureIsOpen)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor",
                         "wait:100;log:menu File;key:Ctrl+N;key:Return;wait:100;log:menu File;menu:File/Close;"
                         "wait:100;log:menu File;menu:File/Exit",
                         "log", "msgbox=no");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("menu File: New+|Open...+|Close-|Save-|Save As...-|Revert-|Batch...+|Page Setup...+|Print...-|"
                           "Print Preview-|Exit  Return to Effects Gallery+|Exit+\n"
                           "dialog 20502 \"New Image\" -> 1\n"
                           "menu File: New+|Open...+|Close+|Save+|Save As...+|Revert-|Batch...+|Page Setup...+|"
                           "Print...+|Print Preview+|"),
              std::string::npos)
        << run.log;
    const std::size_t last = run.log.rfind("menu File: ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(run.log.find("|Save-|Save As...-|", last), run.log.find("|Save", last)) << run.log;
    EXPECT_EQ(run.log.find("|Print...-|Print Preview-|", last), run.log.find("|Print", last)) << run.log;
}

// Zooming in and back out to 100 % leaves the picture's window as it
// was: the picture fits again, so the scroll bars the zoom brought go.
TEST(EngineFlows, ZoomingBackTo100PercentTakesTheScrollBarsAway)
{
    ENGINE_WORLD world(false);
    // Points of the new picture's window where its vertical and horizontal
    // bars show.
    const std::string look = "log:pixel 254,200;log:pixel 130,328;";
    auto run = world.run("--editor",
                         "key:Ctrl+N;key:Return;wait:100;" + look + "menu:View/Zoom In;wait:100;" + look +
                             "menu:View/Zoom Out;wait:100;" + look + "menu:File/Exit",
                         "log", "msgbox=no");
    EXPECT_EQ(run.status, 0);
    const std::string white = "pixel 254,200 ffffff\npixel 130,328 ffffff\n";
    const std::size_t first = run.log.find(white);
    ASSERT_NE(first, std::string::npos) << run.log;
    // Zoomed in the bars are there; back at 100 % they are gone.
    const std::size_t zoomed = first + white.size();
    EXPECT_NE(run.log.compare(zoomed, white.size(), white), 0) << run.log;
    EXPECT_EQ(run.log.find(white, zoomed), zoomed + white.size()) << run.log;
}

// A picture saved into the animation library is listed on the Animation
// Library page, and the page shows its keyframe strip (grey, with its
// scroll bar) rather than a blank where the strip belongs.
TEST(EngineFlows, TheAnimationLibraryShowsItsStripForAListedEntry)
{
    ENGINE_WORLD world(false);
    const std::string entry = world.root + "data/lensworks/Animation FX Library/a.tsy";
    auto run = world.run("--editor",
                         "key:Ctrl+N;key:Return;wait:100;menu:File/Save As...;wait:100;menu:Window/Animation Library;"
                         "wait:200;log:pixel 200,130;menu:File/Exit",
                         "log", "msgbox=no;file=" + entry);
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(std::filesystem::exists(entry)) << run.log;
    EXPECT_NE(run.log.find("pixel 200,130 f0f0f0\n"), std::string::npos) << run.log;
}

// A painted stroke is on the printed page: printing reads the picture as
// its window shows it, not the picture as it was created.
TEST(EngineFlows, APrintedPageShowsWhatWasPainted)
{
    ENGINE_WORLD world(false);
    const std::string pdf = world.root + "page.pdf";
    auto run = world.run("--editor",
                         "key:Ctrl+N;click:130,200;type:b;drag:40,120,220,260,20;wait:200;menu:File/Print...;"
                         "wait:500;menu:File/Exit",
                         "log", "dialog=ok;dialog=ok;print=" + pdf);
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_NE(run.log.find("dialog 6243 \"Print\" -> 1"), std::string::npos) << run.log;
    // The page as grey levels: some of it is the black stroke.
    const std::string gray = world.root + "page";
    ASSERT_EQ(std::system(("pdftoppm -r 36 -gray -singlefile " + shellQuoted(pdf) + " " + shellQuoted(gray)).c_str()), 0);
    const std::string image = readFile(gray + ".pgm");
    ASSERT_GT(image.size(), 100u);
    size_t dark = 0;
    for (size_t i = 20; i < image.size(); ++i)  // past the PGM header
        dark += uint8_t(image[i]) < 64;
    EXPECT_GT(dark, 50u) << "the stroke is missing from the page";
}

// A bitmap of w x h pixels of colourAt(x, y) (0xRRGGBB, y from the top);
// 24 bits a pixel, rows padded to 4 bytes, stored bottom row first.
void writeBitmapOf(const std::string &path, uint32_t w, uint32_t h,
                   const std::function<uint32_t(uint32_t, uint32_t)> &colourAt)
{
    auto le = [](std::string &out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xFF);
    };
    const uint32_t rowBytes = (w * 3 + 3) / 4 * 4;
    std::string bmp = "BM";
    le(bmp, 14 + 40 + rowBytes * h, 4);
    le(bmp, 0, 4);
    le(bmp, 14 + 40, 4);
    le(bmp, 40, 4);
    le(bmp, w, 4);
    le(bmp, h, 4);
    le(bmp, 1, 2);
    le(bmp, 24, 2);
    for (int i = 0; i < 6; ++i)
        le(bmp, 0, 4);
    for (uint32_t y = h; y-- > 0;) {
        std::string row;
        for (uint32_t x = 0; x < w; ++x)
            le(row, colourAt(x, y), 3);
        row.resize(rowBytes, '\0');
        bmp += row;
    }
    std::ofstream(path, std::ios::binary) << bmp;
}

// A bitmap of w x h pixels: the rows above `split` of colour `top`, the
// others of `bottom` (0xRRGGBB).
void writeBitmap(const std::string &path, uint32_t w, uint32_t h, uint32_t top, uint32_t bottom = 0,
                 uint32_t split = UINT32_MAX)
{
    writeBitmapOf(path, w, h, [&](uint32_t, uint32_t y) { return y < split ? top : bottom; });
}

// A large picture opened and zoomed out shows its own colour once the
// program has been idle a moment: the reduced copies its window waits for
// are made in the idle time, not left undone.
TEST(EngineFlows, ALargePictureZoomedOutShowsItsPixelsAfterAPause)
{
    ENGINE_WORLD world(false);
    const std::string picture = world.root + "large.bmp";
    writeBitmap(picture, 3000, 2200, 0x2090e0);
    auto run = world.run("--editor " + shellQuoted(picture),
                         "wait:300;log:pixel 150,200;menu:View/Zoom Out;wait:300;log:pixel 150,200;menu:View/Zoom Out;"
                         "wait:300;log:pixel 150,200;menu:File/Exit",
                         "log", "msgbox=no");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(occurrences(run.log, "pixel 150,200 2090e0\n"), 3u) << run.log;
}

// Save As GIF opens on the picture: its pane shows the picture's pixels
// (all of blue 0xc8) and Cancel closes it without a message; the count
// typed on the second save is the written file's palette.
TEST(EngineFlows, SaveAsGifShowsThePictureAndWritesTheColourCountTyped)
{
    ENGINE_WORLD world(false);
    const std::string picture = world.root + "ramp.bmp", saved = world.root + "ramp.gif";
    writeBitmapOf(picture, 64, 48, [](uint32_t x, uint32_t y) { return (x * 4) << 16 | (y * 5) << 8 | 0xc8; });
    auto run = world.run("--editor " + shellQuoted(picture),
                         "wait:300;menu:File/Save As...;wait:300;log:pixel 62,73;key:Escape;wait:200;"
                         "menu:File/Save As...;wait:300;dclick:176,213;key:Backspace;key:Backspace;key:Backspace;"
                         "type:16;wait:200;click:44,268;wait:300;menu:File/Exit",
                         "log", "file=" + saved + ";filetype=5;window=show;file=" + saved + ";filetype=5;window=show");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.log.find("c8\ndialog 5083 \"Save As GIF\" -> 2\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("dialog 5083 \"Save As GIF\" -> 1\n"), std::string::npos) << run.log;
    EXPECT_EQ(occurrences(run.log, "msgbox "), 0u) << run.log;
    const std::string bytes = readFile(saved);
    ASSERT_GT(bytes.size(), 13u) << run.log;
    EXPECT_EQ(bytes.substr(0, 3), "GIF");
    // The screen descriptor's global colour table: present, of 2^4 entries.
    EXPECT_EQ(uint8_t(bytes[10]) & 0x87, 0x83);
}

// A lens flipped by the Flip dialog's defaults is mirrored about its own
// middle: a lens wholly in the red upper half stays red (mirrored about
// the picture's middle it showed the blue lower half); Undo takes it back.
TEST(EngineFlows, AFlippedLensIsMirroredAboutItsOwnMiddle)
{
    ENGINE_WORLD world(false);
    const std::string picture = world.root + "halves.bmp";
    writeBitmap(picture, 320, 240, 0xff0000, 0x0000ff, 120);
    const std::string look = "wait:200;log:pixel 100,105;log:pixel 100,165;log:pixel 100,230;";
    auto run = world.run("--editor " + shellQuoted(picture),
                         "wait:300;type:r;drag:40,100,200,170,5;wait:100;" + look +
                             "menu:Effects/Transform/Flip...;" + look + "key:Ctrl+Z;" + look + "menu:File/Exit",
                         "log", "dialog=ok;msgbox=no");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(occurrences(run.log, "pixel 100,105 ff0000\npixel 100,165 ff0000\npixel 100,230 0000ff\n"), 3u)
        << run.log;
}

// A rectangle dragged wholly above the picture (zoomed out, the window shows
// grey around it) makes no lens: its corners, pinned to the picture's top
// edge, once made a lens along that edge.
TEST(EngineFlows, ARectangleDraggedBesideThePictureMakesNoLens)
{
    ENGINE_WORLD world(false);
    const std::string picture = world.root + "plain.bmp";
    writeBitmap(picture, 320, 240, 0x336699);
    auto run = world.run("--editor " + shellQuoted(picture),
                         "wait:300;menu:View/Zoom Out;wait:300;type:r;drag:60,100,100,130,5;wait:200;log:menu Edit;"
                         "drag:60,100,100,200,5;wait:200;log:menu Edit;menu:File/Exit",
                         "log", "msgbox=no");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.log.find("menu Edit: Undo+|Cut-|"), std::string::npos) << "beside: no lens\n" << run.log;
    EXPECT_NE(editMenuOf(run.log).find("|Cut+|"), std::string::npos) << "partly over: a lens\n" << run.log;
}

} // namespace

}  // namespace engine_tests
