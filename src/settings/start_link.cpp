/*
 * Turns the text of a link into a StartLink. parseStartLink picks the scheme and passes the rest
 * to mailLink, withAuthority or groupOrArticle. Each part is first cut at its raw separators and
 * then percent-decoded, and groups, identifiers and mail fields are checked or stripped in their
 * decoded form, so an encoded line break meets the same rules as a plain one. A news: or nntp:
 * part that fails its check ends in refusedLink, while a mail link is never refused: unwanted
 * characters are dropped instead. No state is kept between calls.
 */
#include "settings/start_link.h"

#include "text/message_id.h"
#include "text/textutil.h"

namespace {

// Only the text is lower-cased, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && lowerCase(text.substr(0, prefix.size())) == prefix;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Zero is a real digit value, so a character that is no hex digit needs a negative answer.
    return -1;
}

// %XX sequences to their bytes; a "%" not followed by two hex digits stays.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: a "%4" at the very end is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // For "%41" the digits are 4 and 1, and 4 * 16 + 1 = 65 gives "A".
                out += char(high * 16 + low);
                // Together with the loop's own step this passes all three characters. The decoded
                // byte is not looked at again, so "%2541" becomes "%41" and not "A".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A newsgroup name: printable, no blanks, commas or slashes.
bool isGroupName(std::string_view name)
{
    if (name.empty())
        return false;
    // The cast keeps bytes above 127 positive, so they pass as printable instead of comparing
    // below a blank.
    for (char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '/' || c == 0x7f)
            return false;
    return true;
}

// "host" or "host:port" with a port of 1 to 65535.
bool isHostPart(std::string_view host)
{
    if (host.empty())
        return false;
    // The first colon divides the name from the port. A second one lands in the port and fails the
    // digit test there.
    const size_t colon = host.find(':');
    const std::string_view name = host.substr(0, colon);
    if (name.empty())
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '@')
            return false;
    if (colon == std::string_view::npos)
        return true;
    const std::string_view port = host.substr(colon + 1);
    // Five digits hold every valid port and keep the sum below at most 99999, so it cannot
    // overflow.
    if (port.empty() || port.size() > 5)
        return false;
    long value = 0;
    for (char c : port) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

// The other fields keep their defaults: apart from the reason text, nothing of the link is handed
// on.
StartLink refusedLink(std::string reason)
{
    StartLink link;
    link.kind = StartLink::Kind::Refused;
    link.refusal = std::move(reason);
    return link;
}

bool isControlCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < ' ' || byte == 0x7f;
}

// What the user is shown of a refused value: its control characters as "?".
std::string visible(std::string_view text)
{
    std::string shown(text);
    for (char& c : shown) {
        if (isControlCharacter(c))
            c = '?';
    }
    return shown;
}

// A header field filled from a link is one line: CR, LF and every other
// control character go, so no value can add a header or a command.
std::string fieldValue(std::string_view text)
{
    std::string value;
    for (char c : text) {
        if (!isControlCharacter(c))
            value += c;
    }
    return value;
}

// The body keeps its lines (CR LF, CR or LF each end one) and tabs; the
// other control characters go.
std::string bodyValue(std::string_view text)
{
    std::string body;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            body += "\r\n";
            // The LF of a CR LF pair is skipped, or one line end would be written as two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\t' || !isControlCharacter(c)) {
            body += c;
        }
    }
    return body;
}

// Tells an article from a group by an "@" in the decoded text. Both callers pass a rest that is
// not empty.
StartLink groupOrArticle(std::string_view rest, std::string host)
{
    StartLink link;
    link.host = std::move(host);
    const std::string decoded = percentDecoded(rest);
    if (decoded.find('@') != std::string::npos) {
        std::string id = decoded;
        // The angle brackets may be left out of a link: "a%40b" decodes to "a@b" and becomes
        // "<a@b>". An opening bracket without its closing one is not completed, and isMessageId
        // refuses it.
        if (id.front() != '<')
            id = "<" + id + ">";
        if (!isMessageId(id))
            return refusedLink("The link names no message identifier that can be asked for: " + visible(decoded));
        link.kind = StartLink::Kind::Article;
        link.messageId = id;
        return link;
    }
    // news:* stands for every group: no group is opened.
    if (decoded == "*")
        return link;
    if (!isGroupName(decoded))
        return refusedLink("The link names no newsgroup: " + visible(decoded));
    link.kind = StartLink::Kind::Group;
    link.group = decoded;
    return link;
}

// "//host/rest": the host part and what follows its slash.
StartLink withAuthority(std::string_view afterScheme, bool articleNumberAllowed)
{
    if (afterScheme.substr(0, 2) != "//")
        return refusedLink("The link names no news server: " + visible(afterScheme));
    afterScheme.remove_prefix(2);
    const size_t slash = afterScheme.find('/');
    const std::string_view host = afterScheme.substr(0, slash);
    // The host is checked and stored as spelled in the link, without percent-decoding.
    if (!isHostPart(host))
        return refusedLink("The link names no news server: " + visible(host));
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : afterScheme.substr(slash + 1);
    // nntp://host/group/number: the group is what is opened.
    if (articleNumberAllowed) {
        // For nntp: everything from the next slash on is dropped before decoding. With news: the
        // rest stays whole, so a slash in a group name gets the link refused by isGroupName.
        const size_t second = rest.find('/');
        if (second != std::string_view::npos)
            rest = rest.substr(0, second);
    }
    // A link that names only a server, with or without the final slash, gives the host and an
    // empty group.
    if (rest.empty()) {
        StartLink link;
        link.host = std::string(host);
        return link;
    }
    return groupOrArticle(rest, std::string(host));
}

// The query is split at "&" and "=" before its values are decoded, so "subject=a%26b" gives the
// subject "a&b" instead of ending at the "&". A "+" stays a plus sign. Field names other than the
// four tested here are ignored.
StartLink mailLink(std::string_view rest)
{
    StartLink link;
    link.kind = StartLink::Kind::Mail;
    const size_t question = rest.find('?');
    link.to = fieldValue(percentDecoded(rest.substr(0, question)));
    if (question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        while (!query.empty()) {
            const size_t amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
            const size_t equals = pair.find('=');
            // This also passes over the empty pairs that "&&" leaves.
            if (equals == std::string_view::npos)
                continue;
            const std::string name = lowerCase(pair.substr(0, equals));
            const std::string decoded = percentDecoded(pair.substr(equals + 1));
            // The body is handled before fieldValue, which would remove its line ends. A repeated
            // body or subject replaces the earlier one, while cc and to collect their values:
            // "mailto:a?to=b" gives "a, b".
            if (name == "body") {
                link.body = bodyValue(decoded);
                continue;
            }
            const std::string value = fieldValue(decoded);
            if (name == "subject")
                link.subject = value;
            else if (name == "cc")
                link.cc = link.cc.empty() ? value : link.cc + ", " + value;
            else if (name == "to")
                link.to = link.to.empty() ? value : link.to + ", " + value;
        }
    }
    return link;
}

} // namespace

// The order of the scheme tests does not matter, as no prefix begins another. Each substr length
// is the length of the prefix just matched, colon included.
std::optional<StartLink> parseStartLink(std::string_view text)
{
    if (startsWithNoCase(text, "mailto:"))
        return mailLink(text.substr(7));
    if (startsWithNoCase(text, "nntp:"))
        return withAuthority(text.substr(5), true);
    if (startsWithNoCase(text, "news:")) {
        const std::string_view rest = text.substr(5);
        if (rest.substr(0, 2) == "//")
            return withAuthority(rest, false);
        if (rest.empty())
            return refusedLink("The link names no newsgroup and no article");
        return groupOrArticle(rest, std::string());
    }
    // Unlike a refusal, this leaves the caller free to read the text as something other than a
    // link.
    return std::nullopt;
}
