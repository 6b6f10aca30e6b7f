#include "shell/Neighbours.h"

ITav1Input* theTav1 = nullptr;
ICameraControllers* theCameraControllers = nullptr;
int useDustMask = 0;
