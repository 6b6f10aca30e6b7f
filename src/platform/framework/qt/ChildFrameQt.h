#pragma once
// An MDI child window: a QMdiSubWindow holding one view, and the framework's
// CMDIChildWnd in the command route. Closing it asks the document; the last
// window of a document closes the document. The view's placement is restored
// when the window first shows and saved when it goes; a new window is never
// smaller than its view needs, does not open exactly over another, and comes
// to the front with the focus. Every window opens wholly inside the MDI area.

#include <QMdiSubWindow>
#include <QRect>

#include "platform/framework/Frame.h"
#include "platform/framework/WindowPlacement.h"

class CViewQt;
class CDocument;

class CChildFrameQt : public QMdiSubWindow, public CMDIChildWnd {
    Q_OBJECT
public:
    explicit CChildFrameQt(QWidget* parent = nullptr);
    ~CChildFrameQt() override;

    // Takes the view as this window's widget (the window owns it from now on).
    void SetView(CViewQt* view);
    CViewQt* view() const { return m_view; }
    CView* GetActiveView() const override;

    // Shows the window (the first time with the view's saved placement, grown to
    // its content and cascaded off the windows already open; else as showCmd says)
    // and makes it the active child.
    void ActivateFrame(int showCmd = -1) override;
    // Closes the window without asking anyone; the view leaves its document at once.
    void DestroyWindow() override;
    // The document sets the title (with ":n" when it has several windows).
    void SetWindowText(const std::string& title) override;

    // Brings the window wholly inside the MDI area's visible part and moves it down and
    // across off the corners of the windows shown, so that it does not lie exactly over
    // one of them (`placeInArea`, WindowPlacement.h); a view that places its window itself
    // after it opened calls it again.
    void placeInArea();
    // Moved back in and cut to an area of `room` (its size changed); a minimised, maximised or
    // hidden window stays as it is.
    void keepInside(QSize room);

    WindowPlacement GetWindowPlacement() const;
    void SetWindowPlacement(const WindowPlacement& wp);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A new window is at least as large as its view needs, within the MDI area.
    void growToContent();
    // The size of the MDI area's visible part; empty outside an area.
    QSize areaRoom() const;
    void rememberGeometry();
    // Saves the placement and takes the view out of its document; runs once.
    void releaseView();
    bool isLastFrameOf(CDocument* doc) const;

    CViewQt* m_view = nullptr;
    bool m_placed = false;
    bool m_released = false;
    bool m_inClose = false;
    QRect m_normalGeometry;
    WindowPlacement m_placement; // min and max positions kept across a load and save
};
