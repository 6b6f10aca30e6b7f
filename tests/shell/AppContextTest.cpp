// The application context: which one a document reaches, results tables that outlive the
// context they were opened through, and what a reset lets go of.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/ResultDoc.h"
#include "shell/VantrelApp.h"
#include "support/LogCapture.h"
#include "support/ScriptedUi.h"

namespace {

constexpr unsigned kResultsId = 10023;

// A results table that declares every part of the context, so that it may reach each one.
class EveryPartDoc : public CResultDoc {
public:
    static constexpr ContextParts kContextParts{ContextPart::Openers,        ContextPart::ResultTables,
                                                ContextPart::Devices,        ContextPart::Registrations,
                                                ContextPart::Display,        ContextPart::UserSettings,
                                                ContextPart::SettingsStore,  ContextPart::CaptureControl,
                                                ContextPart::UiMode,         ContextPart::CurrentExamination,
                                                ContextPart::SubjectDatabase};
    unsigned contextParts() const override { return kContextParts.bits(); }
};

// One that declares the current examination, and a class below it that declares the display
// settings on top of its base's, and no more.
class ExaminationDoc : public CResultDoc {
public:
    static constexpr ContextParts kContextParts =
        CResultDoc::kContextParts | ContextParts{ContextPart::CurrentExamination};
    unsigned contextParts() const override { return kContextParts.bits(); }
};
class DisplayOnlyDoc : public ExaminationDoc {
public:
    static constexpr ContextParts kContextParts =
        ExaminationDoc::kContextParts | ContextParts{ContextPart::Display};
    unsigned contextParts() const override { return kContextParts.bits(); }
};

// And each narrow part it reaches is that context's, not the application's.
TEST(AppContext, ADocumentReachesTheContextItWasGiven) {
    EveryPartDoc doc;
    auto app = std::make_unique<CVantrelApp>();
    AppContext own;
    doc.SetContext(&own);
    EXPECT_EQ(&appContext(doc), &own);
    EXPECT_EQ(contextOf(doc), &own);

    CDocTemplate charts(10024, "\nChart\n\n\n\n\n", RUNTIME_CLASS(CResultDoc));
    own.chartTemplate = &charts;
    own.compressVideoOutput = true;
    own.setProgram(app.get());
    EXPECT_EQ(openersOf(doc).chartTemplate, &charts);
    EXPECT_TRUE(displayOf(doc).compressVideoOutput);
    EXPECT_EQ(settingsStoreOf(doc), app.get());
    EXPECT_EQ(captureControlOf(doc), app.get());
    EXPECT_EQ(uiModeOf(doc), app.get());
    EXPECT_EQ(currentExaminationOf(doc), app.get());
    EXPECT_EQ(subjectDatabaseOf(doc), app.get());
    EXPECT_EQ(openersOf(doc).fileOpener, app.get());
    const AppContext& theirs = app->context();
    EXPECT_EQ(&resultTablesOf(doc), static_cast<const ResultTables*>(&own));
    EXPECT_NE(&resultTablesOf(doc), static_cast<const ResultTables*>(&theirs));
    EXPECT_EQ(&devicesOf(doc), static_cast<const Devices*>(&own));
    EXPECT_EQ(&registrationsOf(doc), static_cast<const Registrations*>(&own));
    EXPECT_EQ(registrationsIfAny(doc), static_cast<const Registrations*>(&own));
    EveryPartDoc loose;
    EXPECT_EQ(registrationsIfAny(loose), nullptr);
}

// A document made without a context is a programming error: a debug build stops on it; a
// release build logs it once and goes on with an empty context of the document's own, never
// the application object's nor another document's.
TEST(AppContext, ADocumentWithoutAContextNeverReachesTheApplications) {
    CDocTemplate images(10002, "\nImage\n\n\n\n\n", RUNTIME_CLASS(CResultDoc));
    EveryPartDoc loose;
    loose.SetTitle("loose");
    auto app = std::make_unique<CVantrelApp>();
    app->context().imageTemplate = &images;
    EXPECT_EQ(contextOf(loose), nullptr);
    EXPECT_DEBUG_DEATH(appContext(CResultDoc()), "without an application context");
#ifdef NDEBUG
    LogCapture log;
    AppContext& none = appContext(loose);
    EXPECT_NE(&none, &app->context());
    EXPECT_EQ(none.imageTemplate, nullptr);
    EXPECT_TRUE(log.contains("without an application context")) << log.text();
    EXPECT_TRUE(log.contains("\"loose\"")) << log.text();
    // It keeps that one: what it registers stays while it reaches another part, and it is
    // told once.
    EXPECT_EQ(contextOf(loose), &none);
    displayOf(loose).compressVideoOutput = true;
    EXPECT_EQ(devicesOf(loose).cameraDriver, nullptr);
    EXPECT_EQ(openersOf(loose).imageTemplate, nullptr);
    EXPECT_TRUE(displayOf(loose).compressVideoOutput);
    const std::string told = log.text();
    size_t times = 0;
    for (size_t at = told.find("without an application context"); at != std::string::npos;
         at = told.find("without an application context", at + 1))
        ++times;
    EXPECT_EQ(times, 1u) << told;
    // Another such document has its own.
    EveryPartDoc other;
    EXPECT_NE(&appContext(other), &none);
    EXPECT_FALSE(displayOf(other).compressVideoOutput);
#endif
    app->context().imageTemplate = nullptr;
}

// A part the document's class did not declare is a programming error: a debug build stops
// on it; a release build logs it once per class and part and still hands the part over.
TEST(AppContext, APartTheDocumentDidNotDeclareIsRefused) {
    AppContext own;
    DisplayOnlyDoc doc;
    doc.SetTitle("narrow");
    doc.SetContext(&own);
    EXPECT_TRUE(ContextParts::fromBits(doc.contextParts()).contains(ContextPart::CurrentExamination))
        << "a derived class keeps its base's parts";
    EXPECT_FALSE(ContextParts::fromBits(doc.contextParts()).contains(ContextPart::Devices));
    EXPECT_DEBUG_DEATH(devicesOf(doc), "without declaring it");
    EXPECT_DEBUG_DEATH(registrationsIfAny(doc), "without declaring it");
#ifdef NDEBUG
    LogCapture log;
    EXPECT_EQ(&displayOf(doc), static_cast<const DisplaySettings*>(&own));
    EXPECT_EQ(currentExaminationOf(doc), nullptr);
    EXPECT_FALSE(log.contains("programming error")) << log.text();
    EXPECT_EQ(&openersOf(doc), static_cast<const DocumentOpeners*>(&own));
    EXPECT_EQ(&openersOf(doc), static_cast<const DocumentOpeners*>(&own));
    EXPECT_EQ(userSettingsOf(doc).useDustMask, UserSettings{}.useDustMask);
    const std::string told = log.text();
    EXPECT_NE(told.find("uses the context's openers without declaring it"), std::string::npos) << told;
    EXPECT_NE(told.find("uses the context's user settings without declaring it"), std::string::npos) << told;
    EXPECT_NE(told.find("\"narrow\""), std::string::npos) << told;
    EXPECT_EQ(told.find("openers without"), told.rfind("openers without")) << "told once: " << told;
    EXPECT_EQ(told.find("display settings"), std::string::npos) << told;
#endif
}

TEST(AppContext, DocumentsOfItsTemplatesReachIt) {
    ScriptedUi user;
    ScopedUi installed(user);
    CVantrelApp app;
    AppContext other;
    CDocTemplate tables(kResultsId, LoadStringText(kResultsId), RUNTIME_CLASS(CResultDoc));
    tables.setContext(&other);
    other.resultsTemplate = &tables;
    other.OpenImageResults();
    ASSERT_NE(other.imageResults, nullptr);
    EXPECT_EQ(&appContext(*other.imageResults), &other);
    EXPECT_EQ(app.context().imageResults, nullptr);
    other.imageResults->OnCloseDocument();
    EXPECT_EQ(other.imageResults, nullptr);
}

// A table opened through a context stays open after the context lets it go (reset, or
// the context's end); closing it then must leave the context's pointers alone.
TEST(AppContext, ATableThatOutlivesItsContextDoesNotReachBackIntoIt) {
    ScriptedUi user;
    ScopedUi installed(user);
    CDocTemplate tables(kResultsId, LoadStringText(kResultsId), RUNTIME_CLASS(CResultDoc));
    CResultDoc byHand;
    CResultDoc* diameter = nullptr;
    CResultDoc* measurement = nullptr;
    {
        auto context = std::make_unique<AppContext>();
        context->resultsTemplate = &tables;
        context->OpenDiameterResults();
        context->OpenMeasurementResults(nullptr);
        diameter = context->diameterResults;
        measurement = context->measurementResults;
        ASSERT_NE(diameter, nullptr);
        ASSERT_NE(measurement, nullptr);

        context->reset();
        EXPECT_EQ(context->diameterResults, nullptr);
        EXPECT_EQ(context->resultsTemplate, nullptr);
        context->diameterResults = &byHand;
        diameter->OnCloseDocument();
        EXPECT_EQ(context->diameterResults, &byHand) << "the closed table nulled a pointer it no longer owns";
        // A pointer set by hand is never told anything: the context ends without touching it.
        context->measurementResults = &byHand;
    }
    ASSERT_EQ(tables.documents().size(), 1u);
    measurement->SetModifiedFlag(false);
    measurement->OnCloseDocument();
    EXPECT_TRUE(tables.documents().empty());
}

// The camera driver and the recording document it holds belong to the program that opened
// them: a reset (the one before every test) lets go of both.
TEST(AppContext, AResetLetsGoOfTheCameraDriverAndTheRecordingDocument) {
    struct Camera : ICameraDriver {
        IMovieCamera* movieCamera() override { return nullptr; }
        bool fgIsGrabbing() override { return true; }
        int fgWaitFrame() override { return kFrameWaitNothing; }
        int fgTriggerPending() override { return 0; }
        bool fgIsRecording() override { return true; }
        int fgCheckRecordError() override { return 1; }
    } camera;
    struct Recording : IRecordingDoc {
        void StartRecording() override {}
        void StopRecording() override {}
        void OnImageSequenceSettings() override {}
    } recording;
    CVantrelApp program;
    AppContext context;
    context.cameraDriver = &camera;
    context.recordingDoc = &recording;
    context.compressVideoOutput = true;
    context.colourWeights.red = 0.9;
    context.doppler.cbvMethod = 4;
    context.artifactFilter.lowAction = 0;
    context.setProgram(&program);
    context.reset();
    EXPECT_EQ(context.cameraDriver, nullptr);
    EXPECT_EQ(context.recordingDoc, nullptr);
    // The display and user settings go back to their defaults; the program behind it stays.
    EXPECT_FALSE(context.compressVideoOutput);
    EXPECT_EQ(context.colourWeights.red, ColourWeights{}.red);
    EXPECT_EQ(context.doppler, DopplerSettings{});
    EXPECT_EQ(context.artifactFilter.lowAction, ArtifactFilterSettings{}.lowAction);
    EXPECT_EQ(context.program.settingsStore, &program);
    EXPECT_EQ(context.program.captureControl, &program);
    EXPECT_EQ(context.program.uiMode, &program);
    EXPECT_EQ(context.program.currentExamination, &program);
    EXPECT_EQ(context.program.subjectDatabase, &program);
    EXPECT_EQ(context.fileOpener, &program);
    // Taken away, every part goes.
    context.setProgram(nullptr);
    EXPECT_EQ(context.program.settingsStore, nullptr);
    EXPECT_EQ(context.program.captureControl, nullptr);
    EXPECT_EQ(context.program.uiMode, nullptr);
    EXPECT_EQ(context.program.currentExamination, nullptr);
    EXPECT_EQ(context.program.subjectDatabase, nullptr);
    EXPECT_EQ(context.fileOpener, nullptr);
}

} // namespace
