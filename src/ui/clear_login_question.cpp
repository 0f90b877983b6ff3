#include "ui/clear_login_question.h"

#include "framework/message_box.h"

namespace {

// The buttons say what they do: a "No" that sends the password is read the
// wrong way round. No label has a mnemonic, as a letter typed into a message
// box presses its button without Alt.
constexpr std::string_view UseStartTlsLabel = "Use STARTTLS";
constexpr std::string_view SendInClearLabel = "Send in clear";
constexpr std::string_view CancelLabel = "Cancel";

} // namespace

std::string clearLoginQuestionText(const ClearLoginQuestion& question)
{
    std::string text = "The " + question.service + " password for " + question.host
        + " would go over the network unencrypted: anyone on the way could read it.";
    if (question.startTlsOffered) {
        return text + " " + question.host + " offers to encrypt the connection (STARTTLS).\n\n"
            + "Use STARTTLS: encrypt the connection, then log in.\n"
            + "Send in clear: send the password unencrypted, now and from now on.\n" + "Cancel: do not log in.";
    }
    return text + "\n\nSend it to " + question.host + " in clear, now and from now on?";
}

ClearLoginAnswer askClearLoginQuestion(const ClearLoginQuestion& question)
{
    const std::string text = clearLoginQuestionText(question);
    if (question.startTlsOffered) {
        switch (messageBox(nullptr, text, ClearLoginCaption, MB::YesNoCancel | MB::IconWarning,
            { UseStartTlsLabel, SendInClearLabel, CancelLabel })) {
        case ID::Yes:
            return ClearLoginAnswer::StartTls;
        case ID::No:
            return ClearLoginAnswer::SendInClear;
        default:
            return ClearLoginAnswer::Refuse;
        }
    }
    const int answer = messageBox(nullptr, text, ClearLoginCaption, MB::OkCancel | MB::IconWarning | MB::DefaultButton2,
        { SendInClearLabel, CancelLabel });
    return answer == ID::Ok ? ClearLoginAnswer::SendInClear : ClearLoginAnswer::Refuse;
}
