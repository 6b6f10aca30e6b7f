#pragma once
// A live chart as an image view sees it: one vector of the prepared length and element
// type, and a record of what it was prepared with and asked to do.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "platform/framework/Document.h"
#include "shell/Neighbours.h"
#include "shell/SlotClaim.h"
#include "signal/CdataVect.h"

class LiveChartDouble : public ILiveChart {
public:
    LiveChartDouble() { doc.m_bAutoDelete = false; }

    CdataVect* PrepareTrace(CView* source, int32_t* count, double interval, const std::string& xUnits,
                            const std::string& name, int32_t type, const std::string& yUnits) override {
        ++prepared;
        source_ = source;
        // A chart that holds fewer samples says so through *count.
        const int32_t n = std::min(*count, capacity);
        data.reset(CdataVect::createByType(type, uint32_t(std::max(n, 0))));
        *count = data ? int32_t(data->count) : 0;
        this->interval = interval;
        this->xUnits = xUnits;
        this->name = name;
        this->type = type;
        this->yUnits = yUnits;
        return data.get();
    }
    CdataVect* GetTraceData() const override { return data.get(); }
    CView* sourceView() const override { return source_; }
    void ForgetSourceView() override { source_ = nullptr; }
    void ScrollToStart() override { ++scrolled; }
    void AutoScaleActiveTrace() override { ++autoScaled; }
    void SetSelection(int32_t first, int32_t last) override { selection = {first, last}; }
    void ShowChartWindow() override { ++shown; }
    CDocument& chartDocument() override { return doc; }
    bool ClaimSlot(ILiveChart*& slot) override { return claim.take(slot, this); }

    int32_t capacity = 1 << 20;
    std::unique_ptr<CdataVect> data;
    CView* source_ = nullptr;
    double interval = 0.0;
    std::string xUnits, name, yUnits;
    int32_t type = 0;
    std::pair<int32_t, int32_t> selection{-1, -1};
    int prepared = 0, scrolled = 0, autoScaled = 0, shown = 0;
    CDocument doc;
    SlotClaim<ILiveChart> claim;
};
