/*
 * Lists the "video<N>" device nodes of a folder in number order and, on open, tries each as a V4L2
 * camera in that order, falling back to the synthetic camera when its settings enable it. The list
 * is built by initialise or updateCameraList, or lazily by the first openFirstCamera; exit clears
 * it so the next open lists the folder again.
 */
#include "platform/camera/SystemCameraLibrary.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "platform/base/Log.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/camera/V4l2Camera.h"
#include "platform/camera/V4l2Device.h"

namespace camera {

namespace {

// The number of a "video<N>" node; false for any other name.
bool videoNodeNumber(const std::string& name, unsigned long* number) {
    static const std::string prefix = "video";
    // At most six digits, so the number stays below one million and cannot overflow; a bare
    // "video" with no digits is rejected by the first test.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 || name.compare(0, 5, prefix) != 0)
        return false;
    unsigned long n = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        n = n * 10 + static_cast<unsigned long>(name[i] - '0');
    }
    *number = n;
    return true;
}

} // namespace

SystemCameraLibrary::SystemCameraLibrary(V4l2Device& device, std::string scanFolder, const CProfileIni& ini)
    : m_device(device), m_folder(std::move(scanFolder)), m_ini(ini) {}

Status SystemCameraLibrary::initialise() {
    return updateCameraList();
}

Status SystemCameraLibrary::updateCameraList() {
    m_paths.clear();
    m_listed = true;
    // Pairs of number and path, so sorting orders by number first.
    std::vector<std::pair<unsigned long, std::string>> nodes;
    std::error_code ec;
    // The error_code form stops at the first error instead of throwing; a missing folder leaves
    // the list empty and is only logged, and the call still returns kOk.
    for (std::filesystem::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        unsigned long n = 0;
        if (videoNodeNumber(it->path().filename().string(), &n)) nodes.emplace_back(n, it->path().string());
    }
    if (ec) LogPrintf("camera: cannot list %s: %s\n", m_folder.c_str(), ec.message().c_str());
    std::sort(nodes.begin(), nodes.end()); // video2 before video10
    for (auto& node : nodes)
        m_paths.push_back(std::move(node.second));
    LogPrintf("camera: %zu video device(s) in %s\n", m_paths.size(), m_folder.c_str());
    return kOk;
}

Status SystemCameraLibrary::openFirstCamera(std::unique_ptr<Camera>* out) {
    out->reset();
    if (!m_listed) updateCameraList();
    for (const std::string& path : m_paths) {
        std::unique_ptr<V4l2Camera> cam;
        // The camera logged why a device cannot be used.
        if (V4l2Camera::open(m_device, path, &cam) != kOk) {
            LogPrintf("camera: skipped %s\n", path.c_str());
            continue;
        }
        LogPrintf("camera: using the V4L2 camera %s\n", path.c_str());
        *out = std::move(cam);
        return kOk;
    }
    // The settings are read at each open, not at construction, so a changed profile takes effect
    // on the next open.
    const SyntheticCameraSettings settings = loadSyntheticCameraSettings(m_ini);
    if (!settings.enabled) {
        LogPrintf("camera: no V4L2 camera, and the synthetic camera is switched off\n");
        return kNoCamera;
    }
    LogPrintf("camera: no V4L2 camera, using the synthetic camera\n");
    *out = std::make_unique<SyntheticCamera>(settings);
    return kOk;
}

void SystemCameraLibrary::exit() {
    m_paths.clear();
    m_listed = false;
}

CameraLibrary& systemCameraLibrary() {
    // Built on first call with the default profile as ini.
    static SystemCameraLibrary library(systemV4l2Device(), "/dev");
    return library;
}

} // namespace camera
