#include "mail/folder_format.h"

#include "text/textutil.h"

bool isSeparator(std::string_view line)
{
    return line.substr(0, 5) == "From ";
}

std::string separatorLine(std::string_view sender, std::string_view date)
{
    std::string line = "From " + firstWord(sender) + " ";
    line.append(date);
    return bounded(line);
}

bool isDeletedSeparator(std::string_view separator)
{
    if (restAfterFirstWord(separator).substr(0, 3) == "***")
        return true;
    // A separator of fewer than three characters after "From " (a message
    // stored without sender and date) gets fewer stars; the program never
    // writes a live separator of stars alone, so those count as deleted too.
    std::string_view tail = separator.substr(std::min<size_t>(5, separator.size()));
    return isSeparator(separator) && !tail.empty() && tail.find_first_not_of('*') == std::string_view::npos;
}

void splitSeparator(std::string_view separator, std::string& from, std::string& date)
{
    date = restAfterFirstWord(separator);
    splitFirstWord(from, date);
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
    size_t length = bytes.find('\r');
    if (length == std::string::npos)
        length = bytes.find('\n');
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
