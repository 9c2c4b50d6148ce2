#ifndef TESSARY_SHELL_MODDIR_H
#define TESSARY_SHELL_MODDIR_H

enum { MOD_DIR_BUFFER = 256 };

// Leaves in buffer (256 bytes) the last path component of the engine's game
// directory, terminated.
void GetModDirName(char *buffer);

#endif
