#pragma once
// The question of the clear-login hook (net/user_feedback.h) as a message
// box: it names the host and the service, says that the password would be
// readable on the network, and offers to encrypt where the server can.
#include <string>

#include "net/user_feedback.h"

// Without STARTTLS: "Send in clear" or "Cancel" (the default, and Escape),
// which refuses. With STARTTLS: "Use STARTTLS" (the default) encrypts, "Send
// in clear", or "Cancel" (Escape), which refuses.
ClearLoginAnswer askClearLoginQuestion(const ClearLoginQuestion& question);

// The box's caption and text, for the tests that answer it.
inline constexpr const char* ClearLoginCaption = "Password in clear";
std::string clearLoginQuestionText(const ClearLoginQuestion& question);
