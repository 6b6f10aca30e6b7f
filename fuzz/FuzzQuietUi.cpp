// Linked into every fuzz target: message boxes are answered silently, with the program's
// own texts registered, so a run's output holds only what libFuzzer reports.

#include "platform/framework/Ui.h"
#include "shell/res/ProgramStrings.h"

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
