#include "shell/Neighbours.h"

ILiveView* theLiveView = nullptr;
ITav1Input* theTav1 = nullptr;
ITav1Doc* theTav1Doc = nullptr;
IRecordingDoc* theRecordingDoc = nullptr;
ICameraDriver* theCameraDriver = nullptr;
ICameraControllers* theCameraControllers = nullptr;
int useDustMask = 0;
