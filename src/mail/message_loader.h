#pragma once
// Turns the stored lines of one message, after its separator, into what the
// viewer shows: the display lines and the header values of an ArticleText.
// No I/O: the caller reads the lines and feeds them until feed says the
// message has ended.
//
// The header ends at an empty line, the next separator or the end of the
// file; the body at the next separator or the end of the file. A separator is
// never taken into the text.
//
// A MIME message (one with a MIME-Version, Content-Type or
// Content-Transfer-Encoding header) is shown decoded, as a news article is:
// its body lines are kept until the message ends and then shown as text of
// its parts, in UTF-8; the bytes as they came go to the text's mimeSource.
// With short headers, encoded words in the shown header lines are decoded and
// their continuation lines joined to them. Full headers show every header
// line as it came. The folder file is never changed.
#include <string>
#include <string_view>

#include "message/article_text.h"
#include "message/display_options.h"

class MessageLoader {
public:
    // `text` is filled as lines come; the loader does not clear it first.
    // Headers::Short shows only the header lines a reader needs (From, Date,
    // Subject, Keywords, Summary, Reply-To); Headers::Full shows them all.
    MessageLoader(ArticleText& text, Headers headers);

    // Feeds the next line, with whether the file ends after it. False once
    // the message has ended; the caller then feeds no more. The first line
    // comes right after the separator and is fed even at the end of the file
    // (as the empty line a read there gives). Lines may be longer than 255
    // bytes: a MIME body is decoded from whole lines, and shown lines are cut
    // as ever.
    bool feed(std::string_view line, bool last);

    // Shows what is still held back (a MIME body, a header line waiting for
    // its continuation) when the caller stops feeding before the message
    // ended, on a read error. Feeding calls it at the message's end itself;
    // a second call does nothing.
    void finish();

private:
    bool headerLine(std::string_view line, bool last);
    void showWaitingHeader();

    ArticleText& m_text;
    Headers m_headers;
    bool m_inBody = false;
    bool m_mime = false;
    bool m_finished = false;
    // The message as it came, for the decoder: the header always, the body
    // only once the header said MIME.
    std::string m_source;
    // Where the body starts in m_source.
    size_t m_headerSize = 0;
    // A shown header line with encoded words waits for its continuation
    // lines: an encoded text is often folded between two words.
    std::string m_waitingHeader;
    // The value of the last header taken, which its continuation lines go on.
    std::string* m_foldedValue = nullptr;
};
