// Reads the fuzzer's bytes as an FTP folder listing. Nothing may crash, and no entry
// may carry a name that leaves its folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ftp/FtpClient.h"
#include "platform/ftp/FtpListing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const FtpListing listing = parseFtpListing(text);
    for (const FtpEntry& e : listing.entries) {
        if (!safeFtpName(e.name)) std::abort();
        if (e.name.find('/') != std::string::npos || e.name.find('\\') != std::string::npos || e.name == "..")
            std::abort();
        // One entry right inside the folder: "..x" is a name like any other, ".." is not.
        const std::optional<std::string> local = localPathFor("/dl/", "/x/" + e.name);
        if (!local || local->rfind("/dl/", 0) != 0) std::abort();
        const std::string inside = local->substr(4);
        if (inside.empty() || inside == "." || inside == ".." || inside.find('/') != std::string::npos)
            std::abort();
    }
    return 0;
}
