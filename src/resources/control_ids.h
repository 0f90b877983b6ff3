#pragma once
// The control identifiers of the program's dialogs and windows by name, one
// namespace per dialog or window: the templates in resources/ and the code
// that reads the controls use these. The numbers are kept as they are.
// IDOK and IDCANCEL are the framework's, as are the controls of the
// framework's own dialogs (BusyDialog::TextId, the input dialog's field).

// The Setup dialog (SETUP_DLG).
namespace SetupControl {
inline constexpr int NntpHost = 101;
inline constexpr int SmtpHost = 102;
inline constexpr int User = 103; // the part of the address before the "@"
inline constexpr int Site = 104; // the part after it
inline constexpr int FullName = 105;
inline constexpr int Organization = 106;
inline constexpr int SignatureFile = 107;
inline constexpr int PopHost = 108;
inline constexpr int PopUsername = 109;
inline constexpr int PopPassword = 110;
inline constexpr int PopReadOnly = 111;
inline constexpr int NntpUsername = 112;
inline constexpr int NntpPassword = 113;
inline constexpr int NntpTls = 114;
inline constexpr int PopTls = 115;
inline constexpr int SmtpTls = 116;
inline constexpr int TlsCaFile = 117;
inline constexpr int SmtpUsername = 118;
inline constexpr int SmtpPassword = 119;
inline constexpr int Hint = 120;
inline constexpr int Help = 121;
inline constexpr int Keyring = 122; // passwords in the desktop's keyring
} // namespace SetupControl

// The Network Setup dialog (NET_LWP).
namespace NetworkControl {
inline constexpr int OwnAddress = 101;
inline constexpr int SubnetMask = 102;
inline constexpr int NameServer = 104;
inline constexpr int TimeServer = 105;
inline constexpr int Domain = 106;
} // namespace NetworkControl

// The folder choice of Move Article (MOVE_DLG).
namespace MoveControl {
inline constexpr int FolderList = 101;
inline constexpr int Create = 102;
} // namespace MoveControl

// What the two composition dialogs share.
namespace ComposeControl {
inline constexpr int Body = 199;
inline constexpr int Status = 200;
} // namespace ComposeControl

// Post Article (POST_DLG).
namespace PostControl {
inline constexpr int Newsgroups = 101;
inline constexpr int Subject = 102;
inline constexpr int Keywords = 103;
inline constexpr int Summary = 104;
inline constexpr int Distribution = 105;
inline constexpr int Post = 106;
inline constexpr int Cancel = 107;
} // namespace PostControl

// Mail Article (MAIL_DLG).
namespace MailControl {
inline constexpr int To = 101;
inline constexpr int Subject = 102;
inline constexpr int Cc = 103;
inline constexpr int Send = 104;
inline constexpr int Cancel = 105;
inline constexpr int Attach = 106;
inline constexpr int Remove = 107;
inline constexpr int Attachments = 108;
} // namespace MailControl

// Subscribe to News Groups (SUBSCRIBE_DLG).
namespace SubscribeControl {
inline constexpr int Hierarchy = 101;
inline constexpr int Search = 102;
inline constexpr int Subscribed = 103;
inline constexpr int Unsubscribed = 104;
inline constexpr int NewGroups = 105;
} // namespace SubscribeControl

// Both reader windows. The buttons send their identifiers as commands.
namespace ReaderControl {
inline constexpr int Groups = 201;
inline constexpr int Items = 202;
inline constexpr int Article = 203;
inline constexpr int PrevButton = 204;
inline constexpr int NextButton = 205;
inline constexpr int ViewButton = 206;
inline constexpr int FormatButton = 207;
} // namespace ReaderControl

// The news window's own buttons; bound as notifications, as their numbers
// are also commands (105 Fetch mail, 107 Print).
namespace NewsButton {
inline constexpr int SkipAll = 105;
inline constexpr int Post = 106;
inline constexpr int Follow = 107;
inline constexpr int Reply = 108;
inline constexpr int Archive = 109;
} // namespace NewsButton

// The mail window's own buttons, bound as the news window's are.
namespace MailButton {
inline constexpr int Fetch = 105;
inline constexpr int Mail = 106;
inline constexpr int Reply = 107;
} // namespace MailButton
