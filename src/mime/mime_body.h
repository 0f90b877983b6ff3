#pragma once
// The display text of a MIME article or mail message. Text parts are decoded
// from quoted-printable or base64 and converted from their charset to UTF-8;
// multipart/alternative shows its text/plain part, other multiparts show
// their parts in order, message/rfc822 parts show their main headers and
// text, text/html parts show the text of the HTML (mime/html_text.h), and
// every part that is not shown as text becomes one line naming it:
// "[name: type, N bytes]" (no "name: " for a part without a file name).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// True for a header line that makes an article MIME: MIME-Version,
// Content-Type or Content-Transfer-Encoding, in any case.
bool isMimeHeaderLine(std::string_view line);

// `message` is the whole article or message as it came: header lines, an
// empty line, the body; lines end in LF or CR LF. The result is the body's
// display lines, UTF-8 wherever the charset was known (bytes of an unknown
// charset stay as they came). Nothing when the bytes cannot be read as a
// message at all: the caller then shows the raw lines. Damaged structure (no
// closing boundary, bad base64, nesting deeper than MaxPartDepth) gives what
// could be read; it never fails to end.
std::optional<std::vector<std::string>> mimeBodyLines(std::string_view message);

// The same lines with every text part converted by GMime. mimeBodyLines
// makes the lines of text in the common charsets itself, in one pass, and
// must give the same result.
std::optional<std::vector<std::string>> mimeBodyLinesInFull(std::string_view message);

// Parts nested deeper than this are listed as a part line, not opened.
inline constexpr int MaxPartDepth = 32;
