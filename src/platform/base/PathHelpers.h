#pragma once
// Path, file and folder helpers used all over the program.
//
// Paths built on this system use "/"; paths read from files and settings written
// on Windows may hold "\" and a drive letter. So a separator argument of '/' or
// '\\' splits on both characters; any other separator character splits only on
// itself. The string helpers write into the caller's string, which may be the
// same object as the input; they always return true.

#include <string>

bool GetNameAfterLast(const std::string& s, std::string& out, char separator = '/');
// Text after the last "." anywhere in s (so "C:\data.old\image" gives "old\image").
bool GetFileExtension(const std::string& s, std::string& out);
bool StripExtension(const std::string& s, std::string& out);
// The path without the extension of its file name (a "." in a folder name is no extension).
std::string PathWithoutExtension(const std::string& path);
bool GetStemAfterLast(const std::string& s, std::string& out, char separator = '/');
// Up to and including the last separator; empty when there is none.
bool GetDirectoryPart(const std::string& s, std::string& out, char separator = '/');

inline bool GetNameAfterLast(const std::string& s, std::string* out, char separator = '/') {
    return GetNameAfterLast(s, *out, separator);
}
inline bool GetFileExtension(const std::string& s, std::string* out) {
    return GetFileExtension(s, *out);
}
inline bool StripExtension(const std::string& s, std::string* out) {
    return StripExtension(s, *out);
}
inline bool GetStemAfterLast(const std::string& s, std::string* out, char separator = '/') {
    return GetStemAfterLast(s, *out, separator);
}
inline bool GetDirectoryPart(const std::string& s, std::string* out, char separator = '/') {
    return GetDirectoryPart(s, *out, separator);
}

// Character-buffer forms; out must have room for the result and may be path itself.
bool StripExtensionSz(const char* path, char* out);
// Splits on "/" and "\".
bool GetDirectoryPartSz(const char* path, char* out);

// Copies every byte of from to to (created or truncated). Both must be regular files (or to
// missing), so a named pipe or device never blocks the copy. False when from cannot be
// opened (nothing is created), when to cannot be opened, when both name the same file, or on
// a read or write error during the copy; a partial copy is then removed.
bool CopyFileBytes(const std::string& from, const std::string& to);

// Appends the whole file to *out (not cleared first), a CR LF pair read as LF. False, with
// *out unchanged, when the file is not a regular file or cannot be opened or read.
bool ReadFileToString(const std::string& path, std::string* out);

void ReplaceChar(char from, char to, std::string* s);

// Whether path names a folder, or a regular file, following links.
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
// Whether both paths reach one file that exists (links followed).
bool IsSameFile(const std::string& a, const std::string& b);

// The path with "\" turned into "/" and a leading drive ("C:") dropped: this system has no
// drives, so "C:\exams\x" names /exams/x, and "C:exams" is relative like "exams".
std::string LocalPathFrom(const std::string& path);

// Creates every missing folder of path, first to last (mode 0777 less the umask), skipping
// repeated separators; "/" and "\" both separate and a drive prefix is dropped as in
// LocalPathFrom. A relative path is created below the current folder, which stays unchanged.
// 1 when every folder exists afterwards; 0 as soon as one cannot be created, or for an
// empty path.
int MakeDirectoryPath(const char* path);
