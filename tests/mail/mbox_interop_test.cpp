// An independent reader (Python's mailbox.mbox) must find in a compressed
// folder the messages the store wrote, with their subjects and bodies.
#include "mail/mail_store.h"

#include "mail_test_util.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the collection type that appendLines takes from a plain list of texts.
Collection<std::string> lines(std::initializer_list<std::string> texts)
{
    Collection<std::string> result;
    for (const std::string& text : texts)
        result.add(text);
    return result;
}

// Writes three messages, deletes the middle one and compresses the folder, so the reader must find
// exactly the first and the third.
TEST(MboxInterop, PythonReadsACompressedFolder)
{
    TempDir dir;
    MailStore store;
    store.init(dir.path());
    ASSERT_TRUE(store.createFolder("Archive"));
    store.selectFolder(0);
    ASSERT_TRUE(store.scanFolder());
    MailFolder* folder = store.currentFolder();

    // The body line beginning with "From " would look like a separator to an mbox reader unless
    // the store quotes it.
    ASSERT_TRUE(
        store.appendLines(lines({ "From: Ann <ann@site1>", "Subject: First", "Date: Mon, 1 Jan 1996 10:00:00 GMT", "",
                              "Hello.", "From the start of a line", "", "Bye." }),
            "Ann <ann@site1>", "Mon, 1 Jan 1996 10:00:00 GMT", folder));
    ASSERT_TRUE(store.appendLines(
        lines({ "From: Bob <bob@site2>", "Subject: Deleted", "Date: Tue, 2 Jan 1996 10:00:00 GMT", "", "gone" }), "Bob",
        "Tue, 2 Jan 1996 10:00:00 GMT", folder));
    // A leading dot and a tab have no meaning in mbox and must come back unchanged.
    ASSERT_TRUE(store.appendLines(lines({ "From: Cy <cy@site3>", "Subject: Third", "Date: Wed, 3 Jan 1996 10:00:00 GMT",
                                      "", ".dot line", "tab\there" }),
        "Cy", "Wed, 3 Jan 1996 10:00:00 GMT", folder));
    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 3);
    // Items count from 0, so this is the message called Deleted.
    ASSERT_TRUE(store.deleteItem(1));
    ASSERT_TRUE(store.compressFolder());

    // Each message is printed on one line, its line ends turned into a visible \n after CR LF has
    // become LF. With create=False a wrong path is an error rather than a new empty mailbox.
    const std::string script = "import mailbox, sys\n"
                               "for m in mailbox.mbox(sys.argv[1], create=False):\n"
                               "    body = m.get_payload().replace('\\r\\n', '\\n')\n"
                               "    print(m['Subject'] + '|' + body.replace('\\n', '\\\\n'))\n";
    dir.write("read.py", script);
    std::string output = runCommand("python3 " + dir.file("read.py") + " " + dir.file(folder->fileName));
    // mbox keeps the ">From " quoting in the body, as its convention has it.
    EXPECT_EQ(output,
        "First|Hello.\\n>From the start of a line\\n\\nBye.\\n\n"
        "Third|.dot line\\ntab\there\\n\n");
}

} // namespace
