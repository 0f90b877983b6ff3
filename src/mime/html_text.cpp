#include "mime/html_text.h"

#include "text/utf8_lines.h"

#include <glib.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace {

// libxml2 parses with its default limits (nesting 256 deep, one text at
// most 10,000,000 bytes), reads nothing from the network or disk, and keeps
// quiet about the errors that damaged mail is full of. The text is UTF-8
// already: a <meta> charset in it must not convert it a second time.
constexpr int ParseOptions
    = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A byte of no valid UTF-8 sequence as the UTF-8 of its Windows-1252 meaning
// (U+FFFD for the five bytes that have none).
const std::string& windows1252(unsigned char byte)
{
    static const std::array<std::string, 128> table = [] {
        std::array<std::string, 128> t;
        for (int i = 0; i < 128; ++i) {
            const char in = char(0x80 + i);
            gsize written = 0;
            gchar* out = g_convert(&in, 1, "UTF-8", "WINDOWS-1252", nullptr, &written, nullptr);
            t[i] = out && written ? std::string(out, written) : std::string("\xEF\xBF\xBD");
            g_free(out);
        }
        return t;
    }();
    return table[byte - 0x80];
}

std::string validUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8SequenceLength(text, i);
        const auto byte = static_cast<unsigned char>(text[i]);
        if (length == 1 && byte >= 0x80)
            out += windows1252(byte);
        else
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string result = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return result;
}

enum class Kind { Inline, Skipped, Line, Paragraph, Break, Pre, Quote, List, Item, Row, Cell, Link, Image };

// Parsed HTML has lower-case element names; any other element is inline.
Kind kindOf(const xmlNode* node)
{
    struct Row {
        std::string_view name;
        Kind kind;
    };
    static constexpr Row rows[] = {
        { "script", Kind::Skipped },
        { "style", Kind::Skipped },
        { "head", Kind::Skipped },
        { "title", Kind::Skipped },
        { "template", Kind::Skipped },
        { "br", Kind::Break },
        { "pre", Kind::Pre },
        { "listing", Kind::Pre },
        { "xmp", Kind::Pre },
        { "plaintext", Kind::Pre },
        { "blockquote", Kind::Quote },
        { "ul", Kind::List },
        { "ol", Kind::List },
        { "menu", Kind::List },
        { "dir", Kind::List },
        { "li", Kind::Item },
        { "tr", Kind::Row },
        { "td", Kind::Cell },
        { "th", Kind::Cell },
        { "a", Kind::Link },
        { "img", Kind::Image },
        { "p", Kind::Paragraph },
        { "h1", Kind::Paragraph },
        { "h2", Kind::Paragraph },
        { "h3", Kind::Paragraph },
        { "h4", Kind::Paragraph },
        { "h5", Kind::Paragraph },
        { "h6", Kind::Paragraph },
        { "table", Kind::Paragraph },
        { "hr", Kind::Paragraph },
        { "dl", Kind::Paragraph },
        { "div", Kind::Line },
        { "section", Kind::Line },
        { "article", Kind::Line },
        { "header", Kind::Line },
        { "footer", Kind::Line },
        { "nav", Kind::Line },
        { "aside", Kind::Line },
        { "main", Kind::Line },
        { "address", Kind::Line },
        { "center", Kind::Line },
        { "form", Kind::Line },
        { "fieldset", Kind::Line },
        { "legend", Kind::Line },
        { "figure", Kind::Line },
        { "figcaption", Kind::Line },
        { "details", Kind::Line },
        { "summary", Kind::Line },
        { "caption", Kind::Line },
        { "dt", Kind::Line },
        { "dd", Kind::Line },
        { "thead", Kind::Line },
        { "tbody", Kind::Line },
        { "tfoot", Kind::Line },
        { "body", Kind::Line },
        { "html", Kind::Line },
        { "option", Kind::Line },
        { "noscript", Kind::Line },
    };
    static const std::unordered_map<std::string_view, Kind> kinds = [] {
        std::unordered_map<std::string_view, Kind> map;
        for (const Row& row : rows)
            map.emplace(row.name, row.kind);
        return map;
    }();
    if (!node->name)
        return Kind::Inline;
    const auto found = kinds.find(reinterpret_cast<const char*>(node->name));
    return found == kinds.end() ? Kind::Inline : found->second;
}

// The text of the tree, built one character run at a time. A break between
// blocks is held back until the next visible character, so blocks that
// show nothing leave no empty lines and the text never ends in one.
class TextBuilder {
public:
    void walk(xmlNode* root);
    std::vector<std::string> takeLines();

private:
    struct Open {
        Kind kind = Kind::Inline;
        // Link: its address and where its text began.
        std::string href;
        size_t linkLine = 0;
        size_t linkColumn = 0;
        // List: the number of the last item; row: the cells so far.
        int count = 0;
        bool ordered = false;
    };

    void enter(xmlNode* node);
    void leave();

    void text(std::string_view text);
    void preText(std::string_view text);
    void visible(std::string_view characters);
    void requestBreak(int lines);
    void applyBreak();
    void startLine();
    void endLine();

    Open* innermost(Kind kind);
    void leaveLink(const Open& link);

    std::vector<Open> m_open;
    std::vector<std::string> m_lines;
    std::string m_current;
    bool m_lineOpen = false; // m_current holds a line prefix and text
    size_t m_prefixSize = 0;
    bool m_lastBlank = true; // the last line is an empty separator
    int m_lineQuote = 0; // quote levels of the line being built
    int m_lastQuote = 0; // and of the last line
    int m_pendingBreak = 0; // 1: a new line, 2: an empty line between
    bool m_pendingBlank = false;
    bool m_pendingCellSeparator = false;
    int m_preDepth = 0;
    bool m_preStart = false;
    int m_quoteDepth = 0;
    int m_listDepth = 0;
    std::string m_itemMarker; // for the next line started
    std::vector<std::string> m_itemIndent; // continuation lines of open items
};

void TextBuilder::walk(xmlNode* root)
{
    // Iterative, so no depth of nesting reaches the call stack.
    xmlNode* node = root;
    while (node) {
        bool descend = false;
        if (node->type == XML_ELEMENT_NODE) {
            enter(node);
            descend = m_open.back().kind != Kind::Skipped;
        } else if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content) {
                const std::string_view content(reinterpret_cast<const char*>(node->content));
                m_preDepth > 0 ? preText(content) : text(content);
            }
        }
        if (descend && node->children) {
            node = node->children;
            continue;
        }
        while (node) {
            if (node->type == XML_ELEMENT_NODE)
                leave();
            if (node == root) {
                node = nullptr;
            } else if (node->next) {
                node = node->next;
                break;
            } else {
                node = node->parent;
            }
        }
    }
    if (m_lineOpen)
        endLine();
}

TextBuilder::Open* TextBuilder::innermost(Kind kind)
{
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
        if (it->kind == kind)
            return &*it;
    return nullptr;
}

void TextBuilder::enter(xmlNode* node)
{
    Open open;
    open.kind = kindOf(node);
    switch (open.kind) {
    case Kind::Inline:
    case Kind::Skipped:
        break;
    case Kind::Line:
    case Kind::Row:
        requestBreak(1);
        break;
    case Kind::Paragraph:
        requestBreak(2);
        break;
    case Kind::Break:
        applyBreak();
        endLine();
        break;
    case Kind::Pre:
        requestBreak(2);
        ++m_preDepth;
        m_preStart = true;
        break;
    case Kind::Quote:
        requestBreak(2);
        ++m_quoteDepth;
        break;
    case Kind::List:
        requestBreak(m_listDepth > 0 ? 1 : 2);
        ++m_listDepth;
        open.ordered = node->name && std::strcmp(reinterpret_cast<const char*>(node->name), "ol") == 0;
        break;
    case Kind::Item: {
        requestBreak(1);
        Open* list = innermost(Kind::List);
        const std::string marker = list && list->ordered ? std::to_string(++list->count) + ". " : "* ";
        const std::string indent(size_t(2 * std::max(m_listDepth - 1, 0)), ' ');
        m_itemMarker = indent + marker;
        m_itemIndent.push_back(indent + std::string(marker.size(), ' '));
        break;
    }
    case Kind::Cell:
        // A stray cell outside a row still does not run into the text before.
        m_pendingBlank = true;
        if (Open* row = innermost(Kind::Row); row && row->count++ > 0)
            m_pendingCellSeparator = true;
        break;
    case Kind::Link: {
        std::string href;
        for (char c : attribute(node, "href"))
            if (c != '\n' && c != '\r' && c != '\t')
                href += c;
        while (!href.empty() && href.back() == ' ')
            href.pop_back();
        href.erase(0, href.find_first_not_of(' '));
        if (!href.empty() && href[0] != '#') {
            // Such a link always shows something (its text or its address),
            // so the break due before it can go in now; then its text starts
            // on the line it ends on unless it holds a break itself.
            applyBreak();
            open.href = std::move(href);
            open.linkLine = m_lines.size();
            open.linkColumn = m_lineOpen ? m_current.size() : std::string::npos;
        }
        break;
    }
    case Kind::Image:
        // The alt text stands for a picture: it does not run into the text
        // around it.
        if (const std::string alt = attribute(node, "alt"); alt.find_first_not_of(" \t\r\n\f\v") != std::string::npos) {
            m_pendingBlank = true;
            text(alt);
            m_pendingBlank = true;
        }
        break;
    }
    m_open.push_back(std::move(open));
}

void TextBuilder::leave()
{
    const Open open = std::move(m_open.back());
    m_open.pop_back();
    switch (open.kind) {
    case Kind::Line:
    case Kind::Row:
        requestBreak(1);
        break;
    case Kind::Paragraph:
        requestBreak(2);
        break;
    case Kind::Pre:
        --m_preDepth;
        m_preStart = false;
        requestBreak(2);
        break;
    case Kind::Quote:
        --m_quoteDepth;
        requestBreak(2);
        break;
    case Kind::List:
        --m_listDepth;
        requestBreak(m_listDepth > 0 ? 1 : 2);
        break;
    case Kind::Item:
        m_itemMarker.clear();
        m_itemIndent.pop_back();
        requestBreak(1);
        break;
    case Kind::Link:
        if (!open.href.empty())
            leaveLink(open);
        break;
    default:
        break;
    }
}

// "text <address>", unless the text says the address already.
void TextBuilder::leaveLink(const Open& link)
{
    std::string_view shown;
    bool oneLine = m_lines.size() == link.linkLine;
    if (oneLine && m_lineOpen) {
        const size_t from = link.linkColumn == std::string::npos ? m_prefixSize : link.linkColumn;
        shown = std::string_view(m_current).substr(std::min(from, m_current.size()));
    }
    while (!shown.empty() && shown.front() == ' ')
        shown.remove_prefix(1);
    if (oneLine
        && (shown == link.href
            || (link.href.compare(0, 7, "mailto:") == 0 && shown == std::string_view(link.href).substr(7))))
        return;
    if (!shown.empty() || !oneLine)
        m_pendingBlank = true;
    visible("<" + link.href + ">");
}

void TextBuilder::text(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            m_pendingBlank = true;
            ++i;
            continue;
        }
        // A no-break space is kept as a blank: mail uses runs of them to indent.
        if (text.compare(i, 2, "\xC2\xA0") == 0) {
            visible(" ");
            i += 2;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !isBlank(text[end]) && text.compare(end, 2, "\xC2\xA0") != 0)
            ++end;
        visible(text.substr(i, end - i));
        i = end;
    }
}

void TextBuilder::preText(std::string_view text)
{
    if (m_preStart && !text.empty()) {
        // As in a browser, a line end right after <pre> is not shown.
        if (text.compare(0, 2, "\r\n") == 0)
            text.remove_prefix(2);
        else if (text[0] == '\n' || text[0] == '\r')
            text.remove_prefix(1);
        m_preStart = false;
    }
    while (!text.empty()) {
        size_t end = text.find_first_of("\r\n");
        if (end == std::string_view::npos)
            end = text.size();
        if (end > 0) {
            m_pendingBlank = false;
            visible(text.substr(0, end));
        }
        if (end == text.size())
            break;
        applyBreak();
        endLine();
        text.remove_prefix(text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1);
    }
}

// Characters that show, after whatever break or blank is due before them.
void TextBuilder::visible(std::string_view characters)
{
    if (characters.empty())
        return;
    applyBreak();
    if (!m_lineOpen) {
        startLine();
    } else if (m_pendingCellSeparator) {
        m_current += " | ";
    } else if (m_pendingBlank) {
        m_current += ' ';
    }
    m_pendingBlank = false;
    m_pendingCellSeparator = false;
    m_current.append(characters);
}

void TextBuilder::requestBreak(int lines)
{
    m_pendingBreak = std::max(m_pendingBreak, lines);
}

void TextBuilder::applyBreak()
{
    if (m_pendingBreak == 0)
        return;
    if (m_lineOpen)
        endLine();
    if (m_pendingBreak == 2 && !m_lines.empty() && !m_lastBlank) {
        m_lines.emplace_back(size_t(std::min(m_lastQuote, m_quoteDepth)), '>');
        m_lastBlank = true;
    }
    m_pendingBreak = 0;
    m_pendingBlank = false;
    m_pendingCellSeparator = false;
}

void TextBuilder::startLine()
{
    m_current.clear();
    if (m_quoteDepth > 0)
        m_current.assign(size_t(m_quoteDepth), '>') += ' ';
    if (!m_itemMarker.empty()) {
        m_current += m_itemMarker;
        m_itemMarker.clear();
    } else if (!m_itemIndent.empty()) {
        m_current += m_itemIndent.back();
    }
    m_prefixSize = m_current.size();
    m_lineQuote = m_quoteDepth;
    m_lineOpen = true;
}

// Ends the line being built; with none, an empty line (a <br> of its own).
void TextBuilder::endLine()
{
    if (m_lineOpen) {
        while (!m_current.empty() && m_current.back() == ' ')
            m_current.pop_back();
        m_lines.push_back(std::move(m_current));
        m_lastBlank = false;
        m_lastQuote = m_lineQuote;
    } else {
        m_lines.emplace_back(size_t(m_quoteDepth), '>');
        m_lastBlank = true;
        m_lastQuote = m_quoteDepth;
    }
    m_current.clear();
    m_lineOpen = false;
    m_pendingBlank = false;
    m_pendingCellSeparator = false;
}

std::vector<std::string> TextBuilder::takeLines()
{
    auto blank = [](const std::string& line) { return line.find_first_not_of('>') == std::string::npos; };
    while (!m_lines.empty() && blank(m_lines.back()))
        m_lines.pop_back();
    size_t first = 0;
    while (first < m_lines.size() && blank(m_lines[first]))
        ++first;
    m_lines.erase(m_lines.begin(), m_lines.begin() + ptrdiff_t(first));
    return std::move(m_lines);
}

} // namespace

std::optional<std::vector<std::string>> htmlTextLines(std::string_view html)
{
    if (html.size() > size_t(INT_MAX))
        return std::nullopt;
    const std::string utf8 = validUtf8(html);
    htmlDocPtr document = htmlReadMemory(utf8.data(), int(utf8.size()), nullptr, "UTF-8", ParseOptions);
    if (!document)
        return std::nullopt;
    std::vector<std::string> lines;
    if (xmlNode* root = xmlDocGetRootElement(document)) {
        TextBuilder builder;
        builder.walk(root);
        lines = builder.takeLines();
    }
    xmlFreeDoc(document);
    if (lines.empty())
        return std::nullopt;
    return lines;
}
