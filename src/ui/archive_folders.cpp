/*
 * Backs the archive with a MailStore of its own, which open points at a directory and loads.
 */
#include "ui/archive_folders.h"

#include "mail/mail_store.h"

StoreArchiveFolders::StoreArchiveFolders()
    : m_store(std::make_unique<MailStore>())
{
}

StoreArchiveFolders::~StoreArchiveFolders() = default;

void StoreArchiveFolders::open(const std::string& mailDirectory)
{
    m_store->init(mailDirectory);
    m_store->loadFolders();
}
