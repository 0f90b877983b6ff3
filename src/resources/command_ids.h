#pragma once
// The program's command identifiers by name: the menu, the accelerator table
// and the windows that bind them all use these. The numbers are kept as they
// are; they group by pop-up: 1xx File, 2xx Edit, 3xx Special, 4xx Group,
// 5xx Article, 6xx View, 9xx Help, and 10xx/11xx for keys that arrive as
// commands of their own.
#include "framework/mdi_frame.h"

// Plain ints in a namespace, not an enum class: the framework's handler
// tables, menus and accelerators take an int, and the framework cannot know
// this program's commands.
namespace Command {

// File
inline constexpr int Setup = 101;
inline constexpr int Reconnect = 102;
inline constexpr int Exit = 103;
inline constexpr int SaveSettings = 104;
inline constexpr int FetchMail = 105;
inline constexpr int NetworkSetup = 106;
inline constexpr int Print = 107;
inline constexpr int PrinterSetup = 108;

// Edit
inline constexpr int Copy = 201;

// Special
inline constexpr int ZapAll = 301;
inline constexpr int Font = 302;
inline constexpr int DiscardUnsubscribed = 303;
inline constexpr int InsertFolder = 304;
inline constexpr int DeleteFolder = 305;

// Group
inline constexpr int ReadAll = 401;
inline constexpr int UnreadAll = 402;
inline constexpr int UnreadTwenty = 403;
inline constexpr int UnreadTen = 404;
inline constexpr int Subscribe = 405;
inline constexpr int Unsubscribe = 406;
inline constexpr int CatchUp = 407;
// Not in the menu: the news window's "Skip all" button.
inline constexpr int SkipAll = 408;

// Article
inline constexpr int Reply = 501;
inline constexpr int Mail = 502;
inline constexpr int Forward = 503;
inline constexpr int Post = 504;
inline constexpr int Follow = 505;
inline constexpr int CancelArticle = 506;
inline constexpr int Toggle = 507;
inline constexpr int Skip = 508;
inline constexpr int SaveToFile = 509;
inline constexpr int AppendToFile = 510;
inline constexpr int SaveAttachments = 511;
inline constexpr int DeleteArticle = 512;
inline constexpr int MoveArticle = 513;
// Scoring: rules added to the score file for the selected article.
inline constexpr int IgnoreThread = 514;
inline constexpr int WatchThread = 515;
inline constexpr int KillAuthor = 516;
inline constexpr int ScoreSubject = 517;

// View
inline constexpr int FullHeaders = 601;
inline constexpr int WordWrap = 602;
inline constexpr int Rot13 = 603;
inline constexpr int ThreadsByReferences = 604;

// Window: the frame's own.
inline constexpr int Tile = CM_TILECHILDREN;
inline constexpr int Cascade = CM_CASCADECHILDREN;

// Help
inline constexpr int HelpIndex = 901;
inline constexpr int HelpKeyboard = 902;
inline constexpr int HelpCommands = 903;
inline constexpr int HelpProcedures = 904;
inline constexpr int HelpUsingHelp = 905;
inline constexpr int About = 999;

// The keys of the accelerator table; each reader window maps them to its
// commands. F1 is the help index itself.
inline constexpr int KeyF2 = 1001;
inline constexpr int KeyF3 = 1002;
inline constexpr int KeyF4 = 1003;
inline constexpr int KeyF5 = 1004;
inline constexpr int KeyF6 = 1005;
inline constexpr int KeyF7 = 1006;
inline constexpr int KeyF8 = 1007;
inline constexpr int KeyF9 = 1008;
inline constexpr int KeyF10 = 1009;
inline constexpr int KeyInsert = 1020;
inline constexpr int KeyDelete = 1021;
inline constexpr int KeyCtrlU = 1100;
inline constexpr int KeyCtrlS = 1101;
inline constexpr int KeyCtrlT = 1102;
inline constexpr int KeyCtrlP = 1103;
inline constexpr int KeyCtrlF = 1104;
inline constexpr int KeyCtrlM = 1105;
inline constexpr int KeyCtrlR = 1106;
inline constexpr int KeyCtrlD = 1107;
inline constexpr int KeyCtrlV = 1108;

} // namespace Command
