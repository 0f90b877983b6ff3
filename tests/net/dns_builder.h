#pragma once
// Builds DNS answer messages byte by byte for the resolver tests.
#include <cstdint>
#include <string>
#include <vector>

class DnsBuilder {
public:
    DnsBuilder& header(uint16_t id, uint16_t flags, uint16_t questions, uint16_t answers)
    {
        word(id).word(flags).word(questions).word(answers).word(0).word(0);
        return *this;
    }
    // Labels of a dotted name and the closing zero byte.
    DnsBuilder& name(const std::string& dotted)
    {
        labels(dotted);
        bytes.push_back(0);
        return *this;
    }
    // Labels without the closing zero (a pointer follows).
    DnsBuilder& labels(const std::string& dotted)
    {
        size_t start = 0;
        while (start < dotted.size()) {
            size_t dot = dotted.find('.', start);
            if (dot == std::string::npos)
                dot = dotted.size();
            bytes.push_back(static_cast<uint8_t>(dot - start));
            bytes.insert(bytes.end(), dotted.begin() + start, dotted.begin() + dot);
            start = dot + 1;
        }
        return *this;
    }
    DnsBuilder& pointer(uint16_t offset) { return word(static_cast<uint16_t>(0xC000 | offset)); }
    DnsBuilder& word(uint16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        return *this;
    }
    DnsBuilder& byte(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    // type, class 1, ttl 60, data length.
    DnsBuilder& record(uint16_t type, uint16_t dataLength)
    {
        return word(type).word(1).word(0).word(60).word(dataLength);
    }
    DnsBuilder& address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return byte(a).byte(b).byte(c).byte(d); }
    size_t size() const { return bytes.size(); }

    std::vector<uint8_t> bytes;
};

// The question of a query, copied into an answer.
inline std::vector<uint8_t> questionOf(const std::vector<uint8_t>& query)
{
    return std::vector<uint8_t>(query.begin() + 12, query.end());
}
