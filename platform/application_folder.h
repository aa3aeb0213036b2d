// The folder that holds the running program.
#pragma once

#include <string>

// The folder of the running executable, ending in '/'; empty when the
// system cannot tell.
std::string applicationFolder();
