#pragma once
// What a server answers to the group scan: the five XHDR replies of a header
// batch, the overview lines of the same articles, and the overview probe's
// exchanges, shared by the tests of the header batches and of the overview.
#include <initializer_list>
#include <string>
#include <vector>

#include "session_server_fixture.h"

// One batch's five replies. Each header is a list of reply lines, or a single
// line starting with a digit other than 2 for a refused request.
struct BatchReplies {
    std::string range;
    std::vector<std::string> subject, from, lines, date, xref;
};

inline std::string replyBlock(const std::vector<std::string>& rows)
{
    if (rows.size() == 1 && rows[0].rfind("5", 0) == 0)
        return "S: " + rows[0] + "\n";
    std::string out = "S: 221 Header follows\n";
    for (const std::string& row : rows)
        out += "S: " + row + "\n";
    return out + "S: .\n";
}

inline std::string batchScript(const BatchReplies& batch, bool batched)
{
    const char* words[] = { "SUBJECT", "FROM", "LINES", "DATE", "XREF" };
    const std::vector<std::string>* replies[] = { &batch.subject, &batch.from, &batch.lines, &batch.date, &batch.xref };
    std::string out;
    if (batched) {
        for (const char* word : words)
            out += std::string("C: XHDR ") + word + " " + batch.range + "\n";
        for (const auto* reply : replies)
            out += replyBlock(*reply);
    } else {
        for (int h = 0; h < 5; ++h)
            out += std::string("C: XHDR ") + words[h] + " " + batch.range + "\n" + replyBlock(*replies[h]);
    }
    return out;
}

inline const BatchReplies FirstBatch = { "100-109", { "100 First post", "103 Re: first post", "107 Other topic" },
    { "100 Ann Abbott <ann@example.test>", "103 bob@example.test (Bob Brandt)", "107 carol@example.test" },
    { "100 12", "107 (none)" }, // 103 has no Lines: only its field stays empty
    { "100 Tue, 1 Mar 1994 08:00:00 GMT", "103 (none)", "107 Wed, 2 Mar 1994 08:00:00 GMT" },
    { "100 news.test.lan misc.test:100", "103 news.test.lan misc.test:103",
        "107 news.test.lan misc.test:107 alt.other:5" } };
inline const BatchReplies SecondBatch = { "110-112", { "112 Last one" }, { "112 Dieter <d@example.test>" }, { "112 3" },
    { "112 Thu, 3 Mar 1994 08:00:00 GMT" }, { "112 news.test.lan misc.test:112" } };

// --- Overview scripts ------------------------------------------------------

// The overview lines a server would give for the articles of header batches:
// one line per subject line, each field from that header's line for the same
// number, empty when the header has none.
inline std::vector<std::string> overviewOf(std::initializer_list<const BatchReplies*> batches)
{
    std::vector<std::string> out;
    for (const BatchReplies* batch : batches) {
        auto valueFor = [](const std::vector<std::string>& rows, const std::string& number) {
            for (const std::string& row : rows)
                if (row.rfind(number + " ", 0) == 0)
                    return row.substr(number.size() + 1);
            return std::string();
        };
        for (const std::string& row : batch->subject) {
            const std::string number = row.substr(0, row.find(' '));
            const std::string xref = valueFor(batch->xref, number);
            out.push_back(number + "\t" + valueFor(batch->subject, number) + "\t" + valueFor(batch->from, number) + "\t"
                + valueFor(batch->date, number) + "\t<" + number + "@test.lan>\t\t1234\t"
                + valueFor(batch->lines, number) + "\t" + (xref.empty() ? "" : "Xref: " + xref));
        }
    }
    return out;
}

inline const std::string InnFormat = lines({ "C: LIST OVERVIEW.FMT", "S: 215 Order of fields in overview database",
    "S: Subject:", "S: From:", "S: Date:", "S: Message-ID:", "S: References:", "S: Bytes:", "S: Lines:", "S: Xref:full",
    "S: ." });
// CAPABILITIES with OVER, then the format: the scan asks with OVER.
inline const std::string OverOffered
    = lines({ "C: CAPABILITIES", "S: 101 Capability list:", "S: VERSION 2", "S: READER", "S: HDR", "S: OVER MSGID",
          "S: LIST ACTIVE NEWSGROUPS OVERVIEW.FMT", "S: ." })
    + InnFormat;
// A server from before CAPABILITIES that has XOVER.
inline const std::string XoverOnly = lines({ "C: CAPABILITIES", "S: 500 What?" }) + InnFormat;

inline std::string overviewReply(const std::vector<std::string>& rows)
{
    std::string out = "S: 224 Overview information follows\n";
    for (const std::string& row : rows)
        out += "S: " + row + "\n";
    return out + "S: .\n";
}

// A group of 100-2112: three overview steps, or many header batches.
inline const std::string ThreeSteps = "S: 211 5 100 2112 misc.test";
