/*
 * Turns the server's field listing into positions and uses them to pick header values out of
 * tab-separated overview lines. The format must be filled first, one entry at a time in listing
 * order, since an entry's place in the listing is its field's place in each line. Both line
 * parsers then split the line once and look fields up by position; one returns trimmed copies cut
 * to header-reply length, the other uncut views into the caller's line.
 */
#include "news/overview.h"

#include "text/textutil.h"

namespace {

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && lowerCase(a) == lowerCase(b);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string_view skipSpaces(std::string_view text)
{
    size_t at = text.find_first_not_of(' ');
    // A text of blanks alone must be caught here, as substr from npos would throw.
    return at == std::string_view::npos ? std::string_view() : text.substr(at);
}

// What an XHDR reply line "<number> <value>" leaves after its number, once
// the line was read to at most MaxText characters.
std::string asHeaderReply(int32_t number, std::string_view value)
{
    // The number's digits and the blank after it count towards the limit: 12345 takes 6
    // characters, so the value keeps MaxText - 6. The cut comes before the blanks are skipped, so
    // leading blanks use up room too.
    const size_t prefix = numberText(number).size() + 1;
    return std::string(skipSpaces(value.substr(0, MaxText > prefix ? MaxText - prefix : 0)));
}

// The fields after the article number, split once; the wanted ones are
// picked by position.
std::vector<std::string_view> splitFields(std::string_view line, size_t tab)
{
    std::vector<std::string_view> fields;
    while (tab != std::string_view::npos) {
        const size_t start = tab + 1;
        tab = line.find('\t', start);
        // Two tabs in a row give an empty field, which keeps later positions right: "7\tA\t\tB"
        // splits into "A", "" and "B".
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    }
    return fields;
}

} // namespace

void OverviewFormat::addEntry(std::string_view entry)
{
    const std::string name = lowerCase(removeBlanks(entry));
    // Counted for unknown entries too, or every later field would be read from the wrong place.
    const int position = fields++;
    auto take = [position](int& field) {
        // The first entry of a name wins; a repeated one still uses up a position.
        if (field < 0)
            field = position;
    };
    if (name == "subject:")
        take(subject);
    else if (name == "from:")
        take(from);
    else if (name == "date:")
        take(date);
    else if (name == "lines:" || name == ":lines")
        take(lines);
    else if (name == "xref:full")
        take(xref);
    else if (name == "message-id:")
        take(messageId);
    else if (name == "references:")
        take(references);
    else if (name == "bytes:" || name == ":bytes")
        take(bytes);
}

bool OverviewFormat::usable() const
{
    return subject >= 0 && from >= 0 && date >= 0 && lines >= 0 && xref >= 0;
}

OverviewFormat parseOverviewFormat(const std::vector<std::string>& entries)
{
    OverviewFormat format;
    for (const std::string& entry : entries)
        format.addEntry(entry);
    return format;
}

OverviewValues parseOverviewLine(std::string_view line, const OverviewFormat& format)
{
    OverviewValues values;
    size_t tab = line.find('\t');
    std::string number(line.substr(0, tab));
    // Read before the values, whose cut depends on how many digits it has.
    values.number = takeNumber(number);
    const std::vector<std::string_view> fields = splitFields(line, tab);
    auto field = [&fields](int position) {
        // An unlisted field (-1) and one beyond the line's end both come out empty.
        return position >= 0 && size_t(position) < fields.size() ? fields[size_t(position)] : std::string_view();
    };
    values.subject = asHeaderReply(values.number, field(format.subject));
    values.from = asHeaderReply(values.number, field(format.from));
    values.lines = asHeaderReply(values.number, field(format.lines));
    values.date = asHeaderReply(values.number, field(format.date));
    // A full field carries the header's name; XHDR answers its body alone.
    std::string_view xref = field(format.xref);
    // Taken off before the cut, so the header's name uses none of the room.
    if (startsWithNoCase(xref, "xref:"))
        xref = skipSpaces(xref.substr(5));
    values.xref = asHeaderReply(values.number, xref);
    return values;
}

OverviewScoreFields parseOverviewScoreFields(std::string_view line, const OverviewFormat& format)
{
    const std::vector<std::string_view> fields = splitFields(line, line.find('\t'));
    auto field = [&fields](int position) {
        return position >= 0 && size_t(position) < fields.size() ? skipSpaces(fields[size_t(position)])
                                                                 : std::string_view();
    };
    // Filled by position in the struct; all four are views, so a swapped order would still
    // compile.
    return { field(format.from), field(format.messageId), field(format.references), field(format.bytes) };
}
