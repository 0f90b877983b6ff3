/*
 * Runs g_mime_init from a static's initialiser, so later calls skip it.
 */
#include "mime/gmime_library.h"

#include <gmime/gmime.h>

void ensureGMime()
{
    static const bool initialised = [] {
        g_mime_init();
        return true;
    }();
    (void)initialised;
}
