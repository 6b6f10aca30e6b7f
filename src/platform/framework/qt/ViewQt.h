#pragma once
// The base of every view: a widget that is also the framework's CView. One
// draw routine serves the screen and the printer; numbered timers keep the
// ids the views were written with.

#include <optional>
#include <string>

#include <QWidget>

#include "platform/framework/Document.h"
#include "platform/framework/WindowPlacement.h"
#include "platform/framework/qt/NumberedTimers.h"

class QPainter;

class CViewQt : public QWidget, public CView {
    Q_OBJECT
public:
    explicit CViewQt(QWidget* parent = nullptr);
    ~CViewQt() override;

    // The nearest enclosing frame (the MDI child that holds this view).
    CFrameWnd* GetParentFrame() const override;

    // The framework's default: the document changed, so redraw.
    void OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) override;

    // Draws the view's content; 'printing' tells a printer page from the screen.
    virtual void OnDraw(QPainter& painter, bool printing);

    // A repeating timer per id; setting an id again restarts it with the new interval.
    // Returns the id (0 is not a valid id and starts nothing).
    unsigned SetTimer(unsigned id, unsigned ms);
    // False when no timer of that id runs.
    bool KillTimer(unsigned id);
    virtual void OnTimer(unsigned id) { (void)id; }

    // Called by the frame when its window goes, while the view still has its document.
    virtual void OnDestroy() {}

    // Called by the frame when its MDI child becomes active or stops being active.
    virtual void OnActivateView(bool activate, CView* activateView, CView* deactiveView);

    void Invalidate() { update(); }
    void UpdateWindow() { repaint(); }

    // The settings section of this view's window placement: its class name.
    // Empty (no placement kept) for a view class without its own runtime class.
    virtual std::string placementSection() const;
    // The placement a view has before any was saved. A view that keeps its placement
    // opens over the lower half of the MDI area's free client area, as the tables and
    // charts do; one that keeps none (nullopt) is placed by itself or the MDI area.
    virtual std::optional<WindowPlacement> defaultPlacement() const;

    // What the view needs to show itself: with no layout of its own, a view is a frame
    // round the widgets it holds (a table covering it, say), so it wants what they want.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The lower half of the MDI area's free client area; nullopt outside an MDI area.
    std::optional<WindowPlacement> lowerHalfPlacement() const;

private:
    NumberedTimers m_timers{this, [this](unsigned id) { OnTimer(id); }};
};
