#pragma once
// The exchange a news session has once it is logged in: it asks for the
// server's capabilities to learn whether it compresses. A transcript of a
// server that does not puts this after MODE READER (and after AUTHINFO).
#include <string>

inline const std::string CapabilitiesWithoutCompress
    = "C: CAPABILITIES\nS: 101 Capability list:\nS: VERSION 2\nS: READER\nS: .\n";
