// The name server's answer is outside input: every byte string must be read
// without leaving the buffer, whatever its counts and pointers say.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/dns_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > DnsMessageLimit)
        size = DnsMessageLimit;
    uint32_t address = 0;
    readAddressAnswer(data, size, address);
    std::string name;
    readPointerAnswer(data, size, name);
    for (size_t start = 0; start < size && start < 64; ++start) {
        size_t position = start;
        if (readDnsName(data, size, position, name) && (position > size || name.size() > 255))
            __builtin_trap();
    }
    return 0;
}
