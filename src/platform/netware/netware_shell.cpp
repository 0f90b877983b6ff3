/*
 * Plays the NetWare shell behind INT 21h. loadNetWareShell parses the description file into one
 * static ShellState and installs its volume map for the file layer. shellInterrupt21 loads on
 * first use and sends AH = E3h to shellRequest, which checks both buffers, lets answerRequest
 * build the reply in a vector and copies it out on success. Fields inside requests and replies
 * hold the high byte first, but the two buffer length words hold the low byte first.
 */
#include "platform/netware/netware_shell.h"

#include "platform/files/environment.h"
#include "platform/files/host_path.h"
#include "platform/netware/conventional_memory.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Completion codes.
constexpr uint8_t Success = 0x00;
constexpr uint8_t NoSuchSegment = 0xEC;
constexpr uint8_t NoSuchProperty = 0xFB;
constexpr uint8_t NoSuchObject = 0xFC;
constexpr uint8_t BadConnectionNumber = 0xFD;
constexpr uint8_t Failure = 0xFF;

struct ShellState {
    // Kept apart from the null test on shell: a load that ends without a shell is a valid result
    // and must not be repeated at each interrupt.
    bool loadedOnce = false;
    std::unique_ptr<ShellDescription> shell; // null: no shell
    std::vector<std::string> errors;
};

ShellState& state()
{
    static ShellState instance;
    return instance;
}

// Reads the request fields after the subfunction byte; running past the end
// marks the request malformed.
class RequestFields {
public:
    RequestFields(const uint8_t* bytes, size_t size)
        : m_bytes(bytes)
        , m_size(size)
    {
    }

    // Past the end this returns 0 and sets a flag that stays set, so callers can read all their
    // fields and test malformed() once.
    uint8_t byte()
    {
        if (m_position >= m_size) {
            m_malformed = true;
            return 0;
        }
        return m_bytes[m_position++];
    }
    uint16_t word()
    {
        // The high byte is read in its own statement because the operands of | have no fixed order
        // of evaluation.
        uint16_t high = byte();
        return uint16_t((high << 8) | byte());
    }
    // Reads a length byte and that many characters: 03 41 42 43 gives "ABC". The loop stops once a
    // character is missing, and callers discard the partial name.
    std::string name()
    {
        uint8_t length = byte();
        std::string text;
        for (uint8_t i = 0; i < length && !m_malformed; ++i)
            text += char(byte());
        return text;
    }
    bool malformed() const { return m_malformed; }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_position = 0;
    bool m_malformed = false;
};

void putId(std::vector<uint8_t>& reply, uint32_t id)
{
    // High byte first: 0x0001A2F3 is appended as 00 01 A2 F3.
    for (int shift = 24; shift >= 0; shift -= 8)
        reply.push_back(uint8_t(id >> shift));
}

void putWord(std::vector<uint8_t>& reply, uint16_t word)
{
    reply.push_back(uint8_t(word >> 8));
    reply.push_back(uint8_t(word));
}

void putName48(std::vector<uint8_t>& reply, const std::string& name)
{
    // Pads with zeros to a fixed 48 bytes, so the fields behind the name keep their offsets. The
    // parser accepts object names of at most 47 characters, which leaves at least one zero.
    for (size_t i = 0; i < 48; ++i)
        reply.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}

uint8_t connectionInformation(const ShellDescription& shell, RequestFields& fields, std::vector<uint8_t>& reply)
{
    uint8_t connection = fields.byte();
    if (fields.malformed())
        return Failure;
    // The shell knows just its own connection. Number 0 stands for no connection and is refused
    // even if the description sets 0.
    if (connection == 0 || connection != shell.connection)
        return BadConnectionNumber;
    // A connection that is attached but not logged in belongs to no object.
    const BinderyObject* user = shell.login.empty() ? nullptr : findObject(shell, 1, shell.login);
    putId(reply, user ? user->id : 0);
    putWord(reply, user ? user->type : 0);
    putName48(reply, user ? user->name : std::string());
    reply.insert(reply.end(), 7, 0); // login time
    return Success;
}

uint8_t objectId(const ShellDescription& shell, RequestFields& fields, std::vector<uint8_t>& reply)
{
    uint16_t type = fields.word();
    std::string name = fields.name();
    if (fields.malformed())
        return Failure;
    const BinderyObject* object = findObject(shell, type, name);
    if (!object)
        return NoSuchObject;
    putId(reply, object->id);
    putWord(reply, object->type);
    putName48(reply, object->name);
    return Success;
}

uint8_t propertyValue(const ShellDescription& shell, RequestFields& fields, std::vector<uint8_t>& reply)
{
    uint16_t type = fields.word();
    std::string name = fields.name();
    uint8_t segment = fields.byte();
    std::string propertyName = fields.name();
    if (fields.malformed())
        return Failure;
    const BinderyObject* object = findObject(shell, type, name);
    if (!object)
        return NoSuchObject;
    // findObject folds the object name itself, but property names are compared directly below and
    // are stored in upper case.
    for (char& c : propertyName)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    const BinderyProperty* found = nullptr;
    bool anySegment = false, moreSegments = false;
    for (const BinderyProperty& property : object->properties) {
        if (property.name != propertyName)
            continue;
        anySegment = true;
        // With segments 1 and 2 stored, a request for 1 finds it and reports more to come (0xFF),
        // a request for 2 reports 0x00, and a request for 3 ends in NoSuchSegment.
        if (property.segment == segment)
            found = &property;
        else if (property.segment > segment)
            moreSegments = true;
    }
    if (!anySegment)
        return NoSuchProperty;
    if (!found)
        return NoSuchSegment;
    reply.insert(reply.end(), found->value.begin(), found->value.end());
    reply.push_back(moreSegments ? 0xFF : 0x00);
    reply.push_back(found->flags);
    return Success;
}

uint8_t answerRequest(const ShellDescription& shell, const uint8_t* request, size_t length, std::vector<uint8_t>& reply)
{
    // shellRequest has made sure of at least 3 bytes: the length word and this one. Without that,
    // length - 3 below would wrap.
    uint8_t subfunction = request[2];
    // Codes from the description's fail lines win over the normal answer, also for subfunctions
    // that the switch does not handle.
    auto failure = shell.failures.find(subfunction);
    if (failure != shell.failures.end())
        return failure->second;
    RequestFields fields(request + 3, length - 3);
    switch (subfunction) {
    case 0x16:
        return connectionInformation(shell, fields, reply);
    case 0x35:
        return objectId(shell, fields, reply);
    case 0x3D:
        return propertyValue(shell, fields, reply);
    default:
        return Failure;
    }
}

uint8_t shellRequest(const ShellDescription& shell, const RealModeRegisters& registers)
{
    const uint8_t* lengthWord = realModePointer(registers.ds, registers.si(), 2);
    if (!lengthWord)
        return Failure;
    // The bytes 05 00 mean 5: the length word itself, the subfunction and two bytes of fields. A
    // request without fields has length 3, the smallest accepted.
    size_t length = size_t(lengthWord[0]) | (size_t(lengthWord[1]) << 8);
    if (length < 3)
        return Failure;
    const uint8_t* request = realModePointer(registers.ds, registers.si(), length);
    uint8_t* replyWord = realModePointer(registers.es, registers.di(), 2);
    if (!request || !replyWord)
        return Failure;
    size_t room = size_t(replyWord[0]) | (size_t(replyWord[1]) << 8);
    // Unlike the request's length, room leaves out its own word, so the area is 2 + room bytes.
    // All of it must lie in conventional memory before the request is answered.
    uint8_t* replyArea = realModePointer(registers.es, registers.di(), 2 + room);
    if (!replyArea)
        return Failure;

    std::vector<uint8_t> reply;
    uint8_t code = answerRequest(shell, request, length, reply);
    // A reply longer than the room is cut and the code stays Success; with any other code the
    // reply area is left as it was.
    if (code == Success)
        std::copy_n(reply.begin(), std::min(reply.size(), room), replyArea + 2);
    return code;
}

// The description is a file of the machine, not of the program: read it by
// its host path.
std::optional<std::string> readWholeFile(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before fclose.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return text;
}

void installVolumes(const ShellDescription* shell)
{
    if (!shell || shell->volumes.empty()) {
        setVolumeResolver(nullptr);
        return;
    }
    // The lambda holds its own copy of the map, so it does not depend on the ShellDescription,
    // which the next load destroys.
    setVolumeResolver([volumes = shell->volumes](std::string_view volume) -> std::optional<std::string> {
        auto it = volumes.find(std::string(volume));
        if (it == volumes.end())
            return std::nullopt;
        return it->second;
    });
}

} // namespace

bool loadNetWareShell()
{
    ShellState& s = state();
    s.loadedOnce = true;
    s.shell.reset();
    s.errors.clear();
    std::string path = environmentValue("NWSHELL");
    if (!path.empty()) {
        std::optional<std::string> text = readWholeFile(path);
        if (!text) {
            s.errors.push_back("cannot read " + path);
        } else {
            // Relative volume directories are taken from the description file's own directory:
            // "/srv/nw/shell.txt" gives the base "/srv/nw/".
            size_t slash = path.rfind('/');
            std::string base = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
            s.shell = std::make_unique<ShellDescription>(parseShellDescription(*text, base));
            s.errors = s.shell->errors;
        }
        for (const std::string& error : s.errors)
            std::fprintf(stderr, "NWSHELL %s: %s\n", path.c_str(), error.c_str());
    }
    // Also called with null, so that a load without a shell removes the previous shell's map.
    installVolumes(s.shell.get());
    return s.shell != nullptr;
}

bool netwareShellLoaded()
{
    return state().shell != nullptr;
}

const std::vector<std::string>& netwareShellErrors()
{
    return state().errors;
}

void shellInterrupt21(RealModeRegisters& registers)
{
    ShellState& s = state();
    if (!s.loadedOnce)
        loadNetWareShell();
    switch (registers.ah()) {
    case 0xDC:
        registers.setAL(s.shell ? s.shell->connection : 0);
        break;
    case 0xE3:
        registers.setAL(s.shell ? shellRequest(*s.shell, registers) : Failure);
        break;
    default:
        break; // not a shell function
    }
}
