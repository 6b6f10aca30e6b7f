#pragma once
// The dialogs of the data format: what is written (8059), the text's delimiters
// (8021) and number notation (8074), and the import wizard's steps: file type
// (8010), element type (8078), the binary layout (8011) and the text layout
// (8003). Fields and checks here; the Qt forms are in charts/ui.

#include <cstdint>
#include <optional>
#include <string>

#include "charts/DataFormat.h"
#include "platform/framework/Ui.h"
#include "shell/res/commands.h"

// The three dialogs of the saved choices each edit a copy of them all and hand it
// back whole on OK; each shows only its own fields.
class CDataFormatSettingsDlg : public DialogData {
public:
    DataFormatSettings settings;
};

// Dialog 8059 "Output": y_scaled ("&Scaled" / "&Raw values"), x_scaled ("&None" /
// "S&caled" / "Ra&w values"), binary and headers.
class COutputDlg : public CDataFormatSettingsDlg {
public:
    static constexpr unsigned kDialogId = IDD_OUTPUT;
};

// Dialog 8021 "Text delimiters": colDelimiters and rowDelimiters.
class CTextDelimitersDlg : public CDataFormatSettingsDlg {
public:
    static constexpr unsigned kDialogId = IDD_TEXT_DELIMITERS;
};

// Dialog 8074 "Text Format": format and precision.
class CTextFormatDlg : public CDataFormatSettingsDlg {
public:
    static constexpr unsigned kDialogId = IDD_TEXT_FORMAT;
    std::optional<std::string> validate() const override;
};

// Dialog 8010 "File type".
class CFileTypeDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_FILE_TYPE;
    int type = 0; // 0 "&Binary", 1 "&ASCII text"
};

// Dialog 8078 "Data Type": the element types in index order.
class CDataTypeDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_DATA_TYPE;
    static const char* const kNames[8];
    int type = 2;
};

// The two layout steps of the wizard each edit a copy of the whole import layout and
// hand it back on OK; each shows only its own fields.
class CImportLayoutDlg : public DialogData {
public:
    ImportLayout layout;
};

// Dialog 8011 "Import Data" for a binary file of fileLength bytes: header ("Skip
// &Header", bytes), blockSize ("&Block size", elements), blockSkip ("Block s&kip",
// bytes) and swapbytes, checked against the element type chosen before (fileType).
class CImportBinaryDlg : public CImportLayoutDlg {
public:
    static constexpr unsigned kDialogId = IDD_IMPORT_BINARY;
    int get = 0;             // "&Get", elements
    uint64_t fileLength = 0; // not shown: what the layout is checked against
    // An unknown element type, a block of no element, a negative skip or count, or a
    // header beyond the file end is refused.
    std::optional<std::string> validate() const override;
};

// Dialog 8003 "Import Data" for a text file: columns ("no. of &columns") and points
// ("no. of &rows").
class CImportTextDlg : public CImportLayoutDlg {
public:
    static constexpr unsigned kDialogId = IDD_IMPORT_TEXT;
    std::optional<std::string> validate() const override;
};
