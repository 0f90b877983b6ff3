#include "net/deflate_layer.h"

#include <zlib.h>

namespace {

// Raw deflate: negative window bits leave out the zlib header and trailer.
constexpr int RawWindowBits = -15;
constexpr int MemoryLevel = 8;

} // namespace

struct DeflateLayer::Streams {
    z_stream in {};
    z_stream out {};
    bool inReady = false;
    bool outReady = false;
};

DeflateLayer::DeflateLayer()
    : m_streams(std::make_unique<Streams>())
{
    m_streams->inReady = inflateInit2(&m_streams->in, RawWindowBits) == Z_OK;
    m_streams->outReady = deflateInit2(&m_streams->out, Z_DEFAULT_COMPRESSION, Z_DEFLATED, RawWindowBits, MemoryLevel,
                              Z_DEFAULT_STRATEGY)
        == Z_OK;
    m_ready = m_streams->inReady && m_streams->outReady;
}

DeflateLayer::~DeflateLayer()
{
    if (m_streams->inReady)
        inflateEnd(&m_streams->in);
    if (m_streams->outReady)
        deflateEnd(&m_streams->out);
}

uint8_t* DeflateLayer::inputSpace(size_t& space)
{
    z_stream& in = m_streams->in;
    space = in.avail_in == 0 && !m_ended ? InputSize : 0;
    return m_input;
}

void DeflateLayer::tookInput(size_t count)
{
    z_stream& in = m_streams->in;
    in.next_in = m_input;
    in.avail_in = uInt(count);
}

Inflated DeflateLayer::inflate(uint8_t* out, size_t space, size_t& produced)
{
    produced = 0;
    if (!m_ready || m_ended)
        return Inflated::Ended;
    z_stream& in = m_streams->in;
    in.next_out = out;
    in.avail_out = uInt(space);
    // Output may be pending inside zlib with no input left, so inflate is
    // asked before more input is read.
    const int result = ::inflate(&in, Z_SYNC_FLUSH);
    produced = space - in.avail_out;
    if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR))
        m_ended = true;
    if (produced > 0)
        return Inflated::Bytes;
    return m_ended ? Inflated::Ended : Inflated::NeedInput;
}

std::string DeflateLayer::deflate(const char* data, size_t length)
{
    std::string compressed;
    if (!m_ready)
        return compressed;
    z_stream& out = m_streams->out;
    out.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    out.avail_in = uInt(length);
    // A sync flush after every block: the peer must be able to read a whole
    // command without waiting for what follows it.
    uint8_t chunk[InputSize];
    do {
        out.next_out = chunk;
        out.avail_out = sizeof chunk;
        const int result = ::deflate(&out, Z_SYNC_FLUSH);
        if (result != Z_OK && result != Z_BUF_ERROR)
            return std::string();
        compressed.append(reinterpret_cast<const char*>(chunk), sizeof chunk - out.avail_out);
    } while (out.avail_out == 0);
    return compressed;
}
