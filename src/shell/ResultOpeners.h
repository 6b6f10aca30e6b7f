#pragma once
// The program-wide results tables the measurements write to, and their openers.
// A caller that finds its pointer null calls the opener, then AddColumns with its
// column table, and adds rows through the pointer. Closing a table nulls its pointer.

class CResultDoc;

extern CResultDoc* theDiameterResults;
extern CResultDoc* theImageResults;
extern CResultDoc* theVoronoiResults;
extern CResultDoc* theLoopResults;
extern CResultDoc* theSlopeVelocityResults;
extern CResultDoc* theMeasurementResults;
extern CResultDoc* theFcfResults;

void OpenDiameterResults();
void OpenImageResults();
void OpenVoronoiResults();
void OpenLoopResults();
void OpenSlopeVelocityResults();
void OpenFcfResults();
// Closes the open measurement table first, asking to save it as any close does;
// when the user cancels, that table stays open and nothing is opened. Then opens
// the ".rst" file at path, or a new table for null.
void OpenMeasurementResults(const char* path);
