#pragma once
#include <cstdint>
#include <string>

// One message of the folder being viewed. The text itself stays in the file;
// the item keeps where its separator line starts.
struct MailItem {
    std::string from;
    std::string subject;
    std::string date;
    int32_t offset = 0; // byte offset of the separator line

    // The date text read as seconds (signed), kept so the order is not
    // recomputed at every comparison.
    int32_t dateValue = 0;
};
