// The console output stream: the PANIC notice, misuse warnings and other
// notices of the library go here.  Tests capture it.
#pragma once

#include <string>

void consoleWrite(const char *text);
void consoleFlush();

// While a capture is installed every console write is appended to it
// instead of going to standard error.  Pass null to stop capturing.
void setConsoleCapture(std::string *capture);
