/*
 * Implements the application context: its teardown and reset, installing the program object,
 * finding a document's context, and the per-part accessors. Every accessor first passes the
 * document through declared, which checks the part against the bits of its class's contextParts
 * and logs a missing one once per class and part. It then goes through appContext, which gives a
 * document without a context an empty one of its own. The program's parts come back as raw
 * pointers, null when no program was installed.
 */
#include "shell/AppContext.h"

#include <cassert>
#include <memory>
#include <mutex>
#include <set>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "platform/base/Log.h"
#include "shell/Neighbours.h"
#include "shell/TemplateTable.h"
#include "shell/VantrelApp.h"

// Resetting on destruction lets go of the open tables and releases the templates, as the header
// promises.
AppContext::~AppContext() {
    reset();
}

void AppContext::reset() {
    // The open tables are let go first; program and fileOpener are never touched here, so a reset
    // keeps the installed program object.
    forgetResults();
    // Each base is overwritten by a freshly made default, so only the bases named in these lines
    // change.
    static_cast<Devices&>(*this) = Devices{};
    static_cast<Registrations&>(*this) = Registrations{};
    ReleaseTemplateHolders(*this);
    static_cast<DisplaySettings&>(*this) = DisplaySettings{};
    static_cast<UserSettings&>(*this) = UserSettings{};
}

void AppContext::setProgram(CVantrelApp* app) {
    // One object serves all five interfaces, so passing null clears all five and the opener alike.
    program = ProgramParts{app, app, app, app, app};
    fileOpener = app;
}

IMovieCamera* Devices::movieCamera() const {
    return cameraDriver != nullptr ? cameraDriver->movieCamera() : nullptr;
}

AppContext* contextOf(const CDocument& doc) {
    return dynamic_cast<AppContext*>(doc.GetContext());
}

AppContext& appContext(const CDocument& doc) {
    // The lookup is a dynamic_cast on the document's context, so a context of any other type
    // counts as none.
    if (AppContext* own = contextOf(doc)) return *own;
    LogPrintf("programming error: a document (%s, \"%s\") was made without an application context\n",
              typeid(doc).name(), doc.GetTitle().c_str());
    // In a release build assert does nothing and the fallback below runs.
    assert(!"a document without an application context");
    // It goes on with an empty context of its own (no templates: what needs one does
    // nothing), which keeps what the document puts there and shares it with nobody.
    auto own = std::make_unique<AppContext>();
    // The reference is taken before the unique_ptr moves into the document, which then owns the
    // context; later calls find it through contextOf, so the log fires once per document.
    AppContext& empty = *own;
    const_cast<CDocument&>(doc).AdoptContext(std::move(own));
    return empty;
}

const char* contextPartName(ContextPart part) {
    switch (part) {
    case ContextPart::Openers:
        return "openers";
    case ContextPart::ResultTables:
        return "results tables";
    case ContextPart::Devices:
        return "devices";
    case ContextPart::Registrations:
        return "registrations";
    case ContextPart::Display:
        return "display settings";
    case ContextPart::UserSettings:
        return "user settings";
    case ContextPart::SettingsStore:
        return "settings store";
    case ContextPart::CaptureControl:
        return "capture control";
    case ContextPart::UiMode:
        return "UI mode";
    case ContextPart::CurrentExamination:
        return "current examination";
    case ContextPart::SubjectDatabase:
        return "subject database";
    }
    // Reached only for a value outside the listed parts, such as one cast from a stray integer.
    return "unknown part";
}

namespace {

// A part the document's class did not declare is a programming error: logged once per
// class and part (and a debug build stops); a release build still hands the part over.
const CDocument& declared(const CDocument& doc, ContextPart part) {
    // A declared part returns at once, without taking the lock.
    if (ContextParts::fromBits(doc.contextParts()).contains(part)) return doc;
    static std::mutex guard;
    static std::set<std::pair<std::type_index, ContextPart>> told;
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(guard);
        // The mutex makes checking and inserting one step; emplace reports true only for the first
        // insertion of a class and part, so the line is logged once per pair, while the assert
        // below fires every time.
        first = told.emplace(std::type_index(typeid(doc)), part).second;
    }
    if (first)
        LogPrintf("programming error: a document (%s, \"%s\") uses the context's %s without declaring it\n",
                  typeid(doc).name(), doc.GetTitle().c_str(), contextPartName(part));
    assert(!"a document uses a part of its context without declaring it");
    return doc;
}

} // namespace

DocumentOpeners& openersOf(const CDocument& doc) {
    // declared returns the same document, so it only adds the check; the context converts to the
    // part's base class.
    return appContext(declared(doc, ContextPart::Openers));
}
ResultTables& resultTablesOf(const CDocument& doc) {
    return appContext(declared(doc, ContextPart::ResultTables));
}
Devices& devicesOf(const CDocument& doc) {
    return appContext(declared(doc, ContextPart::Devices));
}
Registrations& registrationsOf(const CDocument& doc) {
    return appContext(declared(doc, ContextPart::Registrations));
}
Registrations* registrationsIfAny(const CDocument& doc) {
    // Unlike the others, a document without a context gives null with no log, though the
    // declaration check still runs.
    return contextOf(declared(doc, ContextPart::Registrations));
}
DisplaySettings& displayOf(const CDocument& doc) {
    return appContext(declared(doc, ContextPart::Display));
}
UserSettings& userSettingsOf(const CDocument& doc) {
    return appContext(declared(doc, ContextPart::UserSettings));
}
ISettingsStore* settingsStoreOf(const CDocument& doc) {
    // Null when no program was installed, so the caller must check it.
    return appContext(declared(doc, ContextPart::SettingsStore)).program.settingsStore;
}
ICaptureControl* captureControlOf(const CDocument& doc) {
    return appContext(declared(doc, ContextPart::CaptureControl)).program.captureControl;
}
IUiMode* uiModeOf(const CDocument& doc) {
    return appContext(declared(doc, ContextPart::UiMode)).program.uiMode;
}
ICurrentExamination* currentExaminationOf(const CDocument& doc) {
    return appContext(declared(doc, ContextPart::CurrentExamination)).program.currentExamination;
}
ISubjectDatabase* subjectDatabaseOf(const CDocument& doc) {
    return appContext(declared(doc, ContextPart::SubjectDatabase)).program.subjectDatabase;
}
