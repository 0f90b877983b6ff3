/*
 * Turns an address list into bare addresses for the envelope, or into one refusal for the user.
 * The list is screened as text, parsed by GMime, flattened by collect and then checked address by
 * address. One bad address empties the result, so a refusal never comes with addresses; a list of
 * separators alone gives neither.
 */
#include "mime/envelope_addresses.h"

#include <algorithm>

#include <gmime/gmime.h>

#include "mime/gmime_library.h"
#include "text/control_characters.h"

namespace {

// Calls itself for a group's members, so nested groups flatten in list order. The list and address
// pointers are borrowed from GMime and not released here.
void collect(InternetAddressList* list, std::vector<std::string>& addresses)
{
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            if (InternetAddressList* members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)))
                collect(members, addresses);
            continue;
        }
        const char* box = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
        // A mailbox without an address becomes an empty string, which envelopeAddresses refuses,
        // so it does not drop out unnoticed.
        addresses.push_back(box ? box : "");
    }
}

bool isDomainCharacter(char c)
{
    // Bytes above 127: a domain written in Unicode, which the server may take.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
        || static_cast<unsigned char>(c) > 127;
}

// Labels of letters, digits and hyphens between single dots, or an address
// literal in brackets.
bool isDomain(std::string_view domain)
{
    if (domain.size() > 2 && domain.front() == '[' && domain.back() == ']')
        return domain.find_first_of("[]", 1) == domain.size() - 1;
    if (domain.empty() || domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos)
        return false;
    return std::all_of(domain.begin(), domain.end(), [](char c) { return c == '.' || isDomainCharacter(c); });
}

bool onlySeparators(std::string_view list)
{
    return list.find_first_not_of(" \t,") == std::string_view::npos;
}

} // namespace

bool isEnvelopeAddress(std::string_view address)
{
    return !address.empty() && std::none_of(address.begin(), address.end(), [](char c) {
        return c == '<' || c == '>' || c == ' ' || isControlCharacter(c);
    });
}

bool isMailAddress(std::string_view address)
{
    // The last "@" divides, since a quoted name may hold one itself; at > 0 turns away "@host".
    const size_t at = address.rfind('@');
    return at != std::string_view::npos && at > 0 && isEnvelopeAddress(address) && isDomain(address.substr(at + 1));
}

EnvelopeAddresses envelopeAddresses(std::string_view list)
{
    EnvelopeAddresses result;
    const std::string shown = blankControlCharacters(std::string(list));
    if (!isOneLineHeaderValue(list)) {
        result.refusal = "The addresses \"" + shown + "\" hold a line break or another control character";
        return result;
    }
    // Answered before parsing, where a list without addresses could come back null and be refused.
    if (onlySeparators(list))
        return result;
    ensureGMime();
    const std::string text(list);
    InternetAddressList* parsed = internet_address_list_parse(nullptr, text.c_str());
    if (!parsed) {
        result.refusal = "No mail address can be read in \"" + shown + "\"";
        return result;
    }
    collect(parsed, result.addresses);
    g_object_unref(parsed);
    for (const std::string& address : result.addresses) {
        // This message can quote the address unchanged because it passed isEnvelopeAddress; the
        // one below has to blank control characters first.
        if (isEnvelopeAddress(address) && !isMailAddress(address)) {
            result.refusal = "\"" + address + "\" is not a mail address (name@domain)";
            // Destroys the string that address refers to, so the refusal is built first and the
            // loop is left at once.
            result.addresses.clear();
            return result;
        }
        if (!isEnvelopeAddress(address)) {
            result.refusal = "The address \"" + blankControlCharacters(address)
                + "\" cannot be mailed to: it holds a blank, an angle bracket or a control character";
            result.addresses.clear();
            return result;
        }
    }
    return result;
}
