#pragma once
// The shell's instrument input (theTav1) over the sound-card capture. The capture device is
// chosen when the shell initialises the input at start-up, after the settings are loaded:
// the sound card, or the synthetic Doppler source (the log says which).

namespace sound {
class Ctav1;
}

// Sets theTav1; the input itself opens at its init.
void installTav1Input();
// The capture behind theTav1, for the rates and channel of the instrument document; null
// before init.
sound::Ctav1* tav1Capture();
