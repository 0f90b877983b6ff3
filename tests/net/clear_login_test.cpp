// The rule for a password over a connection that is not encrypted.
#include <gtest/gtest.h>

#include <string>

#include "net/clear_login.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"

namespace {

TEST(ClearLogin, OnlyTheLoopbackNetworkIsThisMachine)
{
    struct Row {
        const char* address;
        bool loopback;
    };
    const Row rows[] = {
        { "127.0.0.1", true },
        { "127.255.255.254", true },
        { "127.1.2.3", true },
        { "126.255.255.255", false },
        { "128.0.0.1", false },
        { "10.0.0.127", false },
        { "1.0.0.127", false }, // the first byte on the wire decides, not the last
        { "192.168.1.10", false },
        { "0.0.0.0", false },
        { "255.255.255.255", false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(isLoopbackAddress(parseAddress(row.address)), row.loopback) << row.address;
}

} // namespace
