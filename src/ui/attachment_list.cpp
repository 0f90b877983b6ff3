/*
 * Keeps the paths of attached files and the rows of a list box in step, so that one index serves
 * both. A file is added only after it has passed the checks in add, and a failed check leaves both
 * unchanged. Without a list box the paths are still kept.
 */
#include "ui/attachment_list.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "framework/list_box.h"

namespace {

constexpr uintmax_t KiloByte = 1024;
constexpr uintmax_t MegaByte = KiloByte * KiloByte;
// Where the size column starts, in dialog units.
constexpr int SizeColumn = 170;

} // namespace

std::string attachmentSizeText(uintmax_t bytes)
{
    char text[32];
    // 12800 bytes are 12800 / 1024 = 12.5, shown as "12.5 KB"; exactly 1024 bytes already show as
    // "1.0 KB".
    if (bytes < KiloByte)
        std::snprintf(text, sizeof text, "%ju bytes", bytes);
    else if (bytes < MegaByte)
        std::snprintf(text, sizeof text, "%.1f KB", double(bytes) / double(KiloByte));
    else
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / double(MegaByte));
    return text;
}

AttachmentList::AttachmentList(ListBox* box)
    : m_box(box)
{
    if (m_box)
        m_box->setTabStops({ SizeColumn });
}

bool AttachmentList::add(const std::string& path, std::string& reason)
{
    std::error_code error;
    const std::filesystem::path file(path);
    if (!std::filesystem::is_regular_file(file, error)) {
        reason = error ? error.message() : "not a file";
        return false;
    }
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        reason = error.message();
        return false;
    }
    // Opening the file is the test that it can be read; the handle is closed at once and only the
    // path is kept.
    std::FILE* readable = std::fopen(path.c_str(), "rb");
    if (!readable) {
        reason = std::error_code(errno, std::generic_category()).message();
        return false;
    }
    std::fclose(readable);
    m_paths.push_back(path);
    // The tab moves the size to the column set in the constructor.
    if (m_box)
        m_box->addString(file.filename().string() + "\t" + attachmentSizeText(size));
    return true;
}

void AttachmentList::remove(int index)
{
    if (index < 0 || size_t(index) >= m_paths.size())
        return;
    m_paths.erase(m_paths.begin() + index);
    if (m_box)
        m_box->deleteString(index);
}

int AttachmentList::selected() const
{
    return m_box ? m_box->selIndex() : -1;
}
