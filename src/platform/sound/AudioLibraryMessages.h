#pragma once
// ALSA and JACK write their complaints to standard error while PortAudio looks for devices
// (a machine without a card or a JACK server gets some sixty lines at every start). Their
// own message hooks take them instead, where the loaded libraries offer one: each message
// is counted and the first of each library kept, so the log can say in one line what they
// reported.

#include <string>

namespace sound {

// Installs the hooks, once per process, for the libraries that are loaded.
void quietAudioLibraries();

struct AudioLibraryMessages {
    int alsa = 0, jack = 0;
    std::string firstAlsa, firstJack;
};

// The messages since the last call; forgets them.
AudioLibraryMessages takeAudioLibraryMessages();

// Logs one line naming what the libraries reported while doing `what`, when they did.
void logAudioLibraryMessages(const char* what);

} // namespace sound
