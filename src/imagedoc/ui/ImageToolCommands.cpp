/*
 * Routes the view's mouse-tool commands through the message map: each tool has a handler that
 * selects it and an update handler that ticks its menu item. Every handler asks ImageTools for the
 * step and passes the returned effects to the view's applyToolEffects. Tool ticks come from
 * ImageTools; the circular ROI tick comes from the document.
 */
#include "imagedoc/ui/ImageToolCommands.h"

#include "imagedoc/ImageTools.h"
#include "shell/res/commands.h"

// ID_EDIT_DUST_MASK is the only command here without an ON_UPDATE_COMMAND_UI entry, so this map
// never ticks its item.
BEGIN_MESSAGE_MAP(ImageToolCommands, CCmdTarget)
ON_COMMAND(ID_TOOL_PAN, OnToolPan)
ON_UPDATE_COMMAND_UI(ID_TOOL_PAN, OnUpdateToolPan)
ON_COMMAND(ID_TOOL_ROI, OnToolRoi)
ON_UPDATE_COMMAND_UI(ID_TOOL_ROI, OnUpdateToolRoi)
ON_COMMAND(ID_CIRCULAR_ROI, OnCircularRoi)
ON_UPDATE_COMMAND_UI(ID_CIRCULAR_ROI, OnUpdateCircularRoi)
ON_COMMAND(ID_TOOL_ORIGIN, OnToolOrigin)
ON_UPDATE_COMMAND_UI(ID_TOOL_ORIGIN, OnUpdateToolOrigin)
ON_COMMAND(ID_TOOL_COUNTING, OnToolCounting)
ON_UPDATE_COMMAND_UI(ID_TOOL_COUNTING, OnUpdateToolCounting)
ON_COMMAND(ID_TOOL_DIMENSION_LINES, OnToolDimensionLines)
ON_UPDATE_COMMAND_UI(ID_TOOL_DIMENSION_LINES, OnUpdateToolDimensionLines)
ON_COMMAND(ID_TOOL_POLYLINE, OnToolPolyline)
ON_UPDATE_COMMAND_UI(ID_TOOL_POLYLINE, OnUpdateToolPolyline)
ON_COMMAND(ID_TOOL_FREEHAND_LINES, OnToolFreehandLines)
ON_UPDATE_COMMAND_UI(ID_TOOL_FREEHAND_LINES, OnUpdateToolFreehandLines)
ON_COMMAND(ID_TOOL_CROSSHAIR, OnToolCrosshair)
ON_UPDATE_COMMAND_UI(ID_TOOL_CROSSHAIR, OnUpdateToolCrosshair)
ON_COMMAND(ID_TOOL_CIRCLE, OnToolCircle)
ON_UPDATE_COMMAND_UI(ID_TOOL_CIRCLE, OnUpdateToolCircle)
ON_COMMAND(ID_TOOL_POLYGON, OnToolPolygon)
ON_UPDATE_COMMAND_UI(ID_TOOL_POLYGON, OnUpdateToolPolygon)
ON_COMMAND(ID_TOOL_FREEHAND_AREA, OnToolFreehandArea)
ON_UPDATE_COMMAND_UI(ID_TOOL_FREEHAND_AREA, OnUpdateToolFreehandArea)
ON_COMMAND(ID_TOOL_TRACE, OnToolTrace)
ON_UPDATE_COMMAND_UI(ID_TOOL_TRACE, OnUpdateToolTrace)
ON_COMMAND(ID_EDIT_DUST_MASK, OnEditDustMask)
END_MESSAGE_MAP()

void ImageToolCommands::select(MouseTool tool) {
    // SelectTool returns what the view must do, and the view carries it out, so ImageTools itself
    // never acts on the view.
    m_view.applyToolEffects(m_tools.SelectTool(tool));
}

void ImageToolCommands::check(CCmdUI* cmd, MouseTool tool) const {
    // 1 ticks the item and 0 clears it, so exactly the tools ImageTools reports as checked appear
    // ticked.
    cmd->SetCheck(m_tools.isToolChecked(tool) ? 1 : 0);
}

void ImageToolCommands::OnCircularRoi() {
    m_view.applyToolEffects(m_tools.OnCircularRoi());
}

void ImageToolCommands::OnUpdateCircularRoi(CCmdUI* cmd) {
    // The tick follows the document's ROI shape rather than the chosen tool, so it stays right
    // whichever tool is active.
    cmd->SetCheck(m_document.IsRoiCircular() ? 1 : 0);
}

// As with tool selection, OnEditDustMask only returns effects, and the view applies them.
void ImageToolCommands::OnEditDustMask() {
    m_view.applyToolEffects(m_tools.OnEditDustMask());
}
