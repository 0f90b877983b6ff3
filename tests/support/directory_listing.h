#pragma once
// The names in a directory, in the order the system lists them, without "."
// and ".." or any other name that starts with a dot; empty when it cannot be
// read.
#include <string>
#include <vector>

std::vector<std::string> filesIn(const std::string& directory);
