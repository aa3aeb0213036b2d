// A line to the script log (the file LW_SCRIPT_LOG names), through which a
// test that drives the whole program sees what the program did; nothing
// when the variable is not set.
#pragma once

#include <string>

void AfxScriptLog(const std::string &line);
