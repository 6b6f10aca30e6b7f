#pragma once
// The lines of an FTP folder listing read into names: Unix ("drwxr-xr-x 1 u g 0 Jan 1 10:00
// name") and DOS ("01-15-08  10:30AM  <DIR>  name") forms. A name that could leave the
// folder it is saved into (".", "..", a separator, a control character) is no entry: it
// goes to the refused list.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FtpEntry {
    std::string name;
    bool folder = false;
    std::optional<uint64_t> size; // of a file, as the listing gives it
    std::string line;             // as the server sent it
};

struct FtpListing {
    std::vector<FtpEntry> entries;
    std::vector<std::string> refused; // the lines whose names were refused
};

FtpListing parseFtpListing(const std::string& text);

// Whether a name from a server may become one component of a local or remote path.
bool safeFtpName(const std::string& name);
