#pragma once
// The owners of the settings that CVantrelApp::LoadSettings reads, each with its table,
// for tests of what the application loads and saves. Every table of the program, these
// included, is in the settings registry.

#include "shell/Settings.h"
#include "shell/VantrelApp.h"
#include "signal/DopplerSettings.h"
#include "support/SettingsTestSupport.h"

// f(table, object) for each owner, in the order LoadSettings reads them.
template <class F> void forEachAppSettingsOwner(CVantrelApp& app, F&& f) {
    f(moduleSettingsTable(), app.context().modules);
    f(dopplerSettingsTable(), app.context().doppler);
    f(colourWeightsTable(), app.context().colourWeights);
    f(recordSettingsTable(), app.context().record);
    f(appSettingsTable(), static_cast<AppSettings&>(app));
    f(paletteLimitsTable(), app.context().displayContrast.limits);
}
