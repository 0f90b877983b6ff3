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
//   keyring-settings DIR A B N  the same with the desktop's keyring: each load
//                         reads the passwords it marks, each save stores them
//   readstate DIR A B N   the same for NEWS.INI through the news session
//   knowngroups DIR A B N the same for NEWS.GRP
//   compress DIR TITLE    compresses the folder TITLE
//   append DIR TITLE SRC N appends the message files SRC/0 .. SRC/N-1
//   delete DIR TITLE N    deletes the first N messages of the folder
//   move DIR FROM TO N    moves the first N messages of FROM to TO
//   copy DIR FROM TO N    copies the first N messages of FROM to TO
//   fetch DIR             POP3 fetch from trial_pop_host / _user / _pass
//   session DIR           a session with the trace on (DIR/trace.log): news
//                         login (trial_nntp_*), a mail sent (trial_smtp_*, to
//                         trial_mail_to), a read-only fetch (trial_pop_*) into
//                         DIR/mail/, then the settings saved to DIR/NEWS.PRM
//
// With trial_fsize_limit set, the operation runs under RLIMIT_FSIZE of that
// many bytes with SIGXFSZ ignored: every write past it fails as on a full
// disk.
#include "keyring/secret_service_store.h"
#include "mail/fetch_mail.h"
#include "mail/mail_store.h"
#include "mail/send_mail.h"
#include "net/connection.h"
#include "net/protocol_trace.h"
#include "net/resolver.h"
#include "net/socket_endpoint.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "platform/files/host_path.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

bool errorsSeen = false;

void ready()
{
    if (const char* limit = std::getenv("trial_fsize_limit")) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t bytes = rlim_t(std::strtoull(limit, nullptr, 10));
        const rlimit cap { bytes, bytes };
        if (setrlimit(RLIMIT_FSIZE, &cap) != 0)
            std::exit(4);
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

int usage()
{
    std::fputs("usage: corvane_trial_driver KIND DIR [ARGS]\n", stderr);
    return 2;
}

int alternateSettings(const std::string& dir, const std::string& a, const std::string& b, int count, bool keyring)
{
    SecretServiceStore store;
    if (keyring)
        setPasswordStore(&store);
    ready();
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        Settings& s = settings();
        resetSettings(s);
        ok = loadSettingsFile(s, i % 2 == 0 ? b : a, false) && ok;
        fetchKeptPasswords(s);
        ok = bool(saveSettings(s, dir + "NEWS.PRM")) && ok;
    }
    setPasswordStore(nullptr);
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

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// What a user's session does with passwords: logs in to news, sends a mail
// (with the SMTP login when a user name is given), fetches mail and saves the
// settings as Exit does. Every line the program shows goes to stdout, where
// the trial looks for passwords.
int session(const std::string& dir)
{
    Settings& s = settings();
    resetSettings(s);
    s.nntpHost = environment("trial_nntp_host");
    s.nntpUsername = environment("trial_nntp_user");
    s.nntpPassword = environment("trial_nntp_pass");
    s.popHost = environment("trial_pop_host");
    s.popUsername = environment("trial_pop_user");
    s.popPassword = environment("trial_pop_pass");
    s.smtpHost = environment("trial_smtp_host");
    s.smtpUsername = environment("trial_smtp_user");
    s.smtpPassword = environment("trial_smtp_pass");
    if (environment("trial_smtp_tls") == "starttls")
        s.smtpTls = TlsMode::StartTls;
    s.tlsCaFile = environment("trial_tls_ca_file");
    s.user = "trial";
    s.site = "test.lan";
    s.fullname = "Secrets Trial";
    s.maildir = dir + "mail/";
    s.dbfile = dir + "trace.log";
    s.trace = true;
    s.timeout = 30;
    setStatusHook([](const std::string& text) { std::printf("status: %s\n", text.c_str()); });
    setErrorHook([](const std::string& text) { std::printf("error: %s\n", text.c_str()); });
    if (!setTraceFile(s.dbfile))
        return 3;
    setSocketLayerReady(true);
    startNetwork();
    ready();
    int failed = 0;
    {
        Connection connection;
        NewsSession news(connection);
        const NewsSession::OpenResult opened = news.open();
        std::printf("news: %s\n", opened.text.c_str());
        failed |= opened.ok ? 0 : 1;
        news.close();
    }
    FILE* body = openFile(dir + "body.txt", "wb");
    if (!body)
        return 3;
    std::fputs("A mail of the secrets trial.\r\n", body);
    std::fclose(body);
    failed |= SendMail(environment("trial_mail_to"), "Secrets trial", "", dir + "body.txt", false) ? 0 : 2;
    MailStore store;
    store.init(s.maildir);
    store.loadFolders();
    std::string result;
    FetchMail(result, true, store);
    std::printf("fetch: %s\n", result.c_str());
    failed |= result.empty() ? 4 : 0;
    failed |= saveSettings(s, dir + "NEWS.PRM") ? 0 : 8;
    closeTraceFile();
    std::fflush(stdout);
    return failed;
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
    if ((kind == "settings" || kind == "keyring-settings") && args.size() == 5)
        return alternateSettings(dir, args[2], args[3], number(4), kind == "keyring-settings");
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
    if (kind == "session")
        return session(dir);
    return usage();
}
