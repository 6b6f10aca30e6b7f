#pragma once
// A document a fuzz target makes carries a context, as the program's templates hand theirs
// one. Every document closes before its input is done and clears what it claimed there, so
// nothing carries from one input to the next.

#include "shell/AppContext.h"

template <class Doc> Doc* newFuzzDoc() {
    static AppContext context;
    auto* doc = new Doc; // deletes itself on close
    doc->SetContext(&context);
    return doc;
}
