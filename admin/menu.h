#ifndef TESSARY_ADMIN_MENU_H
#define TESSARY_ADMIN_MENU_H

// The menu owns its state: the operations say what happened, the menu
// decides what comes next.

// Sends the menu of the current state, first turning a state outside the
// menus into the main menu.
void SendCurrentMenu();

// A map starts: the main menu, sent on the next frame.
void StartMapMenu();

#endif
