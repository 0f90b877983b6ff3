#pragma once
#include <cstdint>
#include <string>

// One mail folder: a file in the mail directory.
struct MailFolder {
    std::string title; // at most 255; at most 80 when the program made it
    std::string fileName; // name within the mail directory
    int32_t deletedCount = 0; // deleted messages the last scan of it found
};
