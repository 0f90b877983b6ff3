#pragma once
// Deflate compression of a whole conversation (NNTP COMPRESS DEFLATE, RFC
// 8054): the layer a Connection reads and writes through once both sides
// compress. It sits above TLS and below the line reader, so everything above
// the connection sees the plain lines.
//
// Memory stays bounded whatever the peer sends: compressed input is taken in
// a fixed buffer and handed on only as far as the caller's buffer has room,
// so a small stream that inflates without end (a "deflate bomb") reaches the
// line reader at the pace it reads, where its line and reply bounds stop it
// as they stop a plain peer that sends the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// What one step of inflating came to.
enum class Inflated {
    Bytes, // some bytes were put out
    NeedInput, // everything taken in has been put out; feed more
    Ended, // the peer ended the stream, or sent what is not deflate data: nothing more comes
};

class DeflateLayer {
public:
    // Raw deflate (no zlib or gzip header) both ways, as RFC 8054 asks.
    DeflateLayer();
    ~DeflateLayer();
    DeflateLayer(const DeflateLayer&) = delete;
    DeflateLayer& operator=(const DeflateLayer&) = delete;

    // False when zlib could not set up its streams (no memory).
    bool ready() const { return m_ready; }

    // Where the next compressed bytes from the peer go, and how many fit;
    // at most InputSize, and only once the bytes taken in before are used up.
    uint8_t* inputSpace(size_t& space);
    // count bytes were put at inputSpace.
    void tookInput(size_t count);

    // Inflates into out, at most space bytes; produced is set with Bytes.
    Inflated inflate(uint8_t* out, size_t space, size_t& produced);

    // The compressed form of data, flushed to a byte boundary so the peer can
    // read all of it at once. Empty only when zlib failed.
    std::string deflate(const char* data, size_t length);

    static constexpr size_t InputSize = 16384;

private:
    struct Streams;
    std::unique_ptr<Streams> m_streams;
    bool m_ready = false;
    bool m_ended = false;
    uint8_t m_input[InputSize] = {};
};
