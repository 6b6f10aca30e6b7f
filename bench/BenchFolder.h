#pragma once
// A temporary folder of a benchmark program's own with the settings file in it, for the
// whole run; removed at the end.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/profile/ProfileIni.h"

struct BenchFolder {
    explicit BenchFolder(const char* stem) {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/" + stem + ".XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
        theProfile.SetPath(file("vantrel.ini"));
    }
    ~BenchFolder() {
        theProfile.SetPath("");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    std::string file(const std::string& leaf) const { return path + "/" + leaf; }
    std::string path;
};
