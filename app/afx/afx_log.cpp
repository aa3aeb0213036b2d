/*
 * Appends one line to the file the environment names, reopened on each call.
 */
#include "app/afx/afx_log.h"

#include <cstdlib>
#include <fstream>

void AfxScriptLog(const std::string &line)
{
    const char *file = std::getenv("LW_SCRIPT_LOG");
    if (file == nullptr || *file == '\0')
        return;
    std::ofstream out(file, std::ios::app);
    out << line << "\n";
}
