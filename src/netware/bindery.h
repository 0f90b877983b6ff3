#pragma once
// Bindery queries through the NetWare shell. A failed request gives the empty
// or zero result; none of them writes to the server.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint16_t BinderyUser = 1;
inline constexpr uint16_t BinderyGroup = 2;

struct ConnectionInfo {
    std::string objectId; // eight upper-case hexadecimal digits; empty on failure
    std::string objectName; // empty on failure
};

// Subfunction 16h.
ConnectionInfo getConnectionInfo(int connection);

// Subfunction 35h: the object's ID, 0 on failure.
uint32_t getObjectId(uint16_t type, std::string_view name);

using PropertyValue = std::array<uint8_t, 128>;

// Subfunction 3Dh: true and the 128-byte value of one segment of the property.
bool readProperty(
    std::string_view objectName, std::string_view propertyName, int segment, uint16_t type, PropertyValue& value);

// True when the group's ID is listed in the user's GROUPS_I'M_IN property,
// read segment by segment until a segment cannot be read.
bool isGroupMember(std::string_view user, std::string_view group);
