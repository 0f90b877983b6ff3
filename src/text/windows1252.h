#pragma once
// How the program reads bytes as text, on the window side and when text goes
// out labelled UTF-8: a valid UTF-8 sequence as UTF-8, any other byte as
// Windows-1252 (so old 8-bit texts, a Latin-1 signature among them, read as
// their writers saw them).
#include <string>
#include <string_view>

// The character a byte of 0x80 or above stands for in Windows-1252; the five
// codes it leaves unassigned stand for themselves.
char32_t windows1252Character(unsigned char byte);

// The text as it is read, written as UTF-8: valid UTF-8 comes back
// unchanged, every other byte above 127 becomes its Windows-1252 character.
std::string utf8AsRead(std::string_view bytes);
