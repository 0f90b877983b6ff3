#pragma once
// Message boxes with the window system's button sets, icons and answers.
#include <functional>
#include <initializer_list>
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
// Labels, where given, name the style's buttons in their order (Yes, No,
// Cancel for MB::YesNoCancel) by what they do; each button still gives its
// own answer, and Return and Escape still press the same buttons. A label
// with "&" makes a letter that presses the button without Alt: leave it out
// where one stray key must not give the answer.
int messageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned style,
    std::initializer_list<std::string_view> labels = {});
