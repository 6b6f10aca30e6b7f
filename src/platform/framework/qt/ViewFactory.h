#pragma once
// Ties a document template to its windows: each document it opens gets an MDI
// child (CChildFrameQt or a subclass) in the main frame's MDI area, holding a
// view made by the factory, with the keys of the template's accelerator table
// (its resource id) when it has one. The ui libraries call this once per template.

#include <functional>

class CChildFrameQt;
class CDocTemplate;
class CDocument;
class CMDIFrameWndQt;
class CViewQt;

using ViewFactory = std::function<CViewQt*(CDocument&)>;
using ChildFrameFactory = std::function<CChildFrameQt*()>;

// makeFrame may be empty: a plain CChildFrameQt. The template's initial update
// and activation run as usual after the document has loaded.
void setViewFactory(CDocTemplate& tmpl, CMDIFrameWndQt& mainFrame, ViewFactory makeView,
                    ChildFrameFactory makeFrame = {});

// One more hidden window with a new view on an open document; the caller
// runs the view's initial update and shows it. Null when the document's
// template has no view factory or the frame is gone.
CChildFrameQt* createChildFrame(CMDIFrameWndQt& mainFrame, CDocument& doc);
