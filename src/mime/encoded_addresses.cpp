#include "mime/encoded_addresses.h"

#include <gmime/gmime.h>

#include "mime/encoded_words.h"
#include "mime/gmime_library.h"
#include "text/windows1252.h"

namespace {

// An ASCII phrase stands bare only when it holds no character that ends or
// changes a phrase in an address.
std::string asciiPhrase(std::string_view name)
{
    if (name.find_first_of("()<>[]:;@\\,.\"") == std::string_view::npos)
        return std::string(name);
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string phrase(const char* name)
{
    const std::string_view text = name ? name : "";
    return holdsEightBit(text) ? encodeHeaderText(text) : asciiPhrase(text);
}

std::string listText(InternetAddressList* list);

std::string addressText(InternetAddress* address)
{
    const std::string name = phrase(internet_address_get_name(address));
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
        InternetAddressList* members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address));
        return name + ": " + (members ? listText(members) : std::string()) + ";";
    }
    const char* box = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
    const std::string mailbox = box ? box : "";
    return name.empty() ? mailbox : name + " <" + mailbox + ">";
}

std::string listText(InternetAddressList* list)
{
    std::string text;
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        if (i > 0)
            text += ", ";
        text += addressText(internet_address_list_get_address(list, i));
    }
    return text;
}

} // namespace

std::string encodeAddressHeader(std::string_view text)
{
    if (!holdsEightBit(text))
        return std::string(text);
    ensureGMime();
    // Names become words labelled UTF-8: read as the display reads them.
    const std::string value = utf8AsRead(text);
    InternetAddressList* list = internet_address_list_parse(nullptr, value.c_str());
    if (!list)
        return value;
    std::string result = internet_address_list_length(list) > 0 ? listText(list) : value;
    g_object_unref(list);
    return result;
}
