// The stroke-font editor's program: the whole run from the load question on
// the text screen to the restored text mode. Returns the exit status.
#pragma once

int fontedit_main();
// Starts the 640 x 480 16-colour mode; ends the program with status 1 and
// "Mode Setting Error" when that fails.
void start_graphics();
