#include "shell/AppContext.h"

#include <cassert>
#include <typeinfo>

#include "platform/base/Log.h"
#include "shell/Neighbours.h"
#include "shell/ResultDoc.h"
#include "shell/TemplateTable.h"

AppContext::~AppContext() {
    reset();
}

void AppContext::tie(CResultDoc*& holder, CResultDoc* table) {
    holder = table;
    table->RegisterOwnerPointer(&holder);
    std::erase_if(m_ties, [&](const auto& t) { return t.first == &holder; });
    m_ties.emplace_back(&holder, table);
}

void AppContext::forgetResults() {
    // A table still open would null its pointer when it closes, after this context may be
    // gone. A pointer set by hand (tests) was never tied and its table is not touched.
    for (const auto& [holder, table] : m_ties)
        if (*holder == table) table->ForgetOwnerPointer(holder);
    m_ties.clear();
    for (CResultDoc* AppContext::*table :
         {&AppContext::diameterResults, &AppContext::imageResults, &AppContext::voronoiResults,
          &AppContext::loopResults, &AppContext::slopeVelocityResults, &AppContext::measurementResults,
          &AppContext::fcfResults, &AppContext::chartResults})
        this->*table = nullptr;
}

void AppContext::reset() {
    forgetResults();
    liveLineScan = nullptr;
    liveView = nullptr;
    cameraDriver = nullptr;
    recordingDoc = nullptr;
    autoLoadView = nullptr;
    tav1Doc = nullptr;
    tav1 = nullptr;
    cameraControllers = nullptr;
    dimDoc = nullptr;
    xyChart = nullptr;
    cbvLimitChart = nullptr;
    traceProfile = nullptr;
    greyLevelChart = nullptr;
    histogramChart = nullptr;
    ReleaseTemplateHolders(*this);
    colourWeights = ColourWeights{};
    compressVideoOutput = false;
    displayContrast = DisplayContrast{};
}

IMovieCamera* AppContext::movieCamera() const {
    return cameraDriver != nullptr ? cameraDriver->movieCamera() : nullptr;
}

AppContext* contextOf(const CDocument& doc) {
    return dynamic_cast<AppContext*>(doc.GetContext());
}

AppContext& appContext(const CDocument& doc) {
    if (AppContext* own = contextOf(doc)) return *own;
    LogPrintf("programming error: a document (%s, \"%s\") was made without an application context\n",
              typeid(doc).name(), doc.GetTitle().c_str());
    assert(!"a document without an application context");
    // Nothing can be registered into it (without a results template no table opens), and
    // it is emptied at each use, so it carries nothing from one document to another.
    static AppContext none;
    none.reset();
    return none;
}
