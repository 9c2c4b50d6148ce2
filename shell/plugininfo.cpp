/*
 * Fills the identity record that Meta_Query hands to the host.
 */
#include "shell/services.h"

plugin_info_t Plugin_info = {
  "5:10",
  "Tessary",
  "2.8",
  "05/08/2003",
  "Corvane",
  "https://github.com/tessary/tessary#readme",
  "TESSARY",
  PT_STARTUP,
  PT_ANYTIME,
};
