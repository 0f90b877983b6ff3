#include "ui/typed_password.h"

#include <algorithm>

void wipeSecret(std::string& secret)
{
    // Through a volatile pointer, so the stores are not left out as dead.
    volatile char* bytes = secret.data();
    for (size_t i = 0; i < secret.size(); ++i)
        bytes[i] = '\0';
    secret.clear();
}

const std::string* TypedPassword::forAccount(const std::string& account) const
{
    return !m_password.empty() && m_account == account ? &m_password : nullptr;
}

void TypedPassword::keep(const std::string& account, std::string password)
{
    forget();
    m_account = account;
    m_password = std::move(password);
    wipeSecret(password);
}

void TypedPassword::forget()
{
    wipeSecret(m_password);
    m_account.clear();
}
