#include "shell/Neighbours.h"

ITav1Input* theTav1 = nullptr;
IRecordingDoc* theRecordingDoc = nullptr;
ICameraDriver* theCameraDriver = nullptr;
int useDustMask = 0;
