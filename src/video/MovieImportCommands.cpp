/*
 * Routes File/Import to the video document, which does the import itself.
 */
#include "video/MovieImportCommands.h"

#include "shell/res/commands.h"
#include "video/DynaCapDoc.h"

BEGIN_MESSAGE_MAP(MovieImportCommands, CCmdTarget)
ON_COMMAND(ID_FILE_IMPORT, OnImportMve)
END_MESSAGE_MAP()

void MovieImportCommands::OnImportMve() {
    m_doc.OnImportMve();
}
