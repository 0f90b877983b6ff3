#include "mime/envelope_addresses.h"

#include <algorithm>

#include <gmime/gmime.h>

#include "mime/gmime_library.h"
#include "text/control_characters.h"

namespace {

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
        addresses.push_back(box ? box : "");
    }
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

EnvelopeAddresses envelopeAddresses(std::string_view list)
{
    EnvelopeAddresses result;
    const std::string shown = blankControlCharacters(std::string(list));
    if (!isOneLineHeaderValue(list)) {
        result.refusal = "The addresses \"" + shown + "\" hold a line break or another control character";
        return result;
    }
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
        if (!isEnvelopeAddress(address)) {
            result.refusal = "The address \"" + blankControlCharacters(address)
                + "\" cannot be mailed to: it holds a blank, an angle bracket or a control character";
            result.addresses.clear();
            return result;
        }
    }
    return result;
}
