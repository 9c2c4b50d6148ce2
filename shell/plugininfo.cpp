#include "shell/services.h"

// Kept as PT_CHANGELEVEL: entities made by the plugin keep engine strings that
// point into its memory, so it must not be unloaded while a map runs.
plugin_info_t Plugin_info = {
  "5:10",
  "Tessary",
  "2.8",
  "05/08/2003",
  "Corvane",
  "https://github.com/tessary/tessary#readme",
  "TESSARY",
  PT_STARTUP,
  PT_CHANGELEVEL,
};
