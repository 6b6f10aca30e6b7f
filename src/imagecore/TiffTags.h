#pragma once
// Texts of the tags the TIFF writer sets.

#include <ctime>
#include <string>

// DateTime (306): "YYYY:MM:DD hh:mm:ss" of a local time.
std::string TiffDateTime(const std::tm& local);
// Model (272): the program's build date, as "Sep  2 2025".
const char* TiffBuildDate();

constexpr const char* kTiffMake = "Orvel";
constexpr const char* kTiffSoftware = "Vantrel";
