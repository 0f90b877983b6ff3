// One storing operation of the core, run in a process of its own so that a
// trial can kill it with SIGKILL at any moment and then look at what is left
// on disk. No Qt, no windows: the same library code the program runs.
//
//   corvane_trial_driver KIND DIR [ARGS]
//
// Every kind first prepares what it needs, then prints "ready" on stdout and
// only after that touches the files under trial; the parent times its kill
// from that line. Exit status 0 when the operation completed and reported
// success.
//
//   settings DIR A B N    loads NEWS.PRM text A or B (alternately, N times) and
//                         saves it to DIR/NEWS.PRM
//   readstate DIR A B N   the same for NEWS.INI through the news session
//   knowngroups DIR A B N the same for NEWS.GRP
//   compress DIR TITLE    compresses the folder TITLE
//   append DIR TITLE SRC N appends the message files SRC/0 .. SRC/N-1
//   delete DIR TITLE N    deletes the first N messages of the folder
//   move DIR FROM TO N    moves the first N messages of FROM to TO
//   copy DIR FROM TO N    copies the first N messages of FROM to TO
//   fetch DIR             POP3 fetch from trial_pop_host / _user / _pass
#include "mail/fetch_mail.h"
#include "mail/mail_store.h"
#include "net/connection.h"
#include "net/resolver.h"
#include "net/socket_endpoint.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "platform/files/host_path.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool errorsSeen = false;

void ready()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

int usage()
{
    std::fputs("usage: corvane_trial_driver KIND DIR [ARGS]\n", stderr);
    return 2;
}

int alternateSettings(const std::string& dir, const std::string& a, const std::string& b, int count)
{
    ready();
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        Settings& s = settings();
        resetSettings(s);
        ok = loadSettingsFile(s, i % 2 == 0 ? b : a, false) && ok;
        ok = bool(saveSettings(s, dir + "NEWS.PRM")) && ok;
    }
    return ok ? 0 : 1;
}

int alternateNewsFile(const std::string& dir, const std::string& a, const std::string& b, int count, bool knownGroups)
{
    ready();
    for (int i = 0; i < count; ++i) {
        Connection connection;
        NewsSession session(connection);
        const std::string& source = i % 2 == 0 ? b : a;
        if (knownGroups) {
            session.loadKnownGroups(source);
            session.saveKnownGroups(dir + "NEWS.GRP");
        } else {
            session.loadReadState(source);
            session.saveReadState(dir + "NEWS.INI");
        }
    }
    return errorsSeen ? 1 : 0;
}

// Selects the folder titled `title`; false when there is none.
bool openFolder(MailStore& store, const std::string& dir, const std::string& title)
{
    store.init(dir);
    store.loadFolders();
    int index = store.findFolder(title);
    if (index < 0)
        return false;
    store.selectFolder(index);
    return store.scanFolder();
}

int compress(const std::string& dir, const std::string& title)
{
    MailStore store;
    if (!openFolder(store, dir, title))
        return 3;
    ready();
    return store.compressFolder() ? 0 : 1;
}

int append(const std::string& dir, const std::string& title, const std::string& sources, int count)
{
    MailStore store;
    if (!openFolder(store, dir, title))
        return 3;
    ready();
    for (int i = 0; i < count; ++i) {
        FILE* source = openFile(sources + std::to_string(i), "rb");
        if (!source)
            return 3;
        bool ok = store.appendFile(source, "trial@test.lan", "Mon, 1 Jan 1996 10:00:00 GMT");
        std::fclose(source);
        if (!ok)
            return 1;
    }
    return 0;
}

int deleteFirst(const std::string& dir, const std::string& title, int count)
{
    MailStore store;
    if (!openFolder(store, dir, title))
        return 3;
    ready();
    for (int i = 0; i < count; ++i)
        if (!store.deleteItem(0))
            return 1;
    return 0;
}

int copyFirst(const std::string& dir, const std::string& from, const std::string& to, int count, bool move)
{
    MailStore store;
    if (!openFolder(store, dir, from))
        return 3;
    int target = store.findFolder(to);
    if (target < 0)
        return 3;
    const MailFolder& destination = *store.folders().at(target);
    ready();
    for (int i = 0; i < count; ++i) {
        // A move deletes the source message only once its copy is safe; the
        // remaining messages shift down to index 0.
        int index = move ? 0 : i;
        if (!store.copyItemTo(index, destination))
            return 1;
        if (move && !store.deleteItem(index))
            return 1;
    }
    return 0;
}

int fetch(const std::string& dir)
{
    const char* host = std::getenv("trial_pop_host");
    const char* user = std::getenv("trial_pop_user");
    const char* pass = std::getenv("trial_pop_pass");
    if (!host || !user || !pass)
        return 3;
    Settings& s = settings();
    resetSettings(s);
    s.popHost = host;
    s.popUsername = user;
    s.popPassword = pass;
    s.maildir = dir;
    s.timeout = 30;
    setSocketLayerReady(true);
    startNetwork();
    MailStore store;
    store.init(dir);
    store.loadFolders();
    ready();
    std::string result;
    FetchMail(result, false, store);
    std::printf("%s\n", result.c_str());
    return result.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return usage();
    setErrorHook([](const std::string& text) {
        errorsSeen = true;
        std::fprintf(stderr, "error: %s\n", text.c_str());
    });
    const std::string& kind = args[0];
    const std::string& dir = args[1];
    auto number = [&](size_t i) { return i < args.size() ? std::atoi(args[i].c_str()) : 0; };
    if (kind == "settings" && args.size() == 5)
        return alternateSettings(dir, args[2], args[3], number(4));
    if ((kind == "readstate" || kind == "knowngroups") && args.size() == 5)
        return alternateNewsFile(dir, args[2], args[3], number(4), kind == "knowngroups");
    if (kind == "compress" && args.size() == 3)
        return compress(dir, args[2]);
    if (kind == "append" && args.size() == 5)
        return append(dir, args[2], args[3], number(4));
    if (kind == "delete" && args.size() == 4)
        return deleteFirst(dir, args[2], number(3));
    if ((kind == "move" || kind == "copy") && args.size() == 5)
        return copyFirst(dir, args[2], args[3], number(4), kind == "move");
    if (kind == "fetch")
        return fetch(dir);
    return usage();
}
