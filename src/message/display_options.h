#pragma once
// How an article or a mail message is shown: with its lines wrapped to the
// window, with a reader's few header lines or all of them, and with ROT13
// undone. News and mail show their texts alike, so both take these.

enum class Wrap { Off, On };
enum class Headers { Short, Full };
enum class Rot13 { Off, On };
