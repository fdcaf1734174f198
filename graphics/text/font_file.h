// Where the library finds its data files (the default fonts).
#pragma once
#include <cstdio>

// Opens a font file for reading in binary mode, the name as given. The
// library's two default fonts ("v8x16.fnt", "sdflt.fnt"), when not in the
// current folder (where a user's own font wins), are looked for beside the
// running program (the build tree keeps them there), then in the data folder
// of an installed tree beside the program's folder, then in the data folder it
// was configured to install to. Returns nullptr when nothing can be opened.
FILE* open_font_file(const char* name);
