#pragma once
// The profile chart as the chart views see it: a document of its own with one
// trace that it prepares from a spectrum (kept while the width stays).

#include <memory>
#include <string>

#include "charts/ChartResults.h"
#include "shell/SlotClaim.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"
#include "support/InContext.h"
#include "support/ZchartDocTestSupport.h"

class TraceProfileDouble : public ITraceProfile {
public:
    CdataVect* PrepareRowTrace(const void* sourceView, const std::string& name, C2DTrace* source) override {
        ++prepared;
        source_ = sourceView;
        if (trace == nullptr || trace->data->count != source->data->width)
            trace = std::make_unique<ZZTrace>(SAMPLE_U16, source->data->width);
        trace->name = name;
        return trace->data;
    }
    CdataVect* GetTraceData() override { return trace ? trace->data : nullptr; }
    const void* SourceView() const override { return source_; }
    void ForgetSourceView() override { source_ = nullptr; }
    ZZTrace* ProfileTrace() override { return trace.get(); }
    CDocument& ProfileDocument() override { return doc; }
    bool ClaimSlot(ITraceProfile*& slot) override { return claim.take(slot, this); }

    InContext<TestChartDoc> doc;
    std::unique_ptr<ZZTrace> trace;
    const void* source_ = nullptr;
    int prepared = 0;
    SlotClaim<ITraceProfile> claim;
};
