// The clear-login question as the user sees it: which host, what is at
// stake, the buttons by their labels, and what each of them, Return, Escape
// and a stray letter answers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "support/dialog_answerer.h"
#include "ui/clear_login_question.h"

namespace {

// Presses the button of this label; a box without one fails the test and is
// closed unanswered rather than left open until the time-out.
DialogAnswerer::Answer pressButton(const std::string& label)
{
    return [label](QWidget* window) {
        for (QAbstractButton* button : qobject_cast<QMessageBox*>(window)->buttons()) {
            if (button->text().toStdString() == label) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << label;
        qobject_cast<QMessageBox*>(window)->reject();
    };
}

void pressReturn(QWidget* window)
{
    QTest::keyClick(window, Qt::Key_Return);
}

void pressEscape(QWidget* window)
{
    QTest::keyClick(window, Qt::Key_Escape);
}

// A letter typed into a message box presses the button whose mnemonic it is,
// without Alt: an "&No" that sent the password went at a stray "n".
void typeLettersThenEscape(QWidget* window)
{
    QTest::keyClicks(window, "abcdefghijklmnopqrstuvwxyz");
    for (QAbstractButton* button : qobject_cast<QMessageBox*>(window)->buttons())
        EXPECT_FALSE(button->isDown()) << button->text().toStdString();
    pressEscape(window);
}

TEST(ClearLoginQuestion, EachButtonGivesItsAnswerAndReturnAndEscapeTheSafeOnes)
{
    struct Row {
        const char* name;
        bool startTlsOffered;
        DialogAnswerer::Answer press;
        ClearLoginAnswer answer;
    };
    const Row rows[] = {
        { "SendInClear", false, pressButton("Send in clear"), ClearLoginAnswer::SendInClear },
        { "Cancel", false, pressButton("Cancel"), ClearLoginAnswer::Refuse },
        { "ReturnRefuses", false, pressReturn, ClearLoginAnswer::Refuse },
        { "EscapeRefuses", false, pressEscape, ClearLoginAnswer::Refuse },
        { "LettersPressNothing", false, typeLettersThenEscape, ClearLoginAnswer::Refuse },
        { "UseStartTls", true, pressButton("Use STARTTLS"), ClearLoginAnswer::StartTls },
        { "SendInClearOffered", true, pressButton("Send in clear"), ClearLoginAnswer::SendInClear },
        { "CancelOffered", true, pressButton("Cancel"), ClearLoginAnswer::Refuse },
        { "ReturnEncrypts", true, pressReturn, ClearLoginAnswer::StartTls },
        { "EscapeRefusesOffered", true, pressEscape, ClearLoginAnswer::Refuse },
        { "LettersPressNothingOffered", true, typeLettersThenEscape, ClearLoginAnswer::Refuse },
    };
    const std::vector<std::string> plainLabels { "Cancel", "Send in clear" };
    const std::vector<std::string> offeredLabels { "Cancel", "Send in clear", "Use STARTTLS" };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> log;
        DialogAnswerer answerer(log);
        std::vector<std::string> labels;
        std::string defaultLabel;
        answerer.answer(ClearLoginCaption, [&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* button : box->buttons())
                labels.push_back(button->text().toStdString());
            if (box->defaultButton())
                defaultLabel = box->defaultButton()->text().toStdString();
            row.press(window);
        });
        const ClearLoginQuestion question {
            .service = "news", .host = "news.example.org", .startTlsOffered = row.startTlsOffered
        };
        EXPECT_EQ(askClearLoginQuestion(question), row.answer);
        std::sort(labels.begin(), labels.end());
        EXPECT_EQ(labels, row.startTlsOffered ? offeredLabels : plainLabels);
        EXPECT_EQ(defaultLabel, row.startTlsOffered ? "Use STARTTLS" : "Cancel");
        ASSERT_EQ(answerer.messages().size(), 1u);
        const std::string& text = answerer.messages()[0].second;
        EXPECT_NE(text.find("news password for news.example.org"), std::string::npos) << text;
        EXPECT_NE(text.find("anyone on the way could read it"), std::string::npos) << text;
        EXPECT_EQ(text.find("STARTTLS") != std::string::npos, row.startTlsOffered) << text;
    }
}

} // namespace
