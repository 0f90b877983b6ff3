#pragma once
// GMime is initialised once, on first use, and stays initialised for the
// rest of the run. Only files of mime/ include GMime; the rest of the program
// sees byte texts and display lines.

// Initialises GMime the first time it is called; cheap afterwards. The
// program is single-threaded, so no lock is taken.
void ensureGMime();
