#pragma once
// Turning on compression of an NNTP conversation (COMPRESS DEFLATE, RFC
// 8054): after TLS and after the login, since credentials sent after it could
// leak through the compressed lengths, and no login may follow it.
#include "net/reply.h"

class Connection;

enum class CompressStart {
    Plain, // not offered, or the server refused it: the conversation goes on uncompressed
    Compressed, // every byte from here on is compressed
    Lost, // a reply never came; the connection is closed and reply says why
};

// Asks CAPABILITIES whether the server lists COMPRESS with DEFLATE and, when
// it does, sends COMPRESS DEFLATE; a 206 reply starts the compression. A
// refusal is not reported: the conversation works as before.
CompressStart startNewsCompression(Connection& conn, Reply& reply);
