#pragma once
// A password the user typed at a prompt, kept in memory for the rest of the
// run so that it is asked once, never written to a file, and cleared before
// its memory is given back. It belongs to the account it was typed for: a
// changed user name or host asks again.
#include <string>

class TypedPassword {
public:
    TypedPassword() = default;
    ~TypedPassword() { forget(); }
    TypedPassword(const TypedPassword&) = delete;
    TypedPassword& operator=(const TypedPassword&) = delete;

    // The password typed for `account`; null when none is kept for it.
    const std::string* forAccount(const std::string& account) const;
    void keep(const std::string& account, std::string password);
    // Clears the kept password (a refused login, the end of the run).
    void forget();

private:
    std::string m_account;
    std::string m_password;
};

// Clears a password held in plain text before its memory is given back.
void wipeSecret(std::string& secret);
