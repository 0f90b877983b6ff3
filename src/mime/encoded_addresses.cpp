#include "mime/encoded_addresses.h"

#include <gmime/gmime.h>

#include "mime/encoded_words.h"
#include "mime/gmime_library.h"
#include "text/control_characters.h"
#include "text/windows1252.h"

#include <cstring>
#include <optional>

namespace {

// An ASCII phrase stands bare only when it holds no character that ends or
// changes a phrase in an address.
std::string asciiPhrase(std::string_view name)
{
    // A name such as Smith, John has to be quoted, or its comma would split it into two addresses.
    // Quotes and backslashes inside are escaped.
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

// A name as it goes out: encoded words for non-ASCII text.
std::string sentPhrase(std::string_view name)
{
    return holdsEightBit(name) ? encodeHeaderText(name) : asciiPhrase(name);
}

// A name as the user reads and edits it: decoded, quoted where a comma or
// another special would change how the list is read again.
std::string shownPhrase(std::string_view name)
{
    return asciiPhrase(blankControlCharacters(std::string(name)));
}

using PhraseWriter = std::string (*)(std::string_view);

std::string listText(InternetAddressList* list, PhraseWriter phrase);

std::string addressText(InternetAddress* address, PhraseWriter phrase)
{
    const char* given = internet_address_get_name(address);
    const std::string name = phrase(given ? given : "");
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
        InternetAddressList* members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address));
        return name + ": " + (members ? listText(members, phrase) : std::string()) + ";";
    }
    const char* box = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
    const std::string mailbox = box ? box : "";
    return name.empty() ? mailbox : name + " <" + mailbox + ">";
}

std::string listText(InternetAddressList* list, PhraseWriter phrase)
{
    std::string text;
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        if (i > 0)
            text += ", ";
        text += addressText(internet_address_list_get_address(list, i), phrase);
    }
    return text;
}

// GMime takes any word for a local address; a list whose mailboxes all have
// a domain is one a reader wrote as addresses.
bool everyMailboxHasDomain(InternetAddressList* list)
{
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            InternetAddressList* members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address));
            if (members && !everyMailboxHasDomain(members))
                return false;
            continue;
        }
        const char* box = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
        if (!box || !std::strchr(box, '@'))
            return false;
    }
    return true;
}

// The list's text written again by `phrase`; nothing when GMime reads no
// address in it.
std::optional<std::string> rewrittenList(const std::string& value, PhraseWriter phrase)
{
    ensureGMime();
    InternetAddressList* list = internet_address_list_parse(nullptr, value.c_str());
    if (!list)
        return std::nullopt;
    std::optional<std::string> result;
    if (internet_address_list_length(list) > 0 && (phrase == sentPhrase || everyMailboxHasDomain(list)))
        result = listText(list, phrase);
    g_object_unref(list);
    return result;
}

} // namespace

std::string encodeAddressHeader(std::string_view text)
{
    if (!holdsEightBit(text))
        return std::string(text);
    // Names become words labelled UTF-8: read as the display reads them.
    const std::string value = utf8AsRead(text);
    return rewrittenList(value, sentPhrase).value_or(value);
}

std::string shownAddressHeader(std::string_view text)
{
    if (text.find("=?") == std::string_view::npos)
        return decodeHeaderText(text);
    if (!isOneLineHeaderValue(text))
        return decodeHeaderText(text);
    return rewrittenList(std::string(text), shownPhrase).value_or(decodeHeaderText(text));
}
