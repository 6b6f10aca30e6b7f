#include "shell/AppContext.h"

#include <cassert>
#include <memory>
#include <typeinfo>

#include "platform/base/Log.h"
#include "shell/Neighbours.h"
#include "shell/TemplateTable.h"
#include "shell/VantrelApp.h"

AppContext::~AppContext() {
    reset();
}

void AppContext::reset() {
    forgetResults();
    static_cast<Devices&>(*this) = Devices{};
    static_cast<Registrations&>(*this) = Registrations{};
    ReleaseTemplateHolders(*this);
    static_cast<DisplaySettings&>(*this) = DisplaySettings{};
    static_cast<UserSettings&>(*this) = UserSettings{};
}

void AppContext::setProgram(CVantrelApp* app) {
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
    if (AppContext* own = contextOf(doc)) return *own;
    LogPrintf("programming error: a document (%s, \"%s\") was made without an application context\n",
              typeid(doc).name(), doc.GetTitle().c_str());
    assert(!"a document without an application context");
    // It goes on with an empty context of its own (no templates: what needs one does
    // nothing), which keeps what the document puts there and shares it with nobody.
    auto own = std::make_unique<AppContext>();
    AppContext& empty = *own;
    const_cast<CDocument&>(doc).AdoptContext(std::move(own));
    return empty;
}

DocumentOpeners& openersOf(const CDocument& doc) {
    return appContext(doc);
}
ResultTables& resultTablesOf(const CDocument& doc) {
    return appContext(doc);
}
Devices& devicesOf(const CDocument& doc) {
    return appContext(doc);
}
Registrations& registrationsOf(const CDocument& doc) {
    return appContext(doc);
}
Registrations* registrationsIfAny(const CDocument& doc) {
    return contextOf(doc);
}
DisplaySettings& displayOf(const CDocument& doc) {
    return appContext(doc);
}
UserSettings& userSettingsOf(const CDocument& doc) {
    return appContext(doc);
}
ISettingsStore* settingsStoreOf(const CDocument& doc) {
    return appContext(doc).program.settingsStore;
}
ICaptureControl* captureControlOf(const CDocument& doc) {
    return appContext(doc).program.captureControl;
}
IUiMode* uiModeOf(const CDocument& doc) {
    return appContext(doc).program.uiMode;
}
ICurrentExamination* currentExaminationOf(const CDocument& doc) {
    return appContext(doc).program.currentExamination;
}
ISubjectDatabase* subjectDatabaseOf(const CDocument& doc) {
    return appContext(doc).program.subjectDatabase;
}
