#pragma once
// The display lines of a text part in one of the charsets most text comes
// in, split and converted here in one pass over the part's bytes. Internal
// to mime/: it shows GMime types.
#include <gmime/gmime.h>

#include <string>
#include <vector>

// Appends the part's lines, UTF-8, exactly as splitting the library's
// g_mime_text_part_get_text would give them: the transfer encoding undone,
// the text converted from its charset, ended at its first NUL, cut at LF
// with one CR before it dropped. Takes parts without a charset or in UTF-8,
// US-ASCII or ISO-8859-1, quoted-printable or not encoded (base64 and
// uuencode are undone by the library first). False, with nothing appended,
// for any other part or for bytes the library's conversion treats its own
// way (8-bit bytes in US-ASCII, malformed UTF-8): the caller then asks the
// library. ISO-8859-1 maps each byte to the character of its value, C1
// controls too, as the library's conversion does for a body.
bool appendCommonTextLines(GMimeTextPart* part, std::vector<std::string>& lines);
