#pragma once
// The instrument input without a device: open or not as the test says, delivering nothing,
// and noting the commands it is sent.

#include <vector>

#include "shell/Neighbours.h"

class Tav1InputDouble : public ITav1Input {
public:
    bool open = true;
    std::vector<int> commands;
    void setaddress(int) override {}
    bool init(int) override { return open; }
    bool isOpen() const override { return open; }
    bool deliverBlock() override { return false; }
    void reset() override {}
    void Start() override {}
    void stop() override {}
    bool exit() override { return true; }
    void sendcommand(int n) override { commands.push_back(n); }
};
