#pragma once
// Every file the program opens goes through hostPath: a path that begins with
// a NetWare volume name ("SYS:MAIL\1A2F3\NEWS.PRM") is mapped to the directory
// that stands for the volume; any other path is used as it is.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Returns the host directory for a volume name (upper case, without ':'), or
// nothing when the volume is unknown. Installed by the emulated NetWare shell.
using VolumeResolver = std::function<std::optional<std::string>(std::string_view volume)>;
void setVolumeResolver(VolumeResolver resolver);

std::string hostPath(std::string_view path);

// fopen on hostPath(path).
FILE* openFile(const std::string& path, const char* mode);
// As openFile, but a file that the call creates gets mode 0600: the mail
// directory's files hold private mail, read state and passwords. An existing
// file keeps its mode.
FILE* openPrivateFile(const std::string& path, const char* mode);
