#pragma once
// The bare addresses a mail goes to, read from an address list (To, Cc, a
// From or Reply-To being answered) as the mail system reads it: by GMime's
// address-list parser, so a comma inside a quoted name or a comment does not
// split a mailbox, and a group gives its members. Only what can stand
// between the angle brackets of MAIL FROM or RCPT TO is let through: an
// address someone else wrote cannot add a command or an ESMTP parameter.
#include <string>
#include <string_view>
#include <vector>

struct EnvelopeAddresses {
    // In the list's order; a group's members stand in its place.
    std::vector<std::string> addresses;
    // Empty when every address can be sent; otherwise why not, for the user.
    std::string refusal;

    bool ok() const { return refusal.empty(); }
};

// A list of nothing but blanks and commas has no addresses and is no
// refusal. A list that holds a control character, that reads as no address,
// or whose addresses include one that isMailAddress refuses, is refused as a
// whole; the refusal names the address.
EnvelopeAddresses envelopeAddresses(std::string_view list);

// True when the address can stand between the angle brackets of MAIL FROM or
// RCPT TO: not empty, and no "<", ">", blank or control character.
bool isEnvelopeAddress(std::string_view address);

// True for an envelope address of the form name@domain: a name that is not
// empty, and a domain of labels (letters, digits, hyphens; non-ASCII
// allowed) between single dots, or an address literal in brackets. A local
// name alone ("tester") or a cut-off address ("juergen@") is none.
bool isMailAddress(std::string_view address);
