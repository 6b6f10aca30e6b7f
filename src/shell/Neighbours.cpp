#include "shell/Neighbours.h"

IRecordingDoc* theRecordingDoc = nullptr;
ICameraDriver* theCameraDriver = nullptr;
int useDustMask = 0;
