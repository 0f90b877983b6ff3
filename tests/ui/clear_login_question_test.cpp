// The clear-login question as the user sees it: which host, what is at
// stake, and what each button (and Return) answers.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <string>
#include <vector>

#include "support/dialog_answerer.h"
#include "ui/clear_login_question.h"

namespace {

void pressReturn(QWidget* window)
{
    QTest::keyClick(window, Qt::Key_Return);
}

TEST(ClearLoginQuestion, EachButtonGivesItsAnswerAndReturnTheSafeOne)
{
    struct Row {
        const char* name;
        bool startTlsOffered;
        const char* press; // empty: Return
        ClearLoginAnswer answer;
    };
    const Row rows[] = {
        { "Yes", false, "Yes", ClearLoginAnswer::SendInClear },
        { "No", false, "No", ClearLoginAnswer::Refuse },
        { "ReturnRefuses", false, "", ClearLoginAnswer::Refuse },
        { "YesEncrypts", true, "Yes", ClearLoginAnswer::StartTls },
        { "NoSendsInClear", true, "No", ClearLoginAnswer::SendInClear },
        { "CancelRefuses", true, "Cancel", ClearLoginAnswer::Refuse },
        { "ReturnEncrypts", true, "", ClearLoginAnswer::StartTls },
    };
    for (const Row& row : rows) {
        std::vector<std::string> log;
        DialogAnswerer answerer(log);
        answerer.answer(ClearLoginCaption,
            std::string(row.press).empty() ? DialogAnswerer::Answer(pressReturn)
                                           : DialogAnswerer::pressMessageBoxButton(row.press));
        const ClearLoginQuestion question {
            .service = "news", .host = "news.example.org", .startTlsOffered = row.startTlsOffered
        };
        EXPECT_EQ(askClearLoginQuestion(question), row.answer) << row.name;
        ASSERT_EQ(answerer.messages().size(), 1u) << row.name;
        const std::string& text = answerer.messages()[0].second;
        EXPECT_NE(text.find("news password for news.example.org"), std::string::npos) << text;
        EXPECT_NE(text.find("anyone on the way could read it"), std::string::npos) << text;
        EXPECT_EQ(text.find("STARTTLS") != std::string::npos, row.startTlsOffered) << text;
    }
}

} // namespace
