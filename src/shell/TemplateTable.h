#pragma once
// The document types the program registers at start-up, one row each, in the order
// that decides which type opens a file whose extension several share (the first match
// wins: ".zz1" opens as a chart, ".vt1" as an image).
//
// A row is registered when its module switches allow it and its document class is
// linked into the program (found by runtime-class name). A subsystem that builds a
// document class therefore only links it and, in its ui library, attaches its view
// with registerViewFactory; nothing here changes.

#include <functional>
#include <span>
#include <string>

#include "shell/AppContext.h"

class CDocTemplate;
class CMDIFrameWnd;
class CWinApp;

// What decides whether a row is registered.
struct TemplateSwitches {
    int tavEN = 0;
    int vantrelEN = 0;
    int dynacapEN = 0;
    int fgmode = 0;
    bool tav1Opened = false; // the instrument input opened at start-up
};

struct DocTemplateRow {
    bool (*condition)(const TemplateSwitches&);
    unsigned resourceId;       // document string (string table) and menu
    const char* documentClass; // runtime-class names
    const char* frameClass;
    const char* viewClass;
    CDocTemplate* AppContext::*holder; // null: the context keeps no pointer to it
    bool inTemplateList;               // false: kept out of the manager's list, deleted at exit
};

// The program's rows, in registration order.
std::span<const DocTemplateRow> DocTemplateRows();

// The command families a document may go without (each its own class, a member of the
// document's class that it makes or leaves null). The families every document of a class
// has are plain members and are not listed.
enum class CommandFamily : unsigned {
    PixelStepCommands = 1u << 0,   // the pixel steps on the one picture
    StillImageCommands = 1u << 1,  // Bin, Import and the other commands of a still image
    MovieImportCommands = 1u << 2, // import of a movie file as the video's movie
};

// Whether documentClass's row of the family table (kFamilyRows, one row for each document
// type that may make a family of CommandFamily) gives it family; false for a class without
// a row. The constructors ask it, handed the runtime class of what they make.
bool hasCommandFamily(const char* documentClass, CommandFamily family);

// Registers the rows whose condition holds and whose document class is known, in
// order, each template carrying context to its documents, and sets the context's
// holders; a holder whose row is not registered is null. The list's templates are owned
// by the application's document manager, the others by the context. Returns how many
// were registered.
int RegisterDocTemplates(CWinApp& app, AppContext& context, const TemplateSwitches& switches,
                         std::span<const DocTemplateRow> rows = DocTemplateRows());

// Nulls the context's holders of the rows, deleting the templates kept outside the list.
void ReleaseTemplateHolders(AppContext& context, std::span<const DocTemplateRow> rows = DocTemplateRows());

// The ui library of a document class gives its templates their windows here (for
// Qt: setViewFactory with the class's view and the row's frame). Called for each
// registered template of that class once the main frame exists. A later
// registration for the same class replaces the earlier one.
using ViewFactoryAttacher =
    std::function<void(CDocTemplate& tmpl, const DocTemplateRow& row, CMDIFrameWnd& mainFrame)>;
void registerViewFactory(const std::string& documentClass, ViewFactoryAttacher attach);
void unregisterViewFactory(const std::string& documentClass);

// Runs the attachers for every registered template (those in the application's list
// and those the context holds outside it). Templates without an attacher keep their
// documents without windows. Returns how many were attached.
int AttachViewFactories(CWinApp& app, AppContext& context, CMDIFrameWnd& mainFrame,
                        std::span<const DocTemplateRow> rows = DocTemplateRows());
