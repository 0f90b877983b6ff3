#pragma once
// What an SMTP server's EHLO reply offers, and the login with it: AUTH PLAIN
// where offered, else AUTH LOGIN. Neither user name nor password reaches the
// trace or the status line.
#include <string>
#include <string_view>
#include <vector>

#include "net/reply.h"

class Connection;

struct SmtpExtensions {
    bool startTls = false;
    bool authPlain = false;
    bool authLogin = false;
};

// The lines of an EHLO reply, first to last ("250-name", "250-AUTH PLAIN
// LOGIN", "250 STARTTLS"); the old "AUTH=" form counts too. Case is ignored.
SmtpExtensions parseEhloReply(const std::vector<std::string>& lines);

// Base64 of bytes, without line breaks.
std::string base64Text(std::string_view bytes);

enum class SmtpLogin { LoggedIn, Refused, NoMechanism };

// Logs in with the first mechanism offered of PLAIN and LOGIN; reply is the
// server's last reply (empty for NoMechanism).
SmtpLogin smtpLogin(Connection& conn, const SmtpExtensions& offered, const std::string& user,
    const std::string& password, Reply& reply);
