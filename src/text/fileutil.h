#pragma once
// File helpers over the platform's file layer. Paths may begin with a NetWare
// volume name; every function maps them through hostPath.
#include <string>

bool fileExists(const std::string& path); // a directory counts too
bool deleteFile(const std::string& path);
bool renameFile(const std::string& oldPath, const std::string& newPath);

// directory keeps its trailing separator ('/' or '\'); extension keeps its dot.
void splitPath(const std::string& path, std::string& directory, std::string& name, std::string& extension);
std::string directoryOf(const std::string& path);

// A directory text always ends with '/'; a trailing '\' is converted.
std::string withTrailingSeparator(std::string directory);
