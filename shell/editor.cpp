/*
 * Defines the shared editing state, zeroed at start: no administrator or selection.
 */
#include "shell/editor.h"

EditorState g_Editor;
