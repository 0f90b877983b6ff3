/*
 * Releases before closing, so the handle cannot close the stream again.
 */
#include "platform/files/file_handle.h"

bool closeFile(FileHandle& file)
{
    FILE* stream = file.release();
    return stream && std::fclose(stream) == 0;
}
