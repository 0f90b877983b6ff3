// Arbitrary bytes as a folder file: scan it, load every listed message, and
// delete and compress once. Every listed offset must point at a separator of
// the file; after the compress a new scan lists one message fewer, and every
// other message loads as it did before; nothing may crash.
#include "mail/mail_store.h"
#include "net/user_feedback.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& workDirectory()
{
    static std::string path = [] {
        char pattern[] = "/tmp/fuzz_mail_folder.XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        setErrorHook([](const std::string&) {});
        return std::string(made) + "/";
    }();
    return path;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
}

// The loaded message as one text, line by line.
std::string messageText(MailStore& store)
{
    std::string text;
    for (int i = 0; i < store.text().count(); ++i)
        text += store.text().line(i) + "\n";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& dir = workDirectory();
    const std::string path = dir + "MAIL0001.MFL";
    writeFile(path, data, size);
    const std::string contents(reinterpret_cast<const char*>(data), size);

    MailStore store;
    store.init(dir);
    store.loadFolders();
    store.selectFolder(store.findFolder(store.folders().count() ? store.folders().at(0)->title : ""));
    if (!store.currentFolder())
        std::abort();
    if (store.scanFolder()) {
        std::vector<std::string> messages;
        bool whole = true;
        for (int i = 0; i < store.items().count(); ++i) {
            int32_t offset = store.items().at(i)->offset;
            if (offset < 0 || size_t(offset) + 5 > size || contents.compare(size_t(offset), 5, "From ") != 0)
                std::abort();
            store.selectItem(i);
            whole = store.loadItem(false) && whole;
            messages.push_back(messageText(store));
            (void)store.itemLine(i, 80);
        }
        const bool deleted = !messages.empty() && store.deleteItem(0);
        // A folder listed only in part (too many messages) is not compressed.
        if (store.compressFolder() && whole) {
            if (!store.scanFolder())
                std::abort();
            if (deleted)
                messages.erase(messages.begin());
            // A separator that ends the file starts no message: a message of
            // nothing but its separator is no longer listed once it is last.
            std::sort(messages.begin(), messages.end());
            if (!messages.empty() && messages.front().empty() && size_t(store.items().count()) + 1 == messages.size())
                messages.erase(messages.begin());
            if (size_t(store.items().count()) != messages.size())
                std::abort();
            // Items of equal dates may change places, so the texts are
            // compared as sorted lists.
            std::vector<std::string> after;
            for (int i = 0; i < store.items().count(); ++i) {
                store.selectItem(i);
                if (!store.loadItem(false))
                    std::abort();
                after.push_back(messageText(store));
            }
            std::sort(after.begin(), after.end());
            if (after != messages)
                std::abort();
        }
    }
    unlink((dir + "MAIL0001.MFB").c_str());
    unlink((dir + "MAIL0001.$$$").c_str());
    return 0;
}
