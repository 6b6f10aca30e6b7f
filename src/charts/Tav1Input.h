#pragma once
// The shell's instrument input (its context's tav1) over the sound-card capture. The capture
// device is chosen when the shell initialises the input at start-up, after the settings are
// loaded: the sound card, or the synthetic Doppler source (the log says which).

#include <memory>

class AppContext;

namespace sound {
class AudioDevice;
class Ctav1;
class IBlockSink;
} // namespace sound

// Makes the one input the context's tav1; the input itself opens at its init.
void installTav1Input(AppContext& context);
// As installTav1Input, capturing from this device rather than the one the settings choose; an
// input already open is closed first. For a stand-in driven by its own clock.
void installTav1Input(AppContext& context, std::unique_ptr<sound::AudioDevice> device);
// Closes the input and forgets its device, address and subscriber, as before the first
// install; a context's tav1 is left as it is.
void closeTav1Input();
// The one subscriber of the captured blocks (the monitor document), kept for every capture
// the input makes; the idle pass's pump (deliverBlock) hands each block to it.
void subscribeTav1Blocks(sound::IBlockSink* sink);
// Only when sink is the subscriber.
void unsubscribeTav1Blocks(sound::IBlockSink* sink);
// The capture behind the input, for the rates and channel of the instrument document; null
// before init.
sound::Ctav1* tav1Capture();
