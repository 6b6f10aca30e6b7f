/*
 * Routes the chart view's marker commands to the view logic: Insert Marker flips the document's
 * marker-mode setting and shows it as a check mark, the space bar inserts a marker at the cursor,
 * and Edit Marker edits the selected marker item in this object's view.
 */
#include "charts/ChartMarkerCommands.h"

#include "charts/ChartViewLogic.h"
#include "charts/ZchartDoc.h"
#include "shell/UserSettings.h"
#include "shell/res/commands.h"

BEGIN_MESSAGE_MAP(ChartMarkerCommands, CCmdTarget)
ON_COMMAND(ID_EDIT_INSERT_MARKER, OnInsertMarkerMode)
ON_UPDATE_COMMAND_UI(ID_EDIT_INSERT_MARKER, OnUpdateInsertMarkerMode)
ON_COMMAND(ID_SPACE_BAR, OnInsertMarkerAtCursor)
ON_COMMAND(ID_EDIT_MARKER, OnEditMarker)
END_MESSAGE_MAP()

void ChartMarkerCommands::OnInsertMarkerMode() {
    int& markerMode = m_logic.document().chartUserSettings().markerMode;
    // Flips between 0 and 1; any nonzero value counts as on.
    markerMode = markerMode ? 0 : 1;
}

void ChartMarkerCommands::OnUpdateInsertMarkerMode(CCmdUI* cmd) {
    cmd->SetCheck(m_logic.document().chartUserSettings().markerMode ? 1 : 0);
}

void ChartMarkerCommands::OnInsertMarkerAtCursor() {
    m_logic.InsertMarkerAtCursor();
}

void ChartMarkerCommands::OnEditMarker() {
    m_logic.markerItems.EditSelected(&m_view);
}
