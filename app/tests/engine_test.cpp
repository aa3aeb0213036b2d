// Starts the program offscreen, as a user or a second start would, driven
// by the stand-in's scripted input, on a private session bus of its own.
#include "engine_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace engine_tests {
namespace {

// Ctrl+N asks for the new picture in the New Image dialog; Return takes it.
TEST(Engine, EditorOpensAChildOnCtrlNAndFileExitEndsWithZero)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor", "log:children;key:Ctrl+N;key:Return;log:children;menu:File/Exit");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("children 0\ndialog 20502 \"New Image\" -> 1\nchildren 1\n"), std::string::npos)
        << run.log;
}

// Painting as a person does it: a click in the new picture's window, the
// brush's letter, a drag across it paints black; Ctrl+Z takes the stroke
// back and, pressed again, redoes it.
TEST(Engine, ALetterAndADragPaintAndUndoAndRedoFollow)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor", "key:Ctrl+N;key:Return;log:pixel 130,190;click:130,200;type:b;"
                                     "drag:40,120,220,260,20;log:pixel 130,190;key:Ctrl+Z;log:pixel 130,190;"
                                     "key:Ctrl+Z;log:pixel 130,190;menu:File/Exit");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("pixel 130,190 ffffff\npixel 130,190 000000\npixel 130,190 ffffff\n"
                           "pixel 130,190 000000\n"),
              std::string::npos)
        << run.log;
}

// A picture saved in the program's own format and opened again can be
// edited: an effect from the menu changes it and Undo takes the effect
// back, without a message.
TEST(Engine, ASavedPictureOpenedAgainTakesAnEffectAndItsUndo)
{
    ENGINE_WORLD world(false);
    const std::string saved = world.root + "saved.tsy";
    auto first = world.run("--editor", "key:Ctrl+N;key:Return;menu:File/Save As...;menu:File/Exit", "log",
                           "dialog=ok;file=" + saved);
    ASSERT_EQ(first.status, 0) << first.errors;
    ASSERT_TRUE(std::filesystem::exists(saved)) << first.log;
    auto again = world.run("--editor " + shellQuoted(saved),
                           "log:pixel 130,190;menu:Effects/Color Correction/Negative...;wait:200;"
                           "log:pixel 130,190;key:Ctrl+Z;log:pixel 130,190;menu:File/Exit",
                           "log2", "dialog=ok");
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_NE(again.log.find("pixel 130,190 ffffff\ndialog 6361 \"Dialog\" -> 1\npixel 130,190 000000\n"
                             "pixel 130,190 ffffff\n"),
              std::string::npos)
        << again.log;
    EXPECT_EQ(occurrences(again.log, "msgbox "), 0u) << again.log;
}

// The magic wand's selection is a bit mask made away from the picture's
// file: an effect over it undoes and redoes, and the picture saved with it
// opens again as it was saved, without a message.
TEST(Engine, AMagicWandSelectionUndoesAndIsSavedWithItsPicture)
{
    ENGINE_WORLD world(false);
    const std::string saved = world.root + "wand.tsy";
    auto first = world.run("--editor",
                           "key:Ctrl+N;key:Return;click:130,200;type:m;click:130,200;"
                           "menu:Effects/Color Correction/Negative...;wait:200;key:Ctrl+Z;log:pixel 130,190;"
                           "key:Ctrl+Z;log:pixel 130,190;menu:File/Save As...;menu:File/Exit",
                           "log", "dialog=ok;dialog=ok;file=" + saved);
    EXPECT_EQ(first.status, 0) << first.errors;
    EXPECT_NE(first.log.find("pixel 130,190 ffffff\npixel 130,190 000000\n"), std::string::npos) << first.log;
    EXPECT_EQ(occurrences(first.log, "msgbox "), 0u) << first.log;
    auto again = world.run("--editor " + shellQuoted(saved), "log:children;log:pixel 130,190;menu:File/Exit", "log2");
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_NE(again.log.find("children 1\npixel 130,190 000000\n"), std::string::npos) << again.log;
    EXPECT_EQ(occurrences(again.log, "msgbox "), 0u) << again.log;
}

// A lens copied in one picture pastes into another: the new picture takes
// the copy's size, the pasted lens covers it and Undo takes it back.
TEST(Engine, ALensCopiedInOnePicturePastesIntoAnother)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor",
                         "key:Ctrl+N;key:Return;click:130,200;type:r;drag:60,140,200,250,12;"
                         "menu:Effects/Color Correction/Negative...;wait:200;menu:Edit/Copy;key:Ctrl+N;key:Return;"
                         "log:children;log:pixel 262,312;menu:Edit/Paste;wait:200;log:pixel 262,312;key:Ctrl+Z;"
                         "log:pixel 262,312;menu:File/Exit",
                         "log", "dialog=ok;dialog=ok;dialog=ok");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.log.find("children 2\npixel 262,312 ffffff\npixel 262,312 000000\npixel 262,312 ffffff\n"),
              std::string::npos)
        << run.log;
    EXPECT_EQ(occurrences(run.log, "msgbox "), 0u) << run.log;
}

// The editor's Alt accelerators need Alt: X in a picture picks a tool and
// Backspace undoes nothing, while Alt+Backspace undoes the stroke and
// Alt+X ends the program (after the steps that follow, nothing is logged).
TEST(Engine, AltAcceleratorsWantAltAndPlainKeysStayWithThePicture)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor", "key:Ctrl+N;key:Return;click:130,200;type:b;drag:40,120,220,260,20;"
                                     "type:x;log:children;key:Backspace;log:pixel 130,190;key:Alt+Backspace;"
                                     "log:pixel 130,190;key:Alt+X;log:children;menu:File/Exit");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.log.find("children 1\npixel 130,190 000000\npixel 130,190 ffffff\n"), std::string::npos)
        << run.log;
    EXPECT_EQ(occurrences(run.log, "children "), 1u) << run.log;
}

// The selection's handles follow a lens the select tool moved: a drag
// from the moved lens's corner scales it (its far side comes to the
// drop point), where handles left at the old place made the drag miss.
TEST(Engine, AfterAMoveTheCornerOfTheMovedLensScalesIt)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor",
                         "key:Ctrl+N;key:Return;click:130,200;type:r;drag:40,120,120,200,8;"
                         "menu:Effects/Color Correction/Negative...;wait:200;type:i;drag:80,160,140,200,10;"
                         "wait:200;log:pixel 110,170;drag:180,240,220,280,10;wait:200;log:pixel 210,270;"
                         "menu:File/Exit",
                         "log", "dialog=ok;dialog=ok");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.log.find("pixel 110,170 000000\npixel 210,270 000000\n"), std::string::npos) << run.log;
    EXPECT_EQ(occurrences(run.log, "msgbox "), 0u) << run.log;
}

// The eraser over a selected lens puts back the picture's own white where
// it goes, over the lens's Negative or a stroke painted into the lens,
// and only there: beside its path the lens shows as before, and the erased
// path moves with the lens.  The Erase dialog erases the whole lens, down
// to the picture's own pixels under a stroke painted before the lens.
TEST(Engine, TheEraserInsideASelectedLensPutsBackThePicture)
{
    const std::string lens = "type:r;drag:60,140,200,250,12;";
    const std::string negative = "menu:Effects/Color Correction/Negative...;wait:200;";
    const std::string stroke = "type:b;drag:40,200,240,200,20;wait:200;";
    const std::string erase = "type:@;drag:130,120,130,270,20;wait:300;log:pixel 130,200;log:pixel 90,200;"
                              "type:i;drag:100,160,140,160,10;wait:300;log:pixel 170,200;";
    const std::string erased = "pixel 130,200 ffffff\npixel 90,200 000000\npixel 170,200 ffffff\n";
    const struct {
        const char *name;
        std::string steps;
        std::string shown;
    } cases[] = {
        {"brush over a Negative", lens + negative + erase, erased},
        {"brush over a stroke in the lens", lens + stroke + erase, erased},
        {"dialog over a stroke under the lens",
         stroke + lens + negative + "menu:Effects/Fill/Erase...;wait:300;log:pixel 130,200;log:pixel 130,170;",
         "dialog 6222 \"Erase\" -> 1\npixel 130,200 ffffff\npixel 130,170 ffffff\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ENGINE_WORLD world(false);
        auto run = world.run("--editor", "key:Ctrl+N;key:Return;click:130,200;" + c.steps + "menu:File/Exit", "log",
                             "dialog=ok;dialog=ok;dialog=ok");
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.log.find(c.shown), std::string::npos) << run.log;
        EXPECT_EQ(occurrences(run.log, "msgbox "), 0u) << run.log;
    }
}

// A click in the Operation List's visibility column of a lens row hides
// the lens (the picture shows what lies under it) and a second click shows
// it again.
TEST(Engine, TheOperationListsVisibilityColumnHidesAndShowsALens)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor",
                         "key:Ctrl+N;key:Return;click:130,200;type:r;drag:40,120,200,250,12;"
                         "menu:Effects/Color Correction/Negative...;wait:200;log:pixel 120,190;"
                         "focus:Operation List;click:175,69;wait:200;focus:main;log:pixel 120,190;"
                         "focus:Operation List;click:175,69;wait:200;focus:main;log:pixel 120,190;menu:File/Exit",
                         "log", "dialog=ok;dialog=ok");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.log.find("pixel 120,190 000000\npixel 120,190 ffffff\npixel 120,190 000000\n"), std::string::npos)
        << run.log;
    EXPECT_EQ(occurrences(run.log, "msgbox "), 0u) << run.log;
}

// The Operation List's curtain placed between two overlapping Negative
// lenses, and taken back to the top, keeps what the picture shows: where
// they overlap the second turns the first back to white (it showed the
// first lens alone there once the curtain froze it).
TEST(Engine, TheOperationListsCurtainKeepsWhatOverlappingLensesShow)
{
    ENGINE_WORLD world(false);
    const std::string shown = "log:pixel 150,200;log:pixel 80,160;log:pixel 240,280;";
    auto run = world.run("--editor",
                         "key:Ctrl+N;key:Return;click:130,200;type:r;drag:40,120,200,250,12;"
                         "menu:Effects/Color Correction/Negative...;wait:200;type:r;drag:120,180,280,300,12;"
                         "menu:Effects/Color Correction/Negative...;wait:200;" +
                             shown +
                             "focus:Operation List;drag:100,37,100,69;wait:300;focus:main;" + shown +
                             "focus:Operation List;drag:100,69,100,37;wait:300;focus:main;" + shown + "menu:File/Exit",
                         "log", "dialog=ok;dialog=ok;dialog=ok;dialog=ok");
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string pixels = "pixel 150,200 ffffff\npixel 80,160 000000\npixel 240,280 000000\n";
    EXPECT_NE(run.log.find(pixels + "message 0: Operation List / This will Freeze Operation."), std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("-> 1\n" + pixels + pixels), std::string::npos) << run.log;
}

// The Operation List's context buttons work on the item their row was
// shown for: Setup on the lens just drawn (while the layer's row is the
// one last focused), Texture on an operation picked inside its selected
// lens (which stays selected too).
TEST(Engine, TheOperationListsContextButtonsOpenTheDialogOfTheirItem)
{
    const struct {
        const char *what;
        const char *steps;
        const char *window;
    } cases[] = {
        {"setup of the lens just drawn", "click:175,304;", "windows Lens Setup|Operation List\n"},
        {"texture of an operation picked in its lens", "click:33,69;wait:200;click:100,87;wait:200;click:175,304;",
         "windows Operation List|Texture\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ENGINE_WORLD world(false);
        auto run = world.run("--editor",
                             std::string("key:Ctrl+N;key:Return;click:130,200;type:r;drag:40,120,200,250,12;"
                                         "menu:Effects/Color Correction/Negative...;wait:200;focus:Operation List;") +
                                 c.steps + "wait:300;log:windows;key:Escape;wait:200;menu:File/Exit",
                             "log", "dialog=ok;dialog=ok");
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.log.find(c.window), std::string::npos) << run.log;
    }
}

// Lens > Transform > Move... and Scale... open on the selected lens's own
// place and size: OK at once leaves the lens where and as it is (they
// opened on (0, 0) and 1 x 1, which moved the lens to the corner or shrank
// it to a pixel).
TEST(Engine, TheLensMoveAndScaleDialogsOpenOnTheLensAsItIs)
{
    for (const char *item : {"Move...", "Scale..."}) {
        SCOPED_TRACE(item);
        ENGINE_WORLD world(false);
        auto run = world.run("--editor",
                             std::string("key:Ctrl+N;key:Return;click:130,200;type:r;drag:40,120,120,200,8;"
                                         "menu:Effects/Color Correction/Negative...;wait:200;menu:Lens/Transform/") +
                                 item + ";wait:200;key:Return;wait:300;log:pixel 80,160;log:pixel 12,90;menu:File/Exit",
                             "log", "dialog=ok;dialog=ok");
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.log.find("pixel 80,160 000000\npixel 12,90 ffffff\n"), std::string::npos) << run.log;
        EXPECT_EQ(occurrences(run.log, "msgbox "), 0u) << run.log;
    }
}

// An arrow-key nudge is done before the next command or key: Undo right
// after it takes back the nudge (not the effect before it), and Delete
// right after it deletes the nudged lens without the nudge failing later
// for want of a selection.
TEST(Engine, ACommandRightAfterANudgeFindsTheNudgeDone)
{
    const std::string nudge = "key:Right;key:Right;key:Right;key:Right;key:Right;key:Right;key:Right;key:Right;";
    const struct {
        const char *what;
        const char *then;
        const char *pixels;  // at 42,150 and 125,150 after the command and after the nudge's pause
    } cases[] = {
        {"undo", "key:Ctrl+Z;", "pixel 42,150 000000\npixel 125,150 ffffff\npixel 42,150 000000\npixel 125,150 ffffff\n"},
        {"delete", "key:Delete;", "pixel 42,150 ffffff\npixel 125,150 ffffff\npixel 42,150 ffffff\npixel 125,150 ffffff\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ENGINE_WORLD world(false);
        auto run = world.run("--editor",
                             "key:Ctrl+N;key:Return;click:130,200;type:r;drag:40,120,120,200,8;"
                             "menu:Effects/Color Correction/Negative...;wait:200;type:i;" +
                                 nudge + c.then +
                                 "wait:200;log:pixel 42,150;log:pixel 125,150;wait:2500;log:pixel 42,150;"
                                 "log:pixel 125,150;menu:File/Exit",
                             "log", "dialog=ok;dialog=ok");
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.log.find(c.pixels), std::string::npos) << run.log;
        EXPECT_EQ(occurrences(run.log, "msgbox "), 0u) << run.log;
    }
}

// The effect tool ([) starts with its twirl; a stroke with it twirls
// along the stroke without a message.
TEST(Engine, TheEffectBrushStrokesWithItsTwirlWithoutAMessage)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor", "key:Ctrl+N;key:Return;click:130,200;type:[;drag:40,120,220,260,20;"
                                     "log:children;menu:File/Exit");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.log.find("children 1\n"), std::string::npos) << run.log;
    EXPECT_EQ(occurrences(run.log, "msgbox "), 0u) << run.log;
}

// On any start after the first the brushes come back from the brush
// library: a stroke painted with one goes into the picture itself, so it
// survives a redraw (zooming in and out again) and is in the picture the
// user exports, as reopening the exported file shows.
TEST(Engine, AStrokeOfALaterStartIsInThePictureAndInItsExport)
{
    ENGINE_WORLD world(false);
    ASSERT_EQ(world.run("--editor", "menu:File/Exit").status, 0);
    const std::string exported = world.root + "stroke.png";
    auto run = world.run("--editor",
                         "key:Ctrl+N;key:Return;click:130,200;type:b;drag:40,120,220,260,20;"
                         "menu:View/Zoom In;menu:View/Zoom Out;log:pixel 130,190;menu:File/Save As...;"
                         "key:Return;menu:File/Exit",
                         "log", "file=" + exported);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("pixel 130,190 000000\n"), std::string::npos) << run.log;
    auto reopened = world.run("--editor " + shellQuoted(exported), "log:pixel 130,190;menu:File/Exit", "log2");
    EXPECT_EQ(reopened.status, 0);
    EXPECT_NE(reopened.log.find("pixel 130,190 000000\n"), std::string::npos) << reopened.log;
}

// Ctrl+1 shows and hides the Tools palette, also while a picture's window
// has the focus; the Operation List shows with the editing windows.
TEST(Engine, CtrlOneTogglesTheToolsPaletteOverAPicture)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor", "log:windows;key:Ctrl+1;log:windows;key:Ctrl+N;key:Return;click:130,200;"
                                     "key:Ctrl+1;log:windows;key:Ctrl+1;log:windows;menu:File/Exit");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("windows Operation List\nwindows Operation List|Tools\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("-> 1\nwindows Operation List\nwindows Operation List|Tools\n"), std::string::npos)
        << run.log;
}

// File New from the menu asks the same.
TEST(Engine, FileNewFromTheMenuOpensAnotherChild)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor", "menu:File/New;key:Return;log:children;menu:File/Exit");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("dialog 20502 \"New Image\" -> 1\nchildren 1\n"), std::string::npos) << run.log;
}

// The picture's own dialogs take Return as OK from their first focused
// control (Canvas Size opens with its unit list focused).
TEST(Engine, ThePicturesSizeDialogsTakeReturnAsOk)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor", "key:Ctrl+N;key:Return;menu:Image/Canvas...;key:Return;"
                                     "key:Ctrl+I;key:Return;log:children;menu:File/Exit");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("dialog 6130 \"Canvas Size\" -> 1\n"), std::string::npos) << run.log;
    // Canvas Size shows the new canvas in a window of its own.
    EXPECT_NE(run.log.find("dialog 6160 \"Document Information\" -> 1\nchildren 2\n"), std::string::npos) << run.log;
}

// The steps after one that opens a modal dialog answer it in its own loop:
// the About box, and File Open's dialog with its preview when the script
// asks for that window.
TEST(Engine, ScriptedStepsAnswerTheModalDialogAStepOpened)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor", "menu:Help/About Lumaweave FX...;key:Escape;key:Ctrl+O;key:Escape;"
                                     "log:children;menu:File/Exit",
                         "log", "window=show");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("dialog 100 \"About Lumaweave FX\" -> 2\ndialog 20487 \"Open\" -> 2\nchildren 0\n"),
              std::string::npos)
        << run.log;
}

// A 2 x 2 bitmap of 24-bit pixels, bottom row first, rows padded to 4 bytes.
void writeSmallBitmap(const std::string &path)
{
    auto le = [](std::string &out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xFF);
    };
    std::string bmp = "BM";
    le(bmp, 14 + 40 + 16, 4);
    le(bmp, 0, 4);
    le(bmp, 14 + 40, 4);
    le(bmp, 40, 4);
    le(bmp, 2, 4);
    le(bmp, 2, 4);
    le(bmp, 1, 2);
    le(bmp, 24, 2);
    for (int i = 0; i < 6; ++i)
        le(bmp, 0, 4);
    for (int row = 0; row < 2; ++row) {
        bmp += std::string("\x10\x80\xF0\x10\x80\xF0", 6);
        le(bmp, 0, 2);
    }
    std::ofstream(path, std::ios::binary) << bmp;
}

// The files given open, each in its window; a missing file, one that is
// no picture and a name without a picture extension are each reported by
// a message, and none of them leaves a window behind.
TEST(Engine, TheEditorOpensTheFilesItIsGivenAndReportsTheOthers)
{
    ENGINE_WORLD world(false);
    writeSmallBitmap(world.root + "sea.bmp");
    std::ofstream(world.root + "garbage.tif") << "no picture here\n";
    auto run = world.run("--editor " + shellQuoted(world.root + "sea.bmp") + " " + shellQuoted(world.root + "gone.tif") +
                             " " + shellQuoted(world.root + "garbage.tif") + " notes.txt",
                         "log:children;menu:File/Exit", "log", "dialog=ok;dialog=ok;msgbox=ok");
    EXPECT_EQ(run.status, 0);
    std::size_t children = run.log.find("children ");
    ASSERT_NE(children, std::string::npos) << run.log;
    EXPECT_EQ(run.log.substr(children, 11), "children 1\n") << run.log;
    EXPECT_EQ(occurrences(run.log, "message "), 2u) << run.log;
    EXPECT_NE(run.log.find("msgbox 0x2040 \"File can't be read\" \"notes.txt\" -> ok\n"), std::string::npos) << run.log;
}

TEST(Engine, WithoutASessionBusTheEditorRunsAloneAndAutomationFails)
{
    ENGINE_WORLD world(false);
    auto editor = world.run("--editor", "menu:File/Exit");
    EXPECT_EQ(editor.status, 0);
    EXPECT_NE(editor.errors.find("no session bus"), std::string::npos) << editor.errors;
    EXPECT_NE(editor.log.find("shown"), std::string::npos);
    auto automation = world.run("--automation");
    EXPECT_EQ(automation.status, 1);
    EXPECT_NE(automation.errors.find("needs the session bus"), std::string::npos) << automation.errors;
}

TEST(Engine, ABareStartRegistersSaysItIsNoProgramOfItsOwnAndEndsWithOne)
{
    ENGINE_WORLD world(true);
    auto run = world.run("", "", "log", "dialog=ok");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.log.find(": Attention! / Lumaweave FX is not a stand alone application"), std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("dialog 6283 \"Dialog\" -> 1"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("shown"), std::string::npos);
    std::string service = readFile(world.root + "data/dbus-1/services/org.lensworks.Engine.service");
    EXPECT_NE(service.find("Name=org.lensworks.Engine\n"), std::string::npos) << service;
    EXPECT_NE(service.find(std::string("Exec=") + LW_ENGINE_PROGRAM + " --automation\n"), std::string::npos) << service;
    std::string entry = readFile(world.root + "data/applications/lensworks-engine.desktop");
    EXPECT_NE(entry.find(std::string("Exec=") + LW_ENGINE_PROGRAM + " --editor %F\n"), std::string::npos) << entry;
    EXPECT_FALSE(world.nameOwned());
}

TEST(Engine, AutomationStartsRunHiddenOnTheBus)
{
    for (const char *start : {"--automation", "--embedding", "/Automation", "/Embedding"}) {
        ENGINE_WORLD world(true);
        pid_t engine = world.startEngine(start, "first");
        ASSERT_GT(engine, 0);
        EXPECT_TRUE(world.nameOwned()) << start;
        ENGINE_WORLD::stopEngine(engine);
        EXPECT_EQ(readFile(world.root + "first").find("shown"), std::string::npos) << start;
    }
}

// The words a second start hands over arrive whole: blanks and length are
// no matter, as nothing goes through a file.
TEST(Engine, ASecondStartHandsItsWordsToTheFirstAndRaisesIt)
{
    ENGINE_WORLD world(true);
    std::string blanks = world.root + "My Pictures/a b.tif";
    std::string longWord = world.root + std::string(300, 'p') + ".tif";
    struct CASE {
        std::string arguments;
        std::string handed;  // the log line; empty when nothing is handed
        std::size_t reported;  // files that are not there, each reported
    } cases[] = {
        {"a.tif --x b.tif", "handoff [a.tif] [b.tif]\n", 2},
        {"", "", 0},
        {shellQuoted(blanks), "handoff [" + blanks + "]\n", 1},
        {shellQuoted(longWord), "handoff [" + longWord + "]\n", 1},
        {"/Automation", "handoff\n", 0},
    };
    // Each file that is not there is reported in a message the user
    // answers.
    pid_t first = world.startEngine("--editor", "first", "dialog=ok;dialog=ok;dialog=ok;dialog=ok");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(world.waitForLog("first", "shown\n"));
    for (const CASE &c : cases) {
        std::filesystem::remove(world.root + "first");
        auto second = world.run(c.arguments, "", "second");
        EXPECT_EQ(second.status, 0) << c.arguments << second.errors;
        ASSERT_TRUE(world.waitForLog("first", "activate\n")) << c.arguments;
        EXPECT_TRUE(world.waitForLog("first", "message ", c.reported)) << c.arguments;
        std::string log = readFile(world.root + "first");
        // The words come first; the files they name do not exist here, so
        // the engine says so before it is raised.
        if (c.handed.empty()) {
            EXPECT_EQ(log.find("handoff"), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.rfind(c.handed, 0), 0u) << log;
            EXPECT_NE(log.find("activate\n", c.handed.size()), std::string::npos) << log;
        }
        EXPECT_EQ(second.log.find("shown"), std::string::npos);
    }
    ENGINE_WORLD::stopEngine(first);
}

// An effect chosen from the Effects menu works on the picture through its
// dialog's OK (Negative turns the white picture black), and the program
// still ends cleanly although the effect's prototype was performed with
// the session's brush, which is gone before the prototypes are.
TEST(Engine, AnEffectFromTheMenuChangesThePictureAndTheProgramEndsCleanly)
{
    ENGINE_WORLD world(false);
    auto run = world.run("--editor",
                         "key:Ctrl+N;key:Return;log:pixel 130,190;menu:Effects/Color Correction/Negative...;wait:300;"
                         "log:pixel 130,190;log:menu Effects;menu:File/Exit",
                         "log", "dialog=ok;dialog=ok");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.log.find("pixel 130,190 ffffff\ndialog 6361 \"Dialog\" -> 1\npixel 130,190 000000\n"),
              std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("menu Effects: Plug-ins+|Fill+|Special+|Color Correction+|"), std::string::npos) << run.log;
}

// A geometric effect copies its source into a scratch store of the session
// while it applies; applied from the menu, none may keep that copy in the
// menu's effect until the program ends, when the session and its scratch
// stores are gone.
TEST(Engine, GeometricEffectsFromTheMenuAndTheProgramEndsCleanly)
{
    ENGINE_WORLD world(false);
    std::string script = "key:Ctrl+N;key:Return";
    std::string answers = "dialog=ok";
    const char *items[] = {"Rotate...", "Shear...", "Scale...", "Perspective..."};
    for (const char *item : items) {
        script += std::string(";menu:Effects/Transform/") + item + ";wait:200";
        answers += ";dialog=ok";
    }
    auto run = world.run("--editor", script + ";log:children;menu:File/Exit", "log", answers);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(occurrences(run.log, "\" -> 1\n"), 1u + std::size(items)) << run.log;
    EXPECT_NE(run.log.find("children 1\n"), std::string::npos) << run.log;
}

// Rasterize to Image Clip over a lens and over a region: the menu's
// operation keeps nothing of what it captured once the picture records
// it, so the program ends cleanly after the session is gone.
TEST(Engine, RasterizeToImageClipFromTheMenuAndTheProgramEndsCleanly)
{
    for (const char *tool : {"r", "l"}) {
        SCOPED_TRACE(tool);
        ENGINE_WORLD world(false);
        auto run = world.run("--editor",
                             std::string("key:Ctrl+N;key:Return;click:130,200;type:") + tool +
                                 ";drag:60,140,200,250,12;wait:200;menu:Effects/Color Correction/Negative...;"
                                 "wait:200;menu:Lens/Rasterize to Image Clip...;wait:200;log:children;"
                                 "menu:File/Close;menu:File/Exit",
                             "log", "dialog=ok;dialog=ok;dialog=ok;dialog=ok;msgbox=no");
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.log.find("dialog 6185 \"Rasterize to Image Clip\" -> 1\nchildren 1\n"), std::string::npos)
            << run.log;
    }
}

// Highlighted Texture starts from the texture library's first texture; on
// any start after the first it is read back from the library's file and
// not opened: the dialog copies it for the operation without a message.
TEST(Engine, HighlightedTextureFromTheMenuTakesTheLibrarysTextureWithoutAMessage)
{
    ENGINE_WORLD world(false);
    ASSERT_EQ(world.run("--editor", "menu:File/Exit").status, 0);
    auto run = world.run("--editor",
                         "key:Ctrl+N;key:Return;menu:Effects/Fill/Highlighted Texture...;wait:200;menu:File/Exit",
                         "log", "dialog=ok;dialog=ok");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.log.find("dialog 6231 \"Highlighted Texture\" -> 1\n"), std::string::npos) << run.log;
    EXPECT_EQ(occurrences(run.log, "msgbox "), 0u) << run.log;
}

// Web Saver and printing as a person reaches them: a picture opened, a lens
// marked, Web Saver with the PNG row chosen for a ".jpg" name, Web Saver
// again proposing PNG; Print Preview opens without the print dialog, its
// Print button shows it and the page goes to the PDF.
TEST(Engine, WebSaverAndPrintingFromTheMenus)
{
    ENGINE_WORLD world(false);
    // A 200 x 120 red BMP, 24 bits, bottom-up rows of 600 bytes.
    const std::string picture = world.root + "picture.bmp";
    {
        const auto le = [](std::string &out, uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                out += char((value >> (8 * i)) & 0xFF);
        };
        std::string bmp = "BM";
        le(bmp, 54 + 600 * 120, 4);
        le(bmp, 0, 4);
        le(bmp, 54, 4);
        le(bmp, 40, 4);
        le(bmp, 200, 4);
        le(bmp, 120, 4);
        le(bmp, 1, 2);
        le(bmp, 24, 2);
        le(bmp, 0, 4);
        le(bmp, 600 * 120, 4);
        le(bmp, 2835, 4);
        le(bmp, 2835, 4);
        le(bmp, 0, 4);
        le(bmp, 0, 4);
        for (int i = 0; i < 200 * 120; ++i)
            bmp += std::string("\x28\x28\xC8", 3);
        std::ofstream(picture, std::ios::binary) << bmp;
    }
    const std::string saved = world.root + "saved.jpg", pdf = world.root + "page.pdf";
    auto run = world.run("--editor " + shellQuoted(picture),
                         "wait:300;click:100,150;type:m;drag:60,140,150,200,10;wait:200;menu:Lens/Web Saver;"
                         "menu:Lens/Web Saver;menu:File/Print Preview;wait:200;log:windows;click:40,14;wait:300;"
                         "log:windows;menu:File/Exit",
                         "log",
                         "file=" + saved + ";filetype=3;file=cancel;print=" + pdf + ";dialog=ok");
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string filter = "filter \"JPEG (*.JPG)|*.JPG|GIF (*.GIF)|*.GIF|PNG (*.PNG)|*.PNG||\" name \"Untitled File\"";
    const size_t first = run.log.find("file save flags 0x6 " + filter + " ext \"JPG\" -> " + saved);
    const size_t second = run.log.find("file save flags 0x6 " + filter + " ext \"PNG\" -> cancel");
    EXPECT_NE(first, std::string::npos) << run.log;
    EXPECT_NE(second, std::string::npos) << run.log;
    EXPECT_EQ(readFile(saved).substr(0, 4), "\x89PNG");
    // The preview asked for no printer; its Print button did.
    const size_t preview = run.log.find("windows Operation List|Print Preview");
    const size_t asked = run.log.find("print print flags");
    ASSERT_NE(preview, std::string::npos) << run.log;
    ASSERT_NE(asked, std::string::npos) << run.log;
    EXPECT_LT(preview, asked);
    EXPECT_NE(run.log.find("dialog 6243 \"Print\" -> 1"), std::string::npos) << run.log;
    EXPECT_EQ(readFile(pdf).substr(0, 4), "%PDF");
}

} // namespace

}  // namespace engine_tests
