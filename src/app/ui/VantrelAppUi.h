#pragma once
// The application object with its windows: settings and program files come
// from the model, the main frame from Qt.

#include "app/VantrelApp.h"

class CVantrelAppUi : public CVantrelApp {
public:
    bool InitInstance() override;
    int ExitInstance() override;
};
