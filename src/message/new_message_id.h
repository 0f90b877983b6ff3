#pragma once
// The identifier of an article or a mail message being sent, made here so
// that news and mail count from the same NEWS.ID file.
#include <cstdint>
#include <string>

// "<user.count.HHHHHHHH@site>" with the next NEWS.ID count of the mail
// directory; a time value of 0 is replaced by the ticks since midnight.
std::string makeMessageId(uint32_t timeValue);
