// The game's files as the engine finds them: in the game folder, its
// fallback folders and pak files.
#ifndef TESSARY_SHELL_GAMEFILES_H
#define TESSARY_SHELL_GAMEFILES_H

// Whether the game's file system holds path (relative to the game folder).
bool GameFileExists(const char *path);

#endif
