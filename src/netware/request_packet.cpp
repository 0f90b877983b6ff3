/*
 * Each add method appends its field and then renews the length word, so the packet can be sent
 * after any of them.
 */
#include "netware/request_packet.h"

RequestPacket::RequestPacket(uint8_t subfunction)
    : m_bytes { 0, 0, subfunction }
{
    setLength();
}

void RequestPacket::addByte(uint8_t value)
{
    m_bytes.push_back(value);
    setLength();
}

void RequestPacket::addWord(uint16_t value)
{
    m_bytes.push_back(uint8_t(value >> 8));
    m_bytes.push_back(uint8_t(value & 0xFF));
    setLength();
}

void RequestPacket::addName(std::string_view name)
{
    // Keeps the size within the one length byte.
    if (name.size() > 255)
        name = name.substr(0, 255);
    m_bytes.push_back(uint8_t(name.size()));
    m_bytes.insert(m_bytes.end(), name.begin(), name.end());
    setLength();
}

void RequestPacket::setLength()
{
    // The two length bytes count too: a subfunction with one byte field gives 4, 0.
    m_bytes[0] = uint8_t(m_bytes.size() & 0xFF);
    m_bytes[1] = uint8_t(m_bytes.size() >> 8);
}
