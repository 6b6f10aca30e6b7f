/*
 * Collects what ALSA and JACK report through their own message hooks into one process-wide record,
 * guarded by a mutex, and turns that record into a single log line. quietAudioLibraries installs
 * the hooks once, and only where dlsym finds the setter already loaded. Each hook formats its text
 * and passes it to note, which counts the message and keeps the first text with its trailing
 * newlines removed. takeAudioLibraryMessages swaps the record for an empty one, so each log call
 * reports only what arrived since the previous take.
 */
#include "platform/sound/AudioLibraryMessages.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/base/Log.h"

namespace sound {

namespace {

// Function-local statics, built on first use, so the hooks and the takers share one record and one
// lock.
std::mutex& messagesMutex() {
    static std::mutex m;
    return m;
}

AudioLibraryMessages& pending() {
    static AudioLibraryMessages m;
    return m;
}

// count and first are member pointers, so ALSA and JACK share this routine: on an empty record,
// note(&alsa, &firstAlsa, "x\n") stores "x" and sets alsa to 1, and a second call only raises the
// count.
void note(int AudioLibraryMessages::*count, std::string AudioLibraryMessages::*first, const char* text) {
    const std::lock_guard<std::mutex> lock(messagesMutex());
    AudioLibraryMessages& m = pending();
    if (m.*count == 0) {
        m.*first = text;
        while (!(m.*first).empty() && (m.*first).back() == '\n')
            (m.*first).pop_back();
    }
    ++(m.*count);
}

// ALSA's error handler type: the source position, the error and a printf format.
void onAlsaMessage(const char*, int, const char*, int, const char* format, ...) {
    // vsnprintf cuts a longer message to 511 characters and always terminates the buffer.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    note(&AudioLibraryMessages::alsa, &AudioLibraryMessages::firstAlsa, text);
}

void onJackMessage(const char* text) {
    note(&AudioLibraryMessages::jack, &AudioLibraryMessages::firstJack, text ? text : "");
}

using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using JackHandler = void (*)(const char*);

// Only what PortAudio already brought in: a library not loaded has no symbol and
// writes nothing to hide.
template <typename Setter, typename Handler> void install(const char* name, Handler handler) {
    // RTLD_DEFAULT searches only objects already loaded; the symbol is cast to the setter's type
    // and called with the handler.
    if (void* symbol = ::dlsym(RTLD_DEFAULT, name)) reinterpret_cast<Setter>(symbol)(handler);
}

} // namespace

void quietAudioLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        install<int (*)(AlsaHandler)>("snd_lib_error_set_handler", &onAlsaMessage);
        install<void (*)(JackHandler)>("jack_set_error_function", &onJackMessage);
        install<void (*)(JackHandler)>("jack_set_info_function", &onJackMessage);
    });
}

AudioLibraryMessages takeAudioLibraryMessages() {
    const std::lock_guard<std::mutex> lock(messagesMutex());
    AudioLibraryMessages out;
    std::swap(out, pending());
    return out;
}

void logAudioLibraryMessages(const char* what) {
    const AudioLibraryMessages m = takeAudioLibraryMessages();
    // When nothing was reported, no line is written at all.
    if (m.alsa == 0 && m.jack == 0) return;
    std::string line = std::string("sound: while ") + what + ",";
    if (m.alsa > 0)
        line += " ALSA reported " + std::to_string(m.alsa) + " problem" + (m.alsa == 1 ? "" : "s") +
                " (the first: " + m.firstAlsa + ")";
    if (m.alsa > 0 && m.jack > 0) line += " and";
    if (m.jack > 0)
        line += " JACK " + std::to_string(m.jack) + " message" + (m.jack == 1 ? "" : "s") +
                " (the first: " + m.firstJack + ")";
    LogPrintf("%s\n", line.c_str());
}

} // namespace sound
