#pragma once
// What the flow-computation tests share: the results, FCF and video templates the run
// opens its documents through (without windows), and the FCF results table closed after.

#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/VantrelApp.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDoc.h"
#include "video/FcfDoc.h"

class FcfRunFixture : public ZBasicDocFixture {
protected:
    // The application object whose context the documents made here reach.
    CVantrelApp app;
    AppContext& context = app.context();

    FcfRunFixture() {
        context.resultsTemplate = &results;
        context.resultsTemplate->setContext(&context);
        context.fcfTemplate = &fcfTemplate;
        context.fcfTemplate->setContext(&context);
        context.videoTemplate = &videoTemplate;
        context.videoTemplate->setContext(&context);
    }
    ~FcfRunFixture() override {
        if (context.fcfResults != nullptr) {
            context.fcfResults->SetModifiedFlag(false);
            context.fcfResults->OnCloseDocument();
        }
    }

    CDocTemplate results{10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc)};
    CDocTemplate fcfTemplate{10013, LoadStringText(10013), RUNTIME_CLASS(fcfdoc)};
    CDocTemplate videoTemplate{10021, LoadStringText(10021), RUNTIME_CLASS(CDynaCapDoc)};
};
