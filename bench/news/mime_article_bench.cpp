// Opening a 16,000-line quoted-printable Latin-1 article against opening the
// same text sent as plain lines, in one run: each pair fetches both from an
// in-process scripted server, and the median of the per-pair ratios is
// reported (target at most 1.5).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "net/connection.h"
#include "net/socket_endpoint.h"
#include "news/news_session.h"
#include "paired_ratio.h"
#include "settings/settings.h"
#include "support/nntp_capabilities.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"

namespace {

constexpr int ArticleLines = 16000;

// The literal is split after \xDF because a hex escape takes in every hex digit that follows, and
// the e of the next word is one.
std::string textLine(int i)
{
    // Latin-1 letters in every line, as in a German article.
    return "Zeile " + std::to_string(i)
        + ": Gr\xFC\xDF"
          "e aus K\xF6ln, sch\xF6ne Tage und \xE4hnliche W\xF6rter.";
}

// No soft line breaks are produced. The longest line, number 15999, comes to 73 characters once
// its six letters are escaped, which stays within the 76 that quoted-printable allows. A longer
// text in textLine would need them.
std::string quotedPrintable(const std::string& latin1)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : latin1) {
        // Where char is signed, 0xFC would be negative: it would fail the test against 126 and
        // index outside hex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 126 || c == '=') {
            out += '=';
            // High digit first: 0xFC gives 15 and 12, so "=FC".
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string articleScript(bool mime)
{
    // The C: lines must stand in the order in which open, fetchArticle and close send their
    // commands, as openArticle checks the server's problems at the end.
    std::string script = "S: 200 news.test.lan ready (posting ok)\nC: MODE READER\nS: 200 ready (posting ok)\n"
        + CapabilitiesWithoutCompress
        + "C: ARTICLE 100\nS: 220 100 <b@test.lan> article\n"
          "S: From: Bench <bench@test.lan>\nS: Subject: bench\n";
    if (mime)
        script += "S: MIME-Version: 1.0\nS: Content-Type: text/plain; charset=ISO-8859-1\n"
                  "S: Content-Transfer-Encoding: quoted-printable\n";
    // The empty line ends the headers in both variants; what follows is body.
    script += "S:\n";
    for (int i = 0; i < ArticleLines; ++i) {
        // The plain article holds the decoded text (UTF-8) as its lines.
        std::string line = textLine(i);
        if (!mime) {
            std::string utf8;
            for (char c : line) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 128) {
                    utf8 += c;
                } else {
                    // Two bytes are enough for all of Latin-1: 0xFC becomes 0xC3 0xBC, the top two
                    // bits in the first byte and the low six in the second.
                    utf8 += char(0xC0 | (byte >> 6));
                    utf8 += char(0x80 | (byte & 0x3F));
                }
            }
            line = utf8;
        }
        // Each body line begins with "Zeile", so none needs its leading dot doubled or can be
        // taken for the final ".".
        script += "S: " + (mime ? quotedPrintable(line) : line) + "\n";
    }
    script += "S: .\nC: QUIT\nS: 205 bye\n";
    return script;
}

// Seconds spent in fetchArticle; -1 when the fetch did not go as scripted.
double openArticle(const std::string& script, int& shownLines)
{
    // A script covers one session up to QUIT, so every fetch gets its own server, port and
    // connection.
    ScriptedServer server(script);
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    Connection connection;
    NewsSession session(connection);
    if (!session.open().ok)
        return -1;
    auto entry = std::make_unique<GroupEntry>("misc.test");
    entry->setSubscribed(true);
    // Article 100, the only one in the script, is then the first number past the read mark.
    entry->ensureReadState().readTo = 99;
    GroupEntry* group = entry.get();
    session.allGroups().insert(entry);
    session.subscribedGroups().insert(group);
    session.selectGroup(0);
    auto item = std::make_unique<ArticleItem>();
    item->number = 100;
    session.articles().insert(item);
    session.selectArticle(0);
    // Only the fetch is timed; connecting, greeting and closing stay outside.
    const auto start = PairedRatios::Clock::now();
    session.fetchArticle(Wrap::On, Headers::Short, Rot13::Off, 80);
    const double seconds = PairedRatios::secondsSince(start);
    shownLines = session.articleText().count();
    session.close();
    // Asked after close, so that the QUIT exchange is checked too.
    return server.problems().empty() ? seconds : -1;
}

} // namespace

int main()
{
    TempDir dir;
    setenv("EXCELAN", dir.path().c_str(), 1);
    resetSettings(settings());
    settings().maildir = dir.path();
    setSocketLayerReady(true);
    const std::string mime = articleScript(true), plain = articleScript(false);
    PairedRatios ratios;
    int mimeLines = 0, plainLines = 0;
    std::vector<double> measuredTimes, baselineTimes;
    // Each pair starts with the other side, so neither always runs first.
    for (int pair = 0; pair < 31; ++pair) {
        double measured, baseline;
        if (pair % 2 == 0) {
            measured = openArticle(mime, mimeLines);
            baseline = openArticle(plain, plainLines);
        } else {
            baseline = openArticle(plain, plainLines);
            measured = openArticle(mime, mimeLines);
        }
        // Unequal line counts would mean the two sides did not show the same text, and their ratio
        // would say nothing.
        if (measured < 0 || baseline < 0 || mimeLines != plainLines) {
            std::fprintf(stderr, "the fetch did not go as scripted (%d and %d lines)\n", mimeLines, plainLines);
            return 1;
        }
        ratios.add("open quoted-printable / plain lines", measured, baseline);
        measuredTimes.push_back(measured);
        baselineTimes.push_back(baseline);
    }
    // Sorting breaks up the pairs, which is harmless here: ratios already took each pair, and
    // these lists serve only the printed medians, element 15 of 31.
    std::sort(measuredTimes.begin(), measuredTimes.end());
    std::sort(baselineTimes.begin(), baselineTimes.end());
    std::printf("%d display lines each; medians %.2f ms quoted-printable, %.2f ms plain\n", mimeLines,
        measuredTimes[measuredTimes.size() / 2] * 1e3, baselineTimes[baselineTimes.size() / 2] * 1e3);
    ratios.print("open quoted-printable / plain lines", 1.5);
    setSocketLayerReady(false);
    return 0;
}
