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
    int getblocksize() const override { return 512; }
    int IsDataReady(int) override { return 0; }
    void getalldata(int16_t*, int) override {}
    int getauxdata(double*) override { return 1; }
    void reset() override {}
    void Start() override {}
    void stop() override {}
    bool exit() override { return true; }
    void sendcommand(int n) override { commands.push_back(n); }
};
