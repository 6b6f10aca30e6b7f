#pragma once
// Subjects and examinations: the data and rules of the Select Subject, New Exam
// and Select Exam dialogs, and the Select Subject and View Exams commands
// (Process Results: ProcessResults.h). The Qt dialogs in ui/ only show and edit this data; the
// main frame calls the commands from its handlers.
//
// Everything filed here lands under the subject that was actually loaded from
// the database: an id that was only typed is never current, loading another
// subject ends the current examination, and an examination exists only once
// its folder and its row both do.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/Ui.h"
#include "shell/SlotClaim.h"

class CVantrelApp;
class IShellFrame;

// Where file dialogs without a place of their own start: the current examination's
// folder, else the data folder (both with their "/"), else nothing.
std::string CurrentExaminationFolder(const CVantrelApp& app);

// The stem of the names live images and recordings are saved under: the recording bar's
// Name, or without one the current subject's id, or fallback. It never begins with "-",
// which shell tools would read as an option.
std::string SaveNameStem(const std::string& name, const std::string& subjectId, const std::string& fallback);

// Why text cannot be part of an examination folder name (it is empty, is "..", or
// holds "/", "\" or a control character); nothing when it can. what names the
// field in the message ("The subject ID").
std::optional<std::string> FolderNameProblem(const std::string& text, const std::string& what);

// Modal; its end codes are IDCANCEL, kStartNewExam and kViewExams.
class CSelectSubjectDlg : public DialogData {
public:
    static constexpr int kStartNewExam = 4255;
    static constexpr int kViewExams = 4407;
    static constexpr size_t kMaxTypedId = 19; // characters of the id field

    explicit CSelectSubjectDlg(CVantrelApp& app);

    std::string m_id; // id field (combo 4076)
    // The part of m_id the user typed; the rest was completed and is shown selected,
    // so that typing on replaces it.
    std::string m_idTyped;
    // What the last button did, in a line of the dialog ("Subject P002 added.").
    std::string m_status;
    std::string m_comments;            // 4078
    std::string m_name;                // 4254
    std::string m_surname;             // 4364
    std::string m_loadedId;            // 4093, read-only: the subject shown below
    std::string m_dbLine;              // 4104, read-only: the database file and its info row
    std::vector<std::string> m_idList; // the combo's list, in the order found
    int m_listSelection = -1;

    // Before the dialog shows: the database line, the current subject and the list.
    void OnInitDialog();
    // The ids that begin with the id text (the 30 last used when it is empty);
    // a single match completes the id text and is loaded.
    void FillIdList();
    // Shows the subject of the id text; when it exists it becomes current.
    void LoadSubject();
    // The user typed in the id field. A single match completes the id after what was
    // typed. An edit that only takes characters away from what was typed (the
    // completion deleted, or the text shortened) lists a single match but does
    // not complete it (unless it is the text itself).
    void OnIdEdited(const std::string& typed);
    // The user chose an entry of the list.
    void OnIdChosen(int index);
    // Buttons. The Qt dialog copies its edits into the fields first. Both refill
    // the list with the id and say in m_status what they did.
    void OnAddNewId();
    void OnSaveDetails();
    // The dialog's end code, or 0 when it must stay open (the user was told why).
    int OnStartNewExam();
    int OnViewExams();

private:
    void FillIdList(bool completeSingle);
    // The list for the id as it stands (nothing completed), its entry selected.
    void showIdInList();
    // Without the database that is configured, the database line says why.
    void noteDatabaseProblem();

    CVantrelApp& m_app;
};

// Modal; Start is IDOK.
class CNewExamDlg : public DialogData {
public:
    explicit CNewExamDlg(const CVantrelApp& app);

    std::string m_site;        // 4341
    std::string m_comment;     // 4078
    std::string m_subjectLine; // 4094: "Subject " id ": " name

    std::optional<std::string> validate() const override;
};

// The Qt side of the Select Exam window, as the model sees it.
class ISelectExamWindow {
public:
    virtual ~ISelectExamWindow() = default;
    // Both lists, their selection and the subject line changed.
    virtual void ExamsChanged() = 0;
    // The file list changed.
    virtual void FilesChanged() = 0;
    // The dialog is going: the window closes and must not call back.
    virtual void Detach() = 0;
};

// Modeless, at most one at a time (the context's selectExamDlg). Without a window factory
// (model tests) it lives without a window.
class CSelectExamDlg {
public:
    struct ExamLine {
        std::string examid, site, date, comments, folder;
    };
    struct FileLine {
        std::string id, date, filename, result;
    };
    static const char* const kExamColumns[5];
    static const char* const kFileColumns[4];

    using WindowFactory = std::function<ISelectExamWindow*(CSelectExamDlg&)>;
    // Creates and shows the window of a new dialog; the Qt glue sets it.
    static WindowFactory& windowFactory();

    // Takes the context's selectExamDlg (closing the one there), creates its window and
    // fills the lists.
    CSelectExamDlg(CVantrelApp& app, IShellFrame& frame);
    ~CSelectExamDlg();
    CSelectExamDlg(const CSelectExamDlg&) = delete;
    CSelectExamDlg& operator=(const CSelectExamDlg&) = delete;

    // The current subject's examinations; the current one is selected again.
    void FillExams();
    // Makes that examination current and lists its files.
    void SelectExam(int index);
    // Opens that file and tiles the windows.
    void SelectFile(int index);
    // Escape or the close box. An examination chosen in the list stays current and the
    // window just closes; without one, back to Select Subject.
    void OnCancel();
    // The two buttons run the main frame's commands.
    void OnSelectSubjectButton();
    void OnCloseAllButton();
    // Continue Examination: the chosen examination stays current, the window closes, the
    // acquisition windows open and start. Nothing while none is chosen.
    void OnContinueExam();
    bool CanContinueExam() const { return m_selectedExam >= 0; }
    // Closes the window and deletes this.
    void DestroyWindow();
    // The window was destroyed first: deletes this.
    void OnWindowDestroyed();

    const std::string& subjectLine() const { return m_subjectLine; }
    const std::vector<ExamLine>& exams() const { return m_exams; }
    const std::vector<FileLine>& files() const { return m_files; }
    int selectedExam() const { return m_selectedExam; }
    int selectedFile() const { return m_selectedFile; }
    ISelectExamWindow* window() const { return m_window; }

private:
    void FillFiles();

    CVantrelApp& m_app;
    IShellFrame& m_frame;
    SlotClaim<CSelectExamDlg> m_claim;
    ISelectExamWindow* m_window = nullptr;
    std::string m_subjectLine;
    std::vector<ExamLine> m_exams;
    std::vector<FileLine> m_files;
    int m_selectedExam = -1;
    int m_selectedFile = -1;
};

// View Exams: opens the Select Exam window, or refills the one that is open.
void ViewExams(CVantrelApp& app, IShellFrame& frame);
// Closes the Select Exam window when one is open.
void DestroySelectExamDlg(CVantrelApp& app);

// Files a new examination under the current subject: its folder under the data
// folder, then its row; only then does it become current, the recording folder
// point to it and the acquisition windows open. False (with a message, and
// nothing changed) when there is no loaded subject, the site cannot name a
// folder, the folder cannot be made or the row cannot be inserted.
bool StartNewExamination(CVantrelApp& app, IShellFrame& frame, const std::string& site,
                         const std::string& comment);

// After the acquisition windows opened: starts them (the start chain) unless the camera
// grabs already; a monitor that runs goes on and only the camera starts. Nothing when no
// window opened (without a camera the user was told why).
void StartAcquisitionWindows(CVantrelApp& app, IShellFrame& frame);

// Select Subject (command 32982). Closes the live-video documents first, and
// tries again to open a configured database that could not be used. Cancel goes on
// without a subject: the acquisition windows open and start.
void OnSelectSubject(CVantrelApp& app, IShellFrame& frame);

// Whether work nobody attends may write path: a regular file, or none yet, reached through no
// symbolic link, whose folder lies inside folder (links followed). False, with *why saying
// what the file is ("is a symbolic link", "lies outside the data folder ..."), otherwise.
bool WritableInFolder(const std::string& path, const std::string& folder, std::string* why);
