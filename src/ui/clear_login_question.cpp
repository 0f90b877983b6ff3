#include "ui/clear_login_question.h"

#include "framework/message_box.h"

std::string clearLoginQuestionText(const ClearLoginQuestion& question)
{
    std::string text = "The " + question.service + " password for " + question.host
        + " would go over the network unencrypted: anyone on the way could read it.";
    if (question.startTlsOffered) {
        return text + " " + question.host + " offers to encrypt the connection (STARTTLS).\n\n"
            + "Yes: encrypt the connection, then log in.\n" + "No: send the password in clear, now and from now on.\n"
            + "Cancel: do not log in.";
    }
    return text + "\n\nSend it to " + question.host + " in clear, now and from now on?";
}

ClearLoginAnswer askClearLoginQuestion(const ClearLoginQuestion& question)
{
    const std::string text = clearLoginQuestionText(question);
    if (question.startTlsOffered) {
        switch (messageBox(nullptr, text, ClearLoginCaption, MB::YesNoCancel | MB::IconWarning)) {
        case ID::Yes:
            return ClearLoginAnswer::StartTls;
        case ID::No:
            return ClearLoginAnswer::SendInClear;
        default:
            return ClearLoginAnswer::Refuse;
        }
    }
    const int answer = messageBox(nullptr, text, ClearLoginCaption, MB::YesNo | MB::IconWarning | MB::DefaultButton2);
    return answer == ID::Yes ? ClearLoginAnswer::SendInClear : ClearLoginAnswer::Refuse;
}
