#include "mail/folder_format.h"

#include "text/textutil.h"

namespace {

// A sender word that begins with "*" could make a separator pass for the
// deletion mark; one that begins with a backslash would be read back without
// it. Both are written behind a backslash, which the scan takes off again.
constexpr char SenderEscape = '\\';

bool needsEscape(std::string_view word)
{
    return !word.empty() && (word.front() == '*' || word.front() == SenderEscape);
}

} // namespace

std::string separatorLine(std::string_view sender, std::string_view date)
{
    std::string word = firstWord(sender);
    std::string line = "From ";
    if (needsEscape(word))
        line += SenderEscape;
    line += word;
    line += ' ';
    line.append(date);
    return bounded(line);
}

bool isDeletedSeparator(std::string_view separator)
{
    // Only the program's own mark: every character after "From " is "*". A
    // separator the program writes never looks like that (its sender word
    // never begins with "*"), and one written before the escape existed
    // ("From ***Alerts*** date") still has its blank and date.
    if (!isSeparator(separator))
        return false;
    std::string_view tail = separator.substr(5);
    return !tail.empty() && tail.find_first_not_of('*') == std::string_view::npos;
}

void splitSeparator(std::string_view separator, std::string& from, std::string& date)
{
    date = restAfterFirstWord(separator);
    splitFirstWord(from, date);
    if (!from.empty() && from.front() == SenderEscape)
        from.erase(0, 1);
}

std::string folderTitle(std::string_view firstLine, std::string_view fileName)
{
    if (firstWord(firstLine) == "/title")
        return restAfterFirstWord(firstLine);
    std::string title = "[";
    title.append(fileName);
    title += ']';
    return title;
}

std::string titleLine(std::string_view title)
{
    std::string line = "/title ";
    line.append(title);
    return line;
}

std::string quotedBodyLine(std::string_view line)
{
    if (isSeparator(line)) {
        std::string quoted = ">";
        quoted.append(line);
        return bounded(quoted);
    }
    return bounded(line);
}

size_t markSeparatorDeleted(std::string& bytes)
{
    // The separator's own line end, CR or LF, whichever comes first: in a
    // folder with LF line ends the first CR may lie in a later message.
    size_t length = bytes.find_first_of("\r\n");
    if (length == std::string::npos)
        length = bytes.size();
    for (size_t i = 5; i < length; ++i)
        bytes[i] = '*';
    return length;
}

int compareTitles(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}
