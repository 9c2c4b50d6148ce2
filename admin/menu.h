#ifndef TESSARY_ADMIN_MENU_H
#define TESSARY_ADMIN_MENU_H

// Sends the menu of the current state, first turning a state outside the
// menus into the main menu.
void SendCurrentMenu();

#endif
