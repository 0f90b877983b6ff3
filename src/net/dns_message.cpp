/*
 * Turns DNS questions into bytes and picks a single address or host name out of the answer bytes.
 * A query is built in one pass by appending to a vector. Both answer readers take the same path:
 * check the header, step over the echoed questions, then walk the answer records with one moving
 * position that each helper advances past what it has read. Nothing is kept between calls, so
 * matching an answer to its query is left to the caller through the identifier.
 */
#include "net/dns_message.h"

#include "text/ipv4_address.h"
#include "text/textutil.h"

namespace {

constexpr size_t HeaderSize = 12;
constexpr size_t NameLimit = 255;
// More pointers than a 512-byte message can hold without repeating one.
constexpr int PointerLimit = 128;

// Joins two bytes, high byte first: 0x01 0x02 gives 258. It checks no bounds, so callers must make
// sure that position + 1 lies inside the message.
uint16_t word(const uint8_t* message, size_t position)
{
    return static_cast<uint16_t>((message[position] << 8) | message[position + 1]);
}

void putWord(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// Checks the header: a response without error. Gives the two counts.
bool readHeader(const uint8_t* message, size_t length, uint16_t& questions, uint16_t& answers)
{
    // Must come before the reads below, which reach up to byte 7.
    if (length < HeaderSize)
        return false;
    const uint16_t flags = word(message, 2);
    // The top bit marks a response and the low four bits hold the error code, so a query or an
    // answer such as "no such name" (code 3) ends here.
    if ((flags & 0x8000) == 0 || (flags & 0x000F) != 0)
        return false;
    questions = word(message, 4);
    answers = word(message, 6);
    return true;
}

bool skipQuestions(const uint8_t* message, size_t length, uint16_t questions, size_t& position)
{
    for (uint32_t i = 0; i < questions && position < length; ++i) {
        std::string name;
        if (!readDnsName(message, length, position, name))
            return false;
        // Steps over the question's type and class, two bytes each. This may carry position past
        // length; the loops here and in the callers test position before they read again.
        position += 4;
    }
    return true;
}

struct Record {
    uint16_t type = 0;
    size_t dataPosition = 0;
    uint16_t dataLength = 0;
};

// Reads one answer record's fixed part and checks that its data lies inside
// the message; position moves past the data.
bool readRecord(const uint8_t* message, size_t length, size_t& position, Record& record)
{
    std::string owner;
    if (!readDnsName(message, length, position, owner))
        return false;
    // The fixed part is ten bytes: type (2), class (2), time to live (4) and data length (2).
    // Hence the length is read at offset 8 and the data starts at offset 10.
    if (position + 10 > length)
        return false;
    record.type = word(message, position);
    record.dataLength = word(message, position + 8);
    record.dataPosition = position + 10;
    if (record.dataPosition + record.dataLength > length)
        return false;
    position = record.dataPosition + record.dataLength;
    return true;
}

} // namespace

bool buildDnsQuery(uint16_t id, std::string_view name, uint16_t type, std::vector<uint8_t>& message)
{
    message.clear();
    // Built apart from message, which is already empty, so every failure return leaves the caller
    // with no half-made query.
    std::vector<uint8_t> out;
    putWord(out, id);
    putWord(out, 0x0100);
    putWord(out, 1);
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, 0);
    size_t start = 0;
    // Each label goes out as its length and then its bytes: "a.bc" becomes 1 a 2 b c, and the zero
    // after the loop ends the name.
    while (start < name.size()) {
        size_t dot = name.find('.', start);
        if (dot == std::string_view::npos)
            dot = name.size();
        const size_t labelLength = dot - start;
        if (labelLength == 0 || labelLength > 63)
            return false;
        out.push_back(static_cast<uint8_t>(labelLength));
        out.insert(out.end(), name.begin() + start, name.begin() + dot);
        start = dot + 1;
        if (dot + 1 == name.size())
            return false; // a trailing dot leaves an empty last label
    }
    out.push_back(0);
    putWord(out, type);
    putWord(out, 1);
    if (out.size() > DnsMessageLimit)
        return false;
    message = std::move(out);
    return true;
}

bool readDnsName(const uint8_t* message, size_t length, size_t& position, std::string& name)
{
    name.clear();
    size_t at = position;
    bool jumped = false;
    int pointers = 0;
    for (;;) {
        if (at >= length)
            return false;
        const uint8_t b = message[at];
        if (b >= 192) {
            // The count is what ends a loop: a pointer that leads back to itself passes the range
            // checks every time and is refused at the 129th jump.
            if (at + 1 >= length || ++pointers > PointerLimit)
                return false;
            // The low 14 bits are an offset from the start of the message: bytes 0xC0 0x0C give
            // 12, the first byte after the header.
            const size_t target = word(message, at) & 0x3FFF;
            if (target >= length)
                return false;
            // Only the first jump sets position, since the caller's next field follows that
            // pointer; later jumps happen elsewhere in the message.
            if (!jumped)
                position = at + 2;
            jumped = true;
            at = target;
            continue;
        }
        if (b == 0) {
            if (!jumped)
                position = at + 1;
            return true;
        }
        if (at + 1 + b > length)
            return false;
        if (!name.empty())
            name += '.';
        name.append(reinterpret_cast<const char*>(message + at + 1), b);
        if (name.size() > NameLimit)
            return false;
        at += 1 + b;
    }
}

// 0 can also be a real identifier, so a caller that must tell the two apart has to check the
// length as well.
uint16_t dnsAnswerId(const uint8_t* message, size_t length)
{
    return length >= 2 ? word(message, 0) : 0;
}

bool readAddressAnswer(const uint8_t* message, size_t length, uint32_t& address)
{
    uint16_t questions = 0, answers = 0;
    if (!readHeader(message, length, questions, answers))
        return false;
    size_t position = HeaderSize;
    if (!skipQuestions(message, length, questions, position))
        return false;
    bool taken = false;
    // Goes on after the address is taken, so a malformed later record still makes the whole answer
    // fail. address may have been written by then; only a true result makes it valid. Records of
    // other types are stepped over.
    for (uint32_t i = 0; i < answers && position < length; ++i) {
        Record record;
        if (!readRecord(message, length, position, record))
            return false;
        if (record.type == DnsTypeA && !taken && record.dataLength >= 4) {
            const uint8_t* d = message + record.dataPosition;
            address = addressFromBytes(d[0], d[1], d[2], d[3]);
            taken = true;
        }
    }
    return taken;
}

bool readPointerAnswer(const uint8_t* message, size_t length, std::string& name)
{
    name.clear();
    uint16_t questions = 0, answers = 0;
    if (!readHeader(message, length, questions, answers))
        return false;
    size_t position = HeaderSize;
    if (!skipQuestions(message, length, questions, position))
        return false;
    for (uint32_t i = 0; i < answers && position < length; ++i) {
        Record record;
        if (!readRecord(message, length, position, record))
            return false;
        if (record.type == DnsTypePtr) {
            // A copy of the position is enough, as the first PTR record ends the search. The name
            // is read against the whole message, because its pointers may lead back before this
            // record.
            size_t at = record.dataPosition;
            if (!readDnsName(message, length, at, name)) {
                name.clear();
                return false;
            }
            return true;
        }
    }
    return false;
}

std::string reverseQueryName(uint32_t address)
{
    std::string name;
    for (int i = 3; i >= 0; --i) {
        name += std::to_string(addressByte(address, i));
        name += '.';
    }
    return name + "IN-ADDR.ARPA";
}
