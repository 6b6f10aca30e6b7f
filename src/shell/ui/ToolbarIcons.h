#pragma once
// The toolbar buttons' images and the program icon, drawn in code: one small
// routine per command on a 24-unit grid, in one pen and two accent colours, so
// the set stays consistent and needs no image files.

#include <vector>

#include <QIcon>

// The image of a toolbar command; a null icon for a command without one.
QIcon toolbarIcon(unsigned commandId);
bool hasToolbarIcon(unsigned commandId);
// Every command that has an image.
std::vector<unsigned> toolbarIconIds();

// The main window's icon.
QIcon programIcon();
