/*
 * Turns an errno value into a user-facing sentence: full disc, missing rights and read-only disc
 * get a plain cause with the system text in brackets.
 */
#include "platform/base/SystemError.h"

#include <cerrno>
#include <cstring>

std::string failureCause(int err) {
    const std::string system = std::strerror(err);
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "There is no space left on the disc (" + system + ").";
    case EACCES:
    case EPERM:
        return "You have no rights to this file or folder (" + system + ").";
    case EROFS:
        return "The disc is read-only (" + system + ").";
    default:
        return system + ".";
    }
}
