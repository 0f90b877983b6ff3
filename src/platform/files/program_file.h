#pragma once
#include <string>

// Full path of the running program file (the module file name).
std::string moduleFileName();
// Tests and the NetWare shell stand-in can place the program elsewhere.
void setModuleFileName(std::string path);

// Directory of the program file, ending with '/'.
std::string programDirectory();
