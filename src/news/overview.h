#pragma once
// The server's overview database as the scan reads it: which field of an
// XOVER line holds which header (from LIST OVERVIEW.FMT), and the five values
// the scan takes from one line. Both parsers take text and do no I/O.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Positions of the fields the scan needs, counted from 0 for the first field
// after the article number; -1 when the format does not list the field.
struct OverviewFormat {
    int subject = -1;
    int from = -1;
    int date = -1;
    int lines = -1; // "Lines:" or the metadata ":lines"
    int xref = -1; // only an Xref listed as full, whose field carries "Xref:"
    // Not needed for the list; the score file may look at them.
    int messageId = -1;
    int references = -1;
    int bytes = -1; // "Bytes:" or the metadata ":bytes"
    int fields = 0; // entries seen

    // Takes the next entry of the listing ("Subject:", ":lines", "Xref:full").
    void addEntry(std::string_view entry);
    // Every value the scan lists comes from the overview.
    bool usable() const;
};

OverviewFormat parseOverviewFormat(const std::vector<std::string>& entries);

// The values of one overview line. Each is the text an XHDR reply line for
// that header would leave once its number was taken off ("Xref:" removed):
// cut where a 255-character reply line would end, leading blanks skipped. So
// the scan gets the same item from either reply.
struct OverviewValues {
    int32_t number = 0; // 0 when the line does not start with one
    std::string subject;
    std::string from;
    std::string lines;
    std::string date;
    std::string xref;
};

// A field missing from the end of the line is empty.
OverviewValues parseOverviewLine(std::string_view line, const OverviewFormat& format);

// The fields of a line the list does not need and the score file may look
// at: views into the line, whole (not cut as a header reply), valid while
// the line is. Leading blanks skipped; a missing field is empty.
struct OverviewScoreFields {
    std::string_view from;
    std::string_view messageId;
    std::string_view references;
    std::string_view bytes;
};

OverviewScoreFields parseOverviewScoreFields(std::string_view line, const OverviewFormat& format);
