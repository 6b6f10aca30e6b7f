#pragma once
// The results view: a table's grid with a heading row that stays on top, a
// mouse selection copied as tab-separated text, scrolling by rows and
// characters, and printing with a page header. Only the visible rows are drawn.

#include "platform/framework/qt/ViewQt.h"
#include "shell/ResultViewLogic.h"

class CCmdUI;
class QPrinter;
class QScrollBar;

class CResultView : public CViewQt {
    Q_OBJECT
    DECLARE_DYNAMIC(CResultView)
public:
    explicit CResultView(CResultDoc& doc, QWidget* parent = nullptr);

    CResultDoc& GetDocument() const { return m_logic.doc(); }
    ResultViewLogic& logic() { return m_logic; }
    QScrollBar* verticalBar() const { return m_vbar; }
    QScrollBar* horizontalBar() const { return m_hbar; }

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) override;
    void OnDraw(QPainter& painter, bool printing) override;
    std::optional<WindowPlacement> defaultPlacement() const override;

    // Scroll requests as the frame's bars send them.
    void OnVScroll(int code, int thumb = 0);
    void OnHScroll(int code, int thumb = 0);
    void UpdateScrollBars();

    // Prints every page on the printer; returns how many. The page is turned for a table
    // too wide for it and turned back afterwards, unless keepTurn (the print preview lays
    // its pages out on the printer's page once they are drawn).
    int PrintTo(QPrinter& printer, bool keepTurn = false);

    void OnEditCopy();
    void OnUpdateEditCopy(CCmdUI* cmd);
    void OnFilePrint();
    void OnFilePrintPreview();

    DECLARE_MESSAGE_MAP()

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void measure();
    void layoutBars();
    void postScroll(bool vertical, int code);

    ResultViewLogic m_logic;
    QScrollBar* m_vbar;
    QScrollBar* m_hbar;
    bool m_syncingBars = false;
    bool m_bottomPosted = false;
};
