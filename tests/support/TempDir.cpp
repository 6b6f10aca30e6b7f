/*
 * Backs TempDir with a folder that mkdtemp makes under /tmp and that is removed with its contents
 * on destruction. Names are joined to the folder with a slash and may include subfolders. Writes
 * throw when they fail, while reads, existence checks and listing report failure as nullopt, false
 * or an empty list.
 */
#include "TempDir.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = "/tmp/vantrel-test-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, so the string itself becomes the folder's
    // path.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error(std::string("cannot make a temporary folder: ") + std::strerror(errno));
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string& name) const {
    return m_path + "/" + name;
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    const std::string full = file(name);
    std::error_code ec;
    // A failure to make the parent folders is ignored here; it shows up as the stream failing
    // below.
    fs::create_directories(fs::path(full).parent_path(), ec);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + full);
    return full;
}

std::string TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    return write(name, std::string(bytes.begin(), bytes.end()));
}

std::optional<std::string> TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::vector<uint8_t>> TempDir::readBytes(const std::string& name) const {
    std::optional<std::string> s = read(name);
    if (!s) return std::nullopt;
    return std::vector<uint8_t>(s->begin(), s->end());
}

bool TempDir::exists(const std::string& name) const {
    std::error_code ec;
    return fs::exists(file(name), ec);
}

std::vector<std::string> TempDir::list() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m_path, ec))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted.
    std::sort(names.begin(), names.end());
    return names;
}
