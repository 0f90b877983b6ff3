/*
 * Queries the bindery: each request packs a subfunction number and its fields, is sent, and on
 * completion code 0 has its reply decoded in field order. isGroupMember builds on the other
 * functions: it turns the group name into an ID, then fetches the user's list in segments and
 * compares.
 */
#include "netware/bindery.h"

#include "netware/netware_request.h"
#include "text/textutil.h"

ConnectionInfo getConnectionInfo(int connection)
{
    RequestPacket request(0x16);
    request.addByte(uint8_t(connection));
    ReplyBuffer reply;
    if (netwareRequest(request, reply) != 0)
        return {};
    ReplyReader reader(reply);
    ConnectionInfo info;
    info.objectId = eightHexDigits(reader.id());
    // Must be read although unused: it moves the cursor to the name field.
    reader.word(); // object type
    info.objectName = reader.name(48);
    return info;
}

uint32_t getObjectId(uint16_t type, std::string_view name)
{
    RequestPacket request(0x35);
    request.addWord(type);
    request.addName(name);
    ReplyBuffer reply;
    if (netwareRequest(request, reply) != 0)
        return 0;
    return ReplyReader(reply).id();
}

bool readProperty(
    std::string_view objectName, std::string_view propertyName, int segment, uint16_t type, PropertyValue& value)
{
    RequestPacket request(0x3D);
    request.addWord(type);
    request.addName(objectName);
    request.addByte(uint8_t(segment));
    request.addName(propertyName);
    ReplyBuffer reply;
    // A failed request leaves `value` as the caller had it.
    if (netwareRequest(request, reply) != 0)
        return false;
    ReplyReader reader(reply);
    for (uint8_t& byte : value)
        byte = reader.byte();
    return true;
}

bool isGroupMember(std::string_view user, std::string_view group)
{
    uint32_t groupId = getObjectId(BinderyGroup, group);
    if (groupId == 0)
        return false;
    // Segment numbers are one byte; a shell that answers every segment still
    // ends the search at 255.
    for (int segment = 1; segment <= 255; ++segment) {
        PropertyValue value;
        if (!readProperty(user, "GROUPS_I'M_IN", segment, BinderyUser, value))
            return false;
        // Up to 32 IDs, high byte first; an ID of 0 ends the segment early.
        for (size_t offset = 0; offset + 4 <= value.size(); offset += 4) {
            // The casts come before the shifts so that a byte of 80h or more does not reach the
            // sign bit of an int. Bytes 00 01 00 0A give 1000Ah.
            uint32_t id = (uint32_t(value[offset]) << 24) | (uint32_t(value[offset + 1]) << 16)
                | (uint32_t(value[offset + 2]) << 8) | value[offset + 3];
            // Leaves this segment only; the next one is still requested.
            if (id == 0)
                break;
            if (id == groupId)
                return true;
        }
    }
    return false;
}
