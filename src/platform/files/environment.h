#pragma once
// The process's environment block and command line as the program reads them.
// main() captures the real ones; tests replace them to run start-up with a
// given environment.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "NAME=value" strings in the order of the environment block.
const std::vector<std::string>& environmentStrings();
void setEnvironmentStrings(std::vector<std::string> strings);

// Arguments after the program name, in order.
const std::vector<std::string>& commandLineArguments();
void setCommandLineArguments(std::vector<std::string> arguments);

// Value of the variable whose name equals `name` without regard to case;
// empty when absent.
std::string environmentValue(std::string_view name);

// Value of the variable whose name is exactly `name`, case included; nothing
// when there is none (an empty value is still a value).
std::optional<std::string> environmentValueAsWritten(std::string_view name);
