#include "shell/Neighbours.h"

ILiveView* theLiveView = nullptr;
IAutoLoadView* theAutoLoadView = nullptr;
ITav1Input* theTav1 = nullptr;
ITav1Doc* theTav1Doc = nullptr;
IRecordingDoc* theRecordingDoc = nullptr;
ICameraLayer* theCameraLayer = nullptr;
ICameraControllers* theCameraControllers = nullptr;
int useDustMask = 0;
