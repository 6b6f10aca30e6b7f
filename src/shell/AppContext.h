#pragma once
// The application context: what the program's documents, views and commands share
// beyond their own state. The application object owns one; every template the program
// registers carries it to the documents it makes. It is the sum of narrow parts, and a
// document or view reaches only the part it needs (openersOf, resultTablesOf, devicesOf,
// registrationsOf, displayOf, userSettingsOf, and the program's parts: settingsStoreOf,
// captureControlOf, uiModeOf, currentExaminationOf, subjectDatabaseOf): the whole is the
// shell's and the tests'. Each accessor hands over only a part the document's class
// declared (ContextParts.h); another is a programming error, logged once per class and
// part (and a debug build stops), while a release build still hands it over.

#include "platform/framework/Document.h"
#include "shell/ContextParts.h"
#include "shell/Devices.h"
#include "shell/DisplaySettings.h"
#include "shell/DocumentOpeners.h"
#include "shell/Registrations.h"
#include "shell/ResultTables.h"
#include "shell/UserSettings.h"

class CVantrelApp;
class ICaptureControl;
class ICurrentExamination;
class ISettingsStore;
class ISubjectDatabase;
class IUiMode;

// What the documents ask of the program itself, one narrow interface of Neighbours.h each.
struct ProgramParts {
    ISettingsStore* settingsStore = nullptr;
    ICaptureControl* captureControl = nullptr;
    IUiMode* uiMode = nullptr;
    ICurrentExamination* currentExamination = nullptr;
    ISubjectDatabase* subjectDatabase = nullptr;
};

class AppContext : public CDocContext,
                   public DocumentOpeners,
                   public ResultTables,
                   public Devices,
                   public Registrations,
                   public DisplaySettings,
                   public UserSettings {
public:
    AppContext() = default;
    // Forgets the results tables still open and deletes the templates it owns.
    ~AppContext() override;
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // What the documents ask of the program itself (its settings, the instrument capture, its
    // modes, the examination and its database): the application object installs itself as
    // it is made; null in a context no program stands behind. A reset keeps them.
    ProgramParts program;

    // The application object behind every part of program and behind the openers' File
    // Open; null takes them all away.
    void setProgram(CVantrelApp* app);

    // Back to the start: every table pointer null (the tables stay open, no longer tied to
    // it), no device, nothing registered, the templates released as ReleaseTemplateHolders
    // does, and the display and user settings at their defaults.
    void reset();
};

// The context a document was made with: its template hands it over, and whoever makes a
// document outside a template gives it one. One without is a programming error: it is
// logged once (and stops a debug build), and the document is given an empty context of its
// own, no templates and no tables, so what needs them does nothing.
AppContext& appContext(const CDocument& doc);
// The context a document was made with; null for none, without a word.
AppContext* contextOf(const CDocument& doc);
