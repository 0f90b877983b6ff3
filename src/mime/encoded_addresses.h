#pragma once
// Address headers (To, Cc) for sending: the display names that hold
// non-ASCII text become encoded words; the addresses, the commas between
// them and groups stay readable to the mail system. And the other way, for
// the fields of a reply.
#include <string>
#include <string_view>

// Pure ASCII text, and text that is no address list, comes back unchanged.
// Otherwise every mailbox is written as `name <address>` (or the address
// alone when it has no name), a name with non-ASCII text as UTF-8 encoded
// words and an ASCII name quoted when it needs it; groups keep their form.
std::string encodeAddressHeader(std::string_view text);

// An address header being answered (From, Reply-To), for the To field the
// user reads and edits: the encoded words of the names decoded, and a name
// quoted where a comma or another special in it would split or change the
// list when it is read again, so the field parses as the header did.
// Control characters become blanks. Text without encoded words, or that
// reads as no address list, is decoded as header text is.
std::string shownAddressHeader(std::string_view text);
