// Secrets trial: a session with the trace on logs in to news, sends a mail
// and fetches mail, then saves the settings. Afterwards no file of the mail
// directory, the trace file or anything the program showed holds a password,
// neither as typed nor in its scrambled form; NEWS.PRM holds only the
// scrambled forms. Failures name the password, never its text.
#include "kill_trial.h"

#include "settings/settings_file.h"
#include "support/stack.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

struct Secret {
    std::string label; // what a failure names instead of the text
    std::string text;
};

struct SessionForm {
    const char* name;
    bool smtpLogin;
};

void PrintTo(const SessionForm& form, std::ostream* out)
{
    *out << form.name;
}

// Every regular file under `dir` (without a trailing '/'), with its path.
void collectFiles(const std::string& dir, std::vector<std::string>& paths)
{
    for (const std::string& name : directoryNames(dir)) {
        const std::string path = dir + "/" + name;
        struct stat info { };
        if (::stat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            collectFiles(path, paths);
        else if (S_ISREG(info.st_mode))
            paths.push_back(path);
    }
}

class SecretsTrial : public ::testing::TestWithParam<SessionForm> {
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        if (stackValue("CORVANE_NNTP_AUTH_HOST").empty() || stackValue("CORVANE_NNTP_PASS").empty())
            GTEST_SKIP() << "the stack has no news server with AUTHINFO (CORVANE_NNTP_AUTH_HOST)";
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        setenv("trial_nntp_host", stackValue("CORVANE_NNTP_AUTH_HOST").c_str(), 1);
        setenv("trial_nntp_user", stackValue("CORVANE_NNTP_USER").c_str(), 1);
        setenv("trial_nntp_pass", stackValue("CORVANE_NNTP_PASS").c_str(), 1);
        setenv("trial_pop_host", stackValue("CORVANE_POP_HOST").c_str(), 1);
        setenv("trial_pop_user", stackValue("CORVANE_POP_USER").c_str(), 1);
        setenv("trial_pop_pass", stackValue("CORVANE_POP_PASS").c_str(), 1);
        setenv("trial_mail_to", (stackValue("CORVANE_POP_USER") + "@" + stackValue("CORVANE_MAIL_DOMAIN")).c_str(), 1);
        secrets = {
            { "the news password", stackValue("CORVANE_NNTP_PASS") },
            { "the POP3 password", stackValue("CORVANE_POP_PASS") },
        };
        ::mkdir(dir.file("mail").c_str(), 0700);
        dir.write("mail/MAIL0001.MFL", "/title Incoming Mail\r\n");
    }

    void TearDown() override
    {
        for (const char* name : { "trial_nntp_pass", "trial_pop_pass", "trial_smtp_pass", "trial_smtp_user",
                 "trial_smtp_tls", "trial_tls_ca_file" })
            unsetenv(name);
    }

    // Where `bytes` (called `where`) holds a secret it must not.
    void expectNoSecretIn(const std::string& where, const std::string& bytes, bool scrambledAllowed)
    {
        for (const Secret& secret : secrets) {
            EXPECT_EQ(bytes.find(secret.text), std::string::npos) << where << " holds " << secret.label << " in clear";
            if (!scrambledAllowed) {
                EXPECT_EQ(bytes.find(scramblePassword(secret.text)), std::string::npos)
                    << where << " holds " << secret.label << " scrambled";
            }
        }
    }

    TempDir dir;
    std::vector<Secret> secrets;
};

TEST_P(SecretsTrial, NoPasswordOutsideTheSettingsFile)
{
    const SessionForm& form = GetParam();
    if (form.smtpLogin) {
        if (stackValue("CORVANE_SUBMISSION_PORT").empty() || stackValue("CORVANE_SMTP_PASS").empty())
            GTEST_SKIP() << "the running stack offers no SMTP login port (CORVANE_SUBMISSION_PORT, CORVANE_SMTP_USER)";
        setenv("trial_smtp_host", ("mail.test.lan:" + stackValue("CORVANE_SUBMISSION_PORT")).c_str(), 1);
        setenv("trial_smtp_tls", "starttls", 1);
        setenv("trial_tls_ca_file", stackValue("CORVANE_TLS_CA_FILE").c_str(), 1);
        setenv("trial_smtp_user", stackValue("CORVANE_SMTP_USER").c_str(), 1);
        setenv("trial_smtp_pass", stackValue("CORVANE_SMTP_PASS").c_str(), 1);
        secrets.push_back({ "the SMTP password", stackValue("CORVANE_SMTP_PASS") });
    } else {
        // Port 25 takes mail without a login; the password is only stored.
        setenv("trial_smtp_host", stackValue("CORVANE_SMTP_HOST").c_str(), 1);
        setenv("trial_smtp_pass", "smtp \"kept\" ~secret", 1);
        secrets.push_back({ "the stored SMTP password", "smtp \"kept\" ~secret" });
    }

    const DriverRun run = runDriver({ "session", dir.path() });
    // Which steps failed is in the exit status (1 news, 2 send, 4 fetch, 8
    // save); the output may hold a leak, so it is not shown.
    ASSERT_EQ(run.exitStatus, 0) << "the session did not complete";
    EXPECT_NE(run.output.find("fetch: "), std::string::npos);

    const std::string trace = readWholeFile(dir.file("trace.log"));
    EXPECT_NE(trace.find("C: AUTHINFO PASS"), std::string::npos) << "the trace shows no news login";
    EXPECT_NE(trace.find("C: PASS"), std::string::npos) << "the trace shows no POP3 login";
    if (form.smtpLogin) {
        EXPECT_NE(trace.find("C: AUTH "), std::string::npos) << "the trace shows no SMTP login";
    }
    expectNoSecretIn("the trace file", trace, false);
    expectNoSecretIn("the program's output", run.output, false);

    std::vector<std::string> files;
    collectFiles(dir.path() + "mail", files);
    EXPECT_FALSE(files.empty());
    for (const std::string& path : files)
        expectNoSecretIn(path, readWholeFile(path), false);

    const std::string prm = readWholeFile(dir.file("NEWS.PRM"));
    expectNoSecretIn("NEWS.PRM", prm, true);
    for (const Secret& secret : secrets)
        EXPECT_NE(prm.find(scramblePassword(secret.text)), std::string::npos)
            << "NEWS.PRM lacks " << secret.label << " scrambled";
}

const SessionForm sessionForms[] = {
    { "SmtpWithoutLogin", false },
    { "SmtpLogin", true },
};

INSTANTIATE_TEST_SUITE_P(Stack, SecretsTrial, ::testing::ValuesIn(sessionForms),
    [](const ::testing::TestParamInfo<SessionForm>& info) { return std::string(info.param.name); });

} // namespace
