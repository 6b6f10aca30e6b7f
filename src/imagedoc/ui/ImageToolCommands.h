#pragma once
// The image view's mouse tools, a command family of the view: choosing a tool and its tick,
// the circular ROI and editing the dust mask, all carried out by the view's ImageTools; what
// a step asks of the view goes to the view as its ToolEffectsTarget.

#include "platform/framework/CmdTarget.h"
#include "shell/MouseTool.h"

class ImageToolDocument;
class ImageTools;
class ToolEffectsTarget;

class ImageToolCommands : public CCmdTarget {
public:
    // view: carries out each step's effects; document: the tools' document, for the circular
    // ROI's tick.
    ImageToolCommands(ToolEffectsTarget& view, ImageTools& tools, const ImageToolDocument& document)
        : m_view(view), m_tools(tools), m_document(document) {}
    ImageToolCommands(const ImageToolCommands&) = delete;
    ImageToolCommands& operator=(const ImageToolCommands&) = delete;

    void OnToolPan() { select(MouseTool::pan); }
    void OnToolRoi() { select(MouseTool::roi); }
    void OnToolOrigin() { select(MouseTool::origin); }
    void OnToolCounting() { select(MouseTool::counting); }
    void OnToolDimensionLines() { select(MouseTool::lines); }
    void OnToolPolyline() { select(MouseTool::polylines); }
    void OnToolFreehandLines() { select(MouseTool::freehandLines); }
    void OnToolCrosshair() { select(MouseTool::crosshair); }
    void OnToolCircle() { select(MouseTool::circles); }
    void OnToolPolygon() { select(MouseTool::polygons); }
    void OnToolFreehandArea() { select(MouseTool::freehandAreas); }
    void OnToolTrace() { select(MouseTool::trace); }
    void OnUpdateToolPan(CCmdUI* cmd) { check(cmd, MouseTool::pan); }
    void OnUpdateToolRoi(CCmdUI* cmd) { check(cmd, MouseTool::roi); }
    void OnUpdateToolOrigin(CCmdUI* cmd) { check(cmd, MouseTool::origin); }
    void OnUpdateToolCounting(CCmdUI* cmd) { check(cmd, MouseTool::counting); }
    void OnUpdateToolDimensionLines(CCmdUI* cmd) { check(cmd, MouseTool::lines); }
    void OnUpdateToolPolyline(CCmdUI* cmd) { check(cmd, MouseTool::polylines); }
    void OnUpdateToolFreehandLines(CCmdUI* cmd) { check(cmd, MouseTool::freehandLines); }
    void OnUpdateToolCrosshair(CCmdUI* cmd) { check(cmd, MouseTool::crosshair); }
    void OnUpdateToolCircle(CCmdUI* cmd) { check(cmd, MouseTool::circles); }
    void OnUpdateToolPolygon(CCmdUI* cmd) { check(cmd, MouseTool::polygons); }
    void OnUpdateToolFreehandArea(CCmdUI* cmd) { check(cmd, MouseTool::freehandAreas); }
    void OnUpdateToolTrace(CCmdUI* cmd) { check(cmd, MouseTool::trace); }
    void OnCircularRoi();
    void OnUpdateCircularRoi(CCmdUI* cmd);
    void OnEditDustMask();
    DECLARE_MESSAGE_MAP()

private:
    void select(MouseTool tool);
    void check(CCmdUI* cmd, MouseTool tool) const;

    ToolEffectsTarget& m_view;
    ImageTools& m_tools;
    const ImageToolDocument& m_document;
};
