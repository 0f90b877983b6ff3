#pragma once
// The program-wide settings record and the network configuration it carries.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "settings/kept_passwords.h"
#include "settings/start_link.h"
#include "settings/tls_mode.h"
#include "settings/viewer_font.h"

// The Windows placement record: length (always 22) and ten signed 16-bit values.
struct WindowPlacement {
    int16_t length = 22;
    int16_t flags = 0;
    int16_t showCommand = 0;
    int16_t minX = 0, minY = 0;
    int16_t maxX = 0, maxY = 0;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};

// Addresses are IPv4 values in network byte order; 0 means none.
struct NetConfig {
    uint32_t ownAddress = 0;
    uint32_t subnetMask = 0;
    uint32_t currentNameServer = 0;
    uint32_t currentTimeServer = 0;
    std::string domain; // at most 255
    std::array<uint32_t, 4> nameServers {};
    std::array<uint32_t, 4> timeServers {};

    // Slot k (1 to 4) := address; slot 1 also becomes the current server.
    void setNameServer(int k, uint32_t address);
    void setTimeServer(int k, uint32_t address);
};

// Text limits of the fields.
inline constexpr size_t HostLimit = 79;
inline constexpr size_t NameLimit = 80;
// Paths (maildir, signame, dbfile and the paths made from them) are never cut:
// a cut path names another file.

inline constexpr int32_t DefaultScanAskAbove = 1000;

struct Settings {
    std::string nntpHost; // 79
    std::string smtpHost; // 79
    std::string popHost; // 79
    std::string user; // 80
    std::string site; // 80
    std::string fullname; // 80
    std::string organization; // 80
    std::string signame; // a path
    std::string maildir; // ends with '/'
    std::string popUsername; // 80
    std::string popPassword; // 80, plain in memory, scrambled in the file
    std::string nntpUsername; // 80
    std::string nntpPassword; // 80, plain in memory, scrambled in the file
    uint8_t popReadonly = 0;
    uint16_t options = 0; // bit 0 full headers, bit 2 word wrap; others kept as read
    int16_t titleFormat = 4;
    int16_t timeout = 600;
    LogFont viewerFont = defaultViewerFont();
    uint32_t viewerColour = 0; // 0x00BBGGRR
    WindowPlacement winPosn;
    bool batching = true;
    bool overview = true; // scan with XOVER where the server offers it; nooverview clears it
    // A group with more unread articles than this asks how many of the
    // newest to list; 0: never asks.
    int32_t scanAskAbove = DefaultScanAskAbove;
    // Scoring: the score file (empty: SCORE in maildir) and its marks.
    std::string scoreFile; // a path
    int32_t scoreLow = 0;
    int32_t scoreKill = -9999;
    int32_t scoreHigh = 1;
    bool trace = false;
    std::string dbfile; // a path
    bool protect = false;
    NetConfig net;

    // Encrypted connections and the SMTP login.
    TlsMode nntpTls = TlsMode::Unset;
    TlsMode popTls = TlsMode::Unset;
    TlsMode smtpTls = TlsMode::Unset;
    // Compress the news conversation where the server offers it (nntp-compress).
    bool nntpCompress = true;
    std::string tlsCaFile; // a path; empty: the system's trust store
    std::string smtpUsername; // 80
    std::string smtpPassword; // 80, plain in memory, scrambled in the file
    // Hosts (names in lower case, no port) the user allowed to receive a
    // password over a connection that is not encrypted.
    std::set<std::string> clearLoginHosts;

    // The desktop's keyring: whether passwords go there, and where each is.
    bool keyring = true;
    KeptPassword nntpKept;
    KeptPassword popKept;
    KeptPassword smtpKept;

    std::string programDir; // ends with '/'
    bool netwareMode = false;
    std::string netwareLoginName; // 255
    std::string netwareFullName; // 255
    uint8_t permissionMask = 15;
    std::string newsPrmPath;
    std::string newsIniPath; // empty on a first run
    std::string newsIniSavePath;
    std::set<std::string> lockedKeys;
    std::set<std::string> userKeys;
    bool winPosnGiven = false;
    // The first news: or mailto: link of the command line, for the windows
    // to open once the program has started.
    std::optional<StartLink> startLink;
    // The server a news:// or nntp:// link of the command line named, for
    // this run only: never written, so a link cannot move later starts to
    // its server (see settings/news_server.h).
    std::string linkNntpHost; // 79

    // View flags: full headers and word wrap mirror options bits 0 and 2.
    bool fullHeaders = false;
    bool wordWrap = false;
    bool rot13 = false;

    std::string newsreaderId;
};

inline constexpr const char* NewsreaderId = "Corvane for Linux [Version 1.0 Rev A]";

// The one settings record of the program.
Settings& settings();
// Back to the built-in defaults (tests, and step 1 of loadSettings).
void resetSettings(Settings& s);

// The system's window-text colour for the viewer-colour default; the GUI
// installs a hook before loadSettings runs. Default: black.
void setWindowTextColourHook(std::function<uint32_t()> hook);
uint32_t systemWindowTextColour();
