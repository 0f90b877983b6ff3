/*
 * Reads the server's EHLO lines into flags, then logs in by what those flags allow. The caller
 * parses first and hands the result to smtpLogin, which sends the credentials in base64 and takes
 * reply 235 as success. No state is kept here, so a second EHLO has to be parsed again.
 */
#include "mail/smtp_login.h"

#include <openssl/evp.h>

#include "net/command_exchange.h"
#include "net/connection.h"
#include "text/textutil.h"

namespace {

void addMechanisms(SmtpExtensions& offered, std::string list)
{
    while (!list.empty()) {
        std::string mechanism;
        splitFirstWord(mechanism, list);
        if (mechanism == "PLAIN")
            offered.authPlain = true;
        else if (mechanism == "LOGIN")
            offered.authLogin = true;
    }
}

} // namespace

SmtpExtensions parseEhloReply(const std::vector<std::string>& lines)
{
    SmtpExtensions offered;
    for (const std::string& line : lines) {
        // The size check keeps substr(4) in range; a bare "250" is skipped.
        if (line.size() < 4 || line.compare(0, 3, "250") != 0)
            continue;
        std::string rest = upperCase(line.substr(4));
        std::string keyword;
        splitFirstWord(keyword, rest);
        if (keyword == "STARTTLS")
            offered.startTls = true;
        else if (keyword == "AUTH")
            addMechanisms(offered, rest);
        else if (keyword.rfind("AUTH=", 0) == 0)
            addMechanisms(offered, keyword.substr(5) + " " + rest);
    }
    return offered;
}

std::string base64Text(std::string_view bytes)
{
    // Four characters per three bytes begun, plus the NUL that EVP_EncodeBlock writes: 5 bytes
    // need 8 + 1, and the resize drops the NUL.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

SmtpLogin smtpLogin(
    Connection& conn, const SmtpExtensions& offered, const std::string& user, const std::string& password, Reply& reply)
{
    reply = Reply();
    if (offered.authPlain) {
        std::string credentials;
        credentials += '\0';
        credentials += user;
        credentials += '\0';
        credentials += password;
        reply = sendCommand(conn, "AUTH PLAIN " + base64Text(credentials));
    } else if (offered.authLogin) {
        reply = sendCommand(conn, "AUTH LOGIN");
        if (replyIs(reply, 334))
            reply = sendSecret(conn, base64Text(user));
        // If the user name was refused, reply is no longer 334, so the password stays unsent and
        // that refusal is returned.
        if (replyIs(reply, 334))
            reply = sendSecret(conn, base64Text(password));
    } else {
        return SmtpLogin::NoMechanism;
    }
    return replyIs(reply, 235) ? SmtpLogin::LoggedIn : SmtpLogin::Refused;
}
