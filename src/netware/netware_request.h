#pragma once
// The two NetWare shell calls, made as simulated real-mode INT 21h through the
// DPMI host with a 50-byte register structure.
#include <cstdint>

#include "netware/reply_reader.h"
#include "netware/request_packet.h"

// INT 21h AH = DCh: the workstation's connection number; 0 without a NetWare
// shell or when not attached.
int getConnectionNumber();

// INT 21h AH = E3h with the request and the reply buffer in conventional
// memory. Returns the completion code (0 success) and fills `reply`; a
// non-zero code when no conventional memory is free or the host refuses.
uint8_t netwareRequest(const RequestPacket& request, ReplyBuffer& reply);
