// Where the library finds its data files (the default fonts).
#pragma once
#include <cstdio>

// Opens a font file for reading in binary mode. A bare file name is looked up
// in the current folder first, so a user's own font wins; then beside the
// running program (the build tree keeps the default fonts there); then in the
// data folder of an installed tree beside the program's folder; then in the
// data folder it was configured to install to. A name with a folder in it is opened as given.
// Returns nullptr when no candidate can be opened.
FILE* open_font_file(const char* name);
