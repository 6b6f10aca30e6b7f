#pragma once
// Posts a registered window message with a text (a file path) to the
// top-level window of a class in another program, and keeps every text it
// posted until it is destroyed, as a Windows sender keeps its global atoms
// for the receiver to read at its own pace.
//
// On Linux a message goes to the window class's socket (ipc/Send.h) with the
// text itself in place of the atom; the array below keeps the texts only so
// the poster behaves as its callers expect. There is no system table to
// release anything from.

#include <cstdint>

#include "platform/framework/Collections.h"

class CAtomMessagePoster : public CStringArray {
public:
    // A global atom name holds at most this many characters; peers rely on it.
    static constexpr std::size_t kMaxAtomChars = 255;

    CAtomMessagePoster() = default;
    ~CAtomMessagePoster() override;

    // In order: the message name must be valid (FALSE otherwise); a listener of
    // windowClass must be there (FALSE otherwise); text, when not null, must be
    // 1 to 255 characters (UTF-8 characters, not bytes) without a line end, and
    // is then remembered (FALSE otherwise); the message goes out with the text,
    // or without a path for a null text, and lParam unchanged. Once the listener
    // was found the result is TRUE, whether or not the writing succeeded.
    bool Post(const char* windowClass, const char* messageName, const char* text, intptr_t lParam);
};
