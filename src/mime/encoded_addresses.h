#pragma once
// Address headers (To, Cc) for sending: the display names that hold
// non-ASCII text become encoded words; the addresses, the commas between
// them and groups stay readable to the mail system.
#include <string>
#include <string_view>

// Pure ASCII text, and text that is no address list, comes back unchanged.
// Otherwise every mailbox is written as `name <address>` (or the address
// alone when it has no name), a name with non-ASCII text as UTF-8 encoded
// words and an ASCII name quoted when it needs it; groups keep their form.
std::string encodeAddressHeader(std::string_view text);
