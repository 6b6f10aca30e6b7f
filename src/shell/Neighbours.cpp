#include "shell/Neighbours.h"

ITav1Input* theTav1 = nullptr;
IRecordingDoc* theRecordingDoc = nullptr;
ICameraDriver* theCameraDriver = nullptr;
ICameraControllers* theCameraControllers = nullptr;
int useDustMask = 0;
