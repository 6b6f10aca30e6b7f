/*
 * The chart document: it routes its commands, keeps the persisted chart settings, reads and writes
 * chart files, and handles save-a-copy mode. Opening reports empty traces and partial reads in one
 * box. It also remembers the path of a file read only in part, so a later save over that same file
 * asks first; a successful save there clears the remembered path. With kSaveWritesCopy set, Save
 * and Save As write a new file each time and then offer to open it. Settings load on New and are
 * saved on Close through a registered table.
 */
#include "charts/ZchartDoc.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "charts/ChartMarker.h"
#include "charts/ZchartDocDialogs.h"
#include "platform/base/Log.h"
#include "platform/framework/Archive.h"
#include "platform/framework/StandardIds.h"
#include "platform/framework/Ui.h"
#include "platform/framework/WinApp.h"
#include "platform/profile/SettingsRegistry.h"
#include "shell/DocumentOpeners.h"
#include "shell/Neighbours.h"
#include "shell/UserSettings.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "signal/GoldenSearch.h"
#include "signal/ZZTrace.h"

IMPLEMENT_DYNCREATE(ZchartDoc, CdbDocument)

BEGIN_MESSAGE_MAP(ZchartDoc, CdbDocument)
ON_COMMAND(ID_SETTINGS_EDIT_NEW_MARKS, OnEditNewMarks)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_EDIT_NEW_MARKS, OnUpdateEditNewMarks)
ON_COMMAND(ID_EDIT_CLEAR_TRACES, OnClearTraces)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
ON_COMMAND(ID_GOLDEN_SEARCH_TEST, OnGoldenSearchTest)
END_MESSAGE_MAP()

namespace {

// Each entry binds a key in the "chartdoc" section to a field of ChartDocSettings. LoadSettings
// and SaveSettings both go through this table.
constexpr SettingEntry<ChartDocSettings> kChartDocSettings[] = {
    {"chartdoc", "circular", &ChartDocSettings::circular},
    {"chartdoc", "NoPtsToSample", &ChartDocSettings::NoPtsToSample},
    {"chartdoc", "lastTCradio", &ChartDocSettings::lastTCradio},
    {"chartdoc", "lastTC", &ChartDocSettings::lastTC},
    {"chartdoc", "tc", &ChartDocSettings::tc},
};

// The text of a partial read, for the message (with the cause) and the save question.
std::string partialReadText(const std::string& path, const std::string& cause = {}) {
    // A non-empty cause is inserted as its own line between the two fixed sentences.
    return "The chart " + path + " could not be read completely: only part of it was loaded.\n" +
           (cause.empty() ? std::string() : cause + "\n") +
           "Saving it under the same name would replace the file with what was read.";
}

bool samePath(const std::string& a, const std::string& b) {
    // Both paths are made full before comparing, so a relative name and an absolute name for the
    // same file match.
    return AfxFullPath(a) == AfxFullPath(b);
}

} // namespace

SettingsTable<ChartDocSettings> chartDocSettingsTable() {
    return kChartDocSettings;
}

namespace {
// Registers the table under its name during static initialisation.
const SettingsRegistrar kRegistered("chartDocSettingsTable", chartDocSettingsTable);
} // namespace

ZchartDoc::ZchartDoc() = default;

ZchartDoc::~ZchartDoc() = default;

void ZchartDoc::OnContextSet() {
    CdbDocument::OnContextSet();
    // Handed none (a template without a context): the empty context the document is given
    // when it first asks has both at their start already.
    if (GetContext() == nullptr) return;
    ChartUserSettings& charts = chartUserSettings();
    // Once a context is set, the marks-editing toggle is set to 0 and the Y-axis link to 1.
    charts.editNewMarks = 0;
    charts.linkYAxes = 1;
}

// ---------------------------------------------------------------------------
// Framework overrides

void ZchartDoc::Serialize(CArchive& ar) {
    content.Serialize(ar);
    if (ar.IsLoading()) content.noteBytesLeft(ar);
}

void ZchartDoc::DeleteContents() {
    // Traces are deleted from the last slot down, so no deletion shifts a slot still to be
    // visited; RemoveAll then empties the array itself.
    for (intptr_t slot = content.traces.GetSize() - 1; slot >= 0; --slot)
        DeleteTraceAt(slot, false);
    content.traces.RemoveAll();
    DeleteAllMarkers();
    UpdateAllViews(nullptr);
}

bool ZchartDoc::OnNewDocument() {
    RestoreWorkingDirectory();
    if (!CdbDocument::OnNewDocument()) return false;
    // A new document forgets any partially read path, so its saves are never questioned.
    m_partialPath.clear();
    return LoadSettings();
}

bool ZchartDoc::OnOpenDocument(const std::string& path) {
    std::string full = path;
    if (full.find_first_of("/\\") == std::string::npos) full = LoadWorkingDirectory() + full;
    // The path is cleared before the read, so a failed open leaves no stale path.
    m_partialPath.clear();
    if (!CdbDocument::OnOpenDocument(full)) return false;
    SaveWorkingDirectory(full.c_str());
    // One box for whatever damage the read met, naming the file and what was wrong.
    std::string damage;
    if (!content.emptyTraces.empty()) {
        LogPrintf("chart: %s holds no samples for %s\n", full.c_str(), content.emptyTraces.c_str());
        damage = "No samples are stored for " + content.emptyTraces + ".";
    }
    if (!content.partialReason.empty()) {
        m_partialPath = full;
        LogPrintf("chart: %s read only in part: %s\n", full.c_str(), content.partialReason.c_str());
        if (!damage.empty()) damage = "\n" + damage;
        // The partial-read reason comes first and the empty-traces note goes on the next line. For
        // example: "The file is damaged: truncated.\nNo samples are stored for T2."
        damage = "The file is damaged: " + content.partialReason + "." + damage;
        ui().MessageBox(partialReadText(full, damage), MB_OK | MB_ICONEXCLAMATION);
    } else if (!damage.empty()) {
        ui().MessageBox("The chart " + full + " is damaged.\n" + damage, MB_OK | MB_ICONEXCLAMATION);
    }
    // The open succeeds despite the damage, and whatever was read stays loaded.
    return true;
}

bool ZchartDoc::OnSaveDocument(const std::string& path) {
    // The question is asked only when saving over the very file that was read in part, and its
    // default answer is No.
    if (!m_partialPath.empty() && samePath(path, m_partialPath)) {
        const int answer = ui().MessageBox(partialReadText(path) + "\n\nReplace it anyway?",
                                           MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
        if (answer != IDYES) {
            LogPrintf("chart: save over %s, which was read only in part, declined\n", path.c_str());
            return false;
        }
    }
    if (!CdbDocument::OnSaveDocument(path)) return false;
    // After a successful save over that file, the file matches the document, so the question is
    // not asked again.
    if (!m_partialPath.empty() && samePath(path, m_partialPath)) m_partialPath.clear();
    // savedPath records where the last save went; askToOpenCopy offers to open that file.
    savedPath = path;
    SaveWorkingDirectory(path.c_str());
    return true;
}

void ZchartDoc::OnCloseDocument() {
    SaveSettings();
    CdbDocument::OnCloseDocument();
}

bool ZchartDoc::DoSave(const std::string& path, bool replace) {
    // In copy mode, every DoSave is made with replace false, whatever the caller asked.
    if (flags & kSaveWritesCopy) replace = false;
    return CdbDocument::DoSave(path, replace);
}

void ZchartDoc::OnFileSave() {
    if (!saveCopyCommand()) CdbDocument::OnFileSave();
}

void ZchartDoc::OnFileSaveAs() {
    if (!saveCopyCommand()) CdbDocument::OnFileSaveAs();
}

bool ZchartDoc::saveCopyCommand() {
    // savedPath is cleared first, so askToOpenCopy offers only a copy written by this command. A
    // true result means the command was handled here and the base Save or Save As must not run.
    savedPath.clear();
    if (!(flags & kSaveWritesCopy)) return false;
    saveCopy();
    askToOpenCopy();
    return true;
}

bool ZchartDoc::DoFileSave() {
    // In copy mode, a framework-driven save also writes a new file instead of saving to the
    // document's own path.
    if (!(flags & kSaveWritesCopy)) return CdbDocument::DoFileSave();
    return saveCopy();
}

bool ZchartDoc::saveCopy() {
    // Every copy is a new file: its name is asked each time (the dialog asks before writing
    // over one), and it is filed under the examination current now, not the one of the
    // copy before.
    const std::string own = m_strPathName;
    // The document's own path name is saved before SaveAsNewFile and restored afterwards, so the
    // document keeps its name after the copy.
    const bool ok = SaveAsNewFile();
    m_strPathName = own;
    return ok;
}

void ZchartDoc::askToOpenCopy() {
    if (!(flags & kSaveWritesCopy) || savedPath.empty()) return;
    if (ui().MessageBox(11077, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // The copy is opened only when the document has a file opener.
    if (IFileOpener* files = openersOf(*this).fileOpener) files->openDocument(savedPath);
}

// ---------------------------------------------------------------------------
// Settings

bool ZchartDoc::LoadSettings() {
    // Fields are widened to the table's types (bool to int, float to double) for the load and
    // narrowed back afterwards.
    const ChartDocSettings current{circular ? 1 : 0, unsigned(NoPtsToSample), lastTCradio, double(lastTC),
                                   tc};
    ChartDocSettings s = current;
    loadSettings(chartDocSettingsTable(), s, current);
    circular = s.circular != 0;
    NoPtsToSample = int32_t(s.NoPtsToSample);
    lastTCradio = s.lastTCradio;
    lastTC = float(s.lastTC);
    tc = s.tc;
    return true;
}

bool ZchartDoc::SaveSettings() {
    const ChartDocSettings s{circular ? 1 : 0, unsigned(NoPtsToSample), lastTCradio, double(lastTC), tc};
    saveSettings(chartDocSettingsTable(), s);
    return true;
}

// ---------------------------------------------------------------------------
// Monitoring

bool ZchartDoc::StartMonitor(IChartView*) {
    // A circular chart restarts filling at position 0 on each start; a linear chart keeps its fill
    // position.
    if (circular) fillPosition = 0;
    SetModifiedFlag();
    running = true;
    return true;
}

bool ZchartDoc::StopMonitor() {
    running = false;
    return true;
}

// ---------------------------------------------------------------------------
// Commands

void ZchartDoc::OnEditNewMarks() {
    int& editNewMarks = chartUserSettings().editNewMarks;
    // Logical not flips the setting between 0 and 1; any nonzero value becomes 0.
    editNewMarks = !editNewMarks;
}

void ZchartDoc::OnUpdateEditNewMarks(CCmdUI* cmd) {
    cmd->SetCheck(chartUserSettings().editNewMarks ? 1 : 0);
}

void ZchartDoc::OnClearTraces() {
    ClearTraces(true);
}

void ZchartDoc::OnGoldenSearchTest() {
    ZZTrace* trace = content.TraceAt(0);
    // Only the first trace is searched, and only when it has samples.
    if (!trace || !trace->data || trace->data->count == 0) return;
    const CdataVect& data = *trace->data;
    // The count is capped at INT32_MAX because the search works in int32 positions.
    const int32_t count = int32_t(std::min<uint32_t>(data.count, INT32_MAX));
    CGoldenSearch search;
    search.minRange = 1;
    int32_t position = search.Start(0, count);
    double value = 0.0;
    int steps = 0;
    // The search settles within a few dozen steps; the bound only guards the loop.
    for (int guard = 0; guard < 10000; ++guard) {
        // The clamp keeps each position the search proposes inside 0..count-1 before its value is
        // read.
        value = data.getValue(uint32_t(std::clamp(position, 0, count - 1)));
        const int32_t next = search.Next(value);
        ++steps;
        // The search counts as settled when it proposes the position it was just given.
        if (next == position) break;
        position = next;
    }
    char text[128];
    // The box shows the final position, the value read there and the number of steps taken.
    std::snprintf(text, sizeof text, "x=%i val=%f n=%i", position, value, steps);
    ui().MessageBox(text, MB_OK);
}
