#include "signal/FirFilterData.h"

#include "platform/profile/ProfileIni.h"

std::optional<std::string> CFirFilterDlgData::validate() const {
    if (fileName.find_first_not_of(" \t") == std::string::npos)
        return std::string("Enter the name of the coefficient file.");
    return std::nullopt;
}

void CFirFilterDlgData::Load() {
    fileName = theProfile.GetString(kSection, kKey, kDefault);
}

void CFirFilterDlgData::Save() const {
    theProfile.WriteStringStd(kSection, kKey, fileName);
}
