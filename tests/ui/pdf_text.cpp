/*
 * Runs poppler's command-line tools on a PDF and parses what they print. Each public function
 * builds one shell command, takes its whole output as a string and picks that apart with regular
 * expressions or line by line. The two that read text first replace the ligatures, so that tests
 * can compare plain letters. The calls depend on nothing from one another, and a tool that fails
 * shows only as output with nothing in it to parse.
 */
#include "pdf_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

namespace {

std::string runCommand(const std::string& command)
{
    // Stays empty when the pipe cannot be opened, so to the callers a command that never started
    // looks like one that printed nothing.
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

std::string unescapeHtml(std::string text)
{
    // The ampersand comes last: "&amp;lt;" stands for the text "&lt;", and decoding "&amp;" first
    // would turn it into "<". The search resumes one character further on, so a decoded "&" is not
    // read again.
    static const std::pair<const char*, const char*> entities[]
        = { { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&apos;", "'" }, { "&amp;", "&" } };
    for (auto [entity, plain] : entities) {
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), plain);
    }
    return text;
}

// The ligatures the PDF's fonts draw come back as one character each.
std::string withoutLigatures(std::string text)
{
    static const std::pair<const char*, const char*> ligatures[] = { { "\xEF\xAC\x80", "ff" }, { "\xEF\xAC\x81", "fi" },
        { "\xEF\xAC\x82", "fl" }, { "\xEF\xAC\x83", "ffi" }, { "\xEF\xAC\x84", "ffl" } };
    for (auto [ligature, letters] : ligatures) {
        for (size_t at = text.find(ligature); at != std::string::npos; at = text.find(ligature, at))
            text.replace(at, 3, letters);
    }
    return text;
}

} // namespace

int pdfPageCount(const std::string& path)
{
    const std::string info = runCommand("pdfinfo " + quoted(path) + " 2>/dev/null");
    std::smatch match;
    if (!std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)")))
        return -1;
    return std::stoi(match[1]);
}

std::vector<std::vector<std::string>> pdfPageLines(const std::string& path)
{
    const std::string text
        = withoutLigatures(runCommand("pdftotext -raw -enc UTF-8 " + quoted(path) + " - 2>/dev/null"));
    std::vector<std::vector<std::string>> pages(1);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // A form feed ends each page, at the start of the next page's first line.
        while (!line.empty() && line.front() == '\f') {
            pages.emplace_back();
            line.erase(0, 1);
        }
        if (!line.empty())
            pages.back().push_back(line);
    }
    // The form feed after the last page opens one page too many, which goes here. Empty output
    // leaves the initial page empty as well, so the result is no pages. A blank page in the middle
    // stays as an empty entry and keeps the later indexes right.
    if (!pages.empty() && pages.back().empty())
        pages.pop_back();
    return pages;
}

std::vector<PdfPage> pdfWords(const std::string& path)
{
    const std::string html
        = withoutLigatures(runCommand("pdftotext -enc UTF-8 -bbox " + quoted(path) + " - 2>/dev/null"));
    std::vector<PdfPage> pages;
    static const std::regex page("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">");
    static const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::istringstream in(html);
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
        if (std::regex_search(line, match, page)) {
            pages.push_back({ std::stod(match[1]), std::stod(match[2]), {} });
        } else if (std::regex_search(line, match, word) && !pages.empty()) {
            pages.back().words.push_back({ unescapeHtml(match[5]), std::stod(match[1]), std::stod(match[2]),
                std::stod(match[3]), std::stod(match[4]) });
        }
    }
    // In reading order: by line (words of one printed line share their top),
    // then from left to right; poppler's own order takes wide gaps for columns.
    for (PdfPage& p : pages) {
        // Tops of 72.01 and 72.04 both round to 720 and count as one line. Comparing rounded keys,
        // not differences, keeps the ordering consistent, as the sort requires.
        std::stable_sort(p.words.begin(), p.words.end(), [](const PdfWord& a, const PdfWord& b) {
            const long lineA = std::lround(a.yMin * 10), lineB = std::lround(b.yMin * 10);
            return lineA != lineB ? lineA < lineB : a.xMin < b.xMin;
        });
    }
    return pages;
}
