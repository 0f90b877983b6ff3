#pragma once
// POP3 retrieval: one complete conversation per call, on a connection of its
// own. Each message is received into mailDir + "pop.tmp" and stored in the
// folder titled "Incoming Mail"; it is deleted on the server only after it was
// stored, and never in read-only mode.
#include <string>

class MailStore;

inline constexpr const char* IncomingMailTitle = "Incoming Mail";
inline constexpr const char* PopTemporaryName = "pop.tmp";

// Why a fetch failed, in words for the user.
struct FetchFailure {
    // What the server refused or did not answer, with its reply ("The mail
    // server refused the login: -ERR ..."); empty when no command failed
    // (nowhere to connect, a file that could not be written: reported as it
    // happened).
    std::string text;
    // The server refused USER or PASS: the name or password is wrong.
    bool loginRefused = false;
};

// Reads pop-host, pop-username, pop-password and the store's mail directory.
// `result` is the text for the user ("2 of 3 messages retrieved.", "You have
// no mail.") or empty when the fetch failed, and then `failure`, when given,
// says why. The store's current folder is "Incoming Mail" afterwards when a
// message was stored.
void FetchMail(std::string& result, bool readOnly, MailStore& store, FetchFailure* failure = nullptr);

// The resolved POP host persists between calls; tests start afresh.
void resetFetchMailState();
