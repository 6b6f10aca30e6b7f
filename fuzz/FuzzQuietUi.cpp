// Linked into every fuzz target: message boxes are answered silently, with the program's
// own texts registered, so a run's output holds only what libFuzzer reports.

#include "app/res/ProgramStrings.h"
#include "platform/framework/Ui.h"

namespace {

struct QuietUi {
    QuietUi() {
        RegisterProgramStrings();
        setUi(&ui);
    }
    NullUi ui;
};

QuietUi theQuietUi;

} // namespace
