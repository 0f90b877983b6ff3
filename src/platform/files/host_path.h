#pragma once
// Every file the program opens goes through hostPath: a path that begins with
// a NetWare volume name ("SYS:MAIL\1A2F3\NEWS.PRM") is mapped to the directory
// that stands for the volume; any other path is used as it is.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Returns the host directory for a volume name (upper case, without ':'), or
// nothing when the volume is unknown. Installed by the emulated NetWare shell.
using VolumeResolver = std::function<std::optional<std::string>(std::string_view volume)>;
void setVolumeResolver(VolumeResolver resolver);

std::string hostPath(std::string_view path);

// fopen on hostPath(path).
FILE* openFile(const std::string& path, const char* mode);

// Every file the program writes in the mail directory is opened by one of the
// two calls below. Those files hold private mail, read state and passwords:
// one the call creates gets `mode` (0600), and a symbolic link at the name is
// never followed (the call fails instead), so a link planted there cannot make
// the program write to the file it points at.

// open(2) on a host path (already mapped by hostPath) with O_NOFOLLOW and
// O_CLOEXEC added to `flags`. -1 on failure, with errno set (ELOOP: a link).
int openPrivateDescriptor(const std::string& hostFilePath, int flags, mode_t mode);
// As openFile, for writing ("w", "a", "r+", with "b" as fopen takes them),
// through openPrivateDescriptor with mode 0600. An existing file keeps its
// mode. A mode that only reads is openFile's.
FILE* openPrivateFile(const std::string& path, const char* mode);
