#pragma once
// When a password may go over a connection that is not encrypted, the same
// rule for NNTP, POP3 and SMTP: always over TLS and to a loopback address;
// to any other host only after the user said yes for that host, an answer
// kept in the clear-login-hosts setting. The question goes through the
// clear-login hook (net/user_feedback.h), whose default answer is no.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class Connection;

// 127.0.0.0/8, the address in network byte order.
bool isLoopbackAddress(uint32_t address);

// Which addresses count as this machine: isLoopbackAddress, unless a test
// stands a scripted peer on 127.0.0.1 for a host elsewhere. An empty
// function restores the rule.
void setLocalAddressRule(std::function<bool(uint32_t address)> rule);

// True when the password may go on conn without asking: the connection is
// encrypted, address (where conn leads) is local, or the user allowed the
// host of hostText ("name" or "name:port") before.
bool clearLoginAllowed(Connection& conn, uint32_t address, const std::string& hostText);

enum class ClearLogin { Send, StartTls, Refuse };

// Asks the user (see askClearLogin) whether the service's password may go to
// the host of hostText in clear, offering STARTTLS when the server offers it.
// Send: the user said yes, and the host is now in clearLoginHosts. StartTls:
// the caller encrypts the connection before the login. Refuse: reported as
// "The <service> password is not sent to <host> without TLS"; nothing of the
// login may be sent.
ClearLogin decideClearLogin(const std::string& service, const std::string& hostText, bool startTlsOffered);

// Sends a capability request (NNTP "CAPABILITIES", POP3 "CAPA") and reads the
// list that follows a reply beginning with `listFollows` ("101", "+OK"):
// true when a line of it is `keyword` ("STARTTLS", "STLS"), in any case.
bool capabilityOffered(
    Connection& conn, const std::string& command, std::string_view listFollows, std::string_view keyword);
