#pragma once
// The plain-text description of an emulated NetWare shell and the part of the
// server's bindery it can see (format: docs/netware-shell.md). Parsing does
// no I/O.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t PropertyValueSize = 128;
inline constexpr size_t IdsPerSegment = PropertyValueSize / 4;

struct BinderyProperty {
    std::string name; // upper case
    uint8_t segment = 1;
    uint8_t flags = 0; // 0 an item, 2 a set
    std::array<uint8_t, PropertyValueSize> value {};
};

struct BinderyObject {
    uint16_t type = 0;
    uint32_t id = 0;
    std::string name; // upper case
    std::vector<BinderyProperty> properties;
};

struct ShellDescription {
    uint8_t connection = 0; // 0: the workstation is not attached
    std::string login; // the user object logged in on the connection; empty: nobody
    std::map<std::string, std::string> volumes; // upper-case volume name -> host directory ending in '/'
    std::vector<BinderyObject> objects;
    std::map<uint8_t, uint8_t> failures; // subfunction -> completion code it always answers
    std::vector<std::string> errors; // "line N: ..." for every line that was not taken
};

// Relative volume directories are taken relative to `baseDirectory`.
ShellDescription parseShellDescription(std::string_view text, std::string_view baseDirectory);

// The object of that type and name, compared without regard to case; null
// when there is none.
const BinderyObject* findObject(const ShellDescription& shell, uint16_t type, std::string_view name);
