#pragma once
// Message boxes with the window system's button sets, icons and answers.
#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace MB {
inline constexpr unsigned Ok = 0x00;
inline constexpr unsigned OkCancel = 0x01;
inline constexpr unsigned YesNoCancel = 0x03;
inline constexpr unsigned YesNo = 0x04;
inline constexpr unsigned RetryCancel = 0x05;
inline constexpr unsigned IconStop = 0x10;
inline constexpr unsigned IconQuestion = 0x20;
inline constexpr unsigned IconExclamation = 0x30; // also the warning icon
inline constexpr unsigned IconWarning = 0x30;
inline constexpr unsigned IconInformation = 0x40;
// The second button is the default (Return), for a question whose first
// answer must not be given by accident.
inline constexpr unsigned DefaultButton2 = 0x100;
} // namespace MB

// Answers, numbered as the window system numbers them.
namespace ID {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Retry = 4;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace ID

// The box shows centred on its owner's window; with a null owner, on the
// window in use (the modal dialog, else the active window). Returns the answer.
int messageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned style);
