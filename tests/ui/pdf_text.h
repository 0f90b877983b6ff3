#pragma once
// A printed PDF read back with poppler's pdftotext and pdfinfo: the text of
// each page as lines, and every word with its box in points.
#include <string>
#include <vector>

struct PdfWord {
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

struct PdfPage {
    double width = 0, height = 0;
    std::vector<PdfWord> words;
};

// The page count pdfinfo reports; -1 when it cannot read the file.
int pdfPageCount(const std::string& path);
// The non-empty text lines of each page in reading order.
std::vector<std::vector<std::string>> pdfPageLines(const std::string& path);
// Every page with its size and words (pdftotext -bbox), line by line and
// left to right.
std::vector<PdfPage> pdfWords(const std::string& path);
