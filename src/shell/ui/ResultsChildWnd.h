#pragma once
// The MDI child of a results table. Its view carries the two scroll bars and
// keeps the positions; the frame adds nothing else.

#include "platform/framework/qt/ChildFrameQt.h"

class CMDIResultsChildWnd : public CChildFrameQt {
    Q_OBJECT
public:
    explicit CMDIResultsChildWnd(QWidget* parent = nullptr) : CChildFrameQt(parent) {}
};
