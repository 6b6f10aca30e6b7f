#pragma once
// The instrument input document's settings dialogs: input buffers (8070), auxiliary inputs
// (8006), input channel (8044) and hardware (8041). Fields, ranges and the read-outs the
// dialogs show are computed here; the Qt dialogs only lay them out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/framework/Ui.h"
#include "shell/res/commands.h"

// A duration shown as hours, minutes and seconds.
struct HmsDuration {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;

    // seconds rounded to the nearest whole second, exactly .5 rounded down.
    static HmsDuration fromSeconds(double seconds);
    double totalSeconds() const { return hours * 3600.0 + minutes * 60.0 + seconds; }
};

// Dialog 8070 "Input settings".
class CInputSettingsDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_INPUT_SETTINGS;
    enum Buffer : int { kCbv = 0, kSpectrum = 1, kRaw = 2 };
    // Upper bound of one buffer, so a typing slip cannot ask for all the memory there is.
    static constexpr double kMaxBufferKBytes = 1024.0 * 1024.0;

    double rate = 20.0; // "&Recorded Data Rate", samples per second
    std::array<bool, 3> enabled{};
    std::array<HmsDuration, 3> duration{};
    bool fft256 = true; // "&256 points", else "&64 points"
    int bufferMode = 0; // circular, stop on CBV, spectrum or raw buffer full

    int n() const { return fft256 ? 256 : 64; }
    // "Memory required": "%li kBytes".
    long memoryKBytes(int buffer) const;
    std::string memoryText(int buffer) const;
    // Samples (CBV), rows (spectrum) or blocks (raw) a buffer of that duration holds.
    int64_t length(int buffer) const;
    // The rate must be usable and every enabled buffer hold something and fit.
    std::optional<std::string> validate() const override;
};

// Dialog 8006 "Auxiliary Inputs": seven check boxes labelled with the traces' names.
class CAuxInputsDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_AUX_INPUTS;
    std::array<std::string, 7> names;
    std::array<bool, 7> checked{};
};

// Dialog 8044 "Doppler input channel": radios "TAV1", "input 1" to "input 5".
class CInputChannelDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_INPUT_CHANNEL;
    static constexpr int kChoices = 6;
    static constexpr const char* kLabels[kChoices] = {"TAV1",    "input 1", "input 2",
                                                      "input 3", "input 4", "input 5"};
    // The radio of a channel (its place in the channel table; 0 when it is not there), and back.
    static int choiceOf(int channel);
    static int channelOf(int choice);
    int choice = 0;
    std::optional<std::string> validate() const override;
};

// Dialog 8041 "Hardware Settings".
class CHardwareSettingsDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_HARDWARE_SETTINGS;
    static constexpr const char* kAddressNote =
        "Base address.  As set on TAV1/PC interface card DIP switch settings.";
    bool alwaysResetFifo = true; // "Always reset FIFO"
    int address = 0x300;
    std::optional<std::string> validate() const override;
};
