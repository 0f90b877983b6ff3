/*
 * Collects the names with opendir and readdir; when opendir fails the loop is skipped and the
 * vector stays empty.
 */
#include "support/directory_listing.h"

#include <dirent.h>

std::vector<std::string> filesIn(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}
