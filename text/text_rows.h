// The text operations' rows of the prototype table: the text tool's
// DEFINE_TEXT_OP and MODIFY_TEXT_OP, which the tool switcher picks by the
// text variant and which is also the text tool's alternate.
#pragma once

// Installs the makers of both rows; the program's start-up calls it
// before the table is built.
void installTextRows();
