#pragma once
// The mouse tools' view of an image document: ImageToolDocument over a ZBasicDoc.
// Its updates go to every view of the document, the tools' own view too.

#include "imagedoc/ImageTools.h"

class ZBasicDoc;

class ZBasicDocToolTarget : public ImageToolDocument {
public:
    explicit ZBasicDocToolTarget(ZBasicDoc& doc) : m_doc(doc) {}

    CDimList& List(int32_t i) override;
    int32_t GetCurrentListIndex() const override;
    void SetCurrentListIndex(int32_t i) override;
    int32_t AddDimension(CPoint start, int32_t type) override;
    int32_t AddDimensionPoint(int32_t index, const CPoint* pt) override;
    void SetCurrentListWidth(int32_t width) override;
    CRect GetRoi() const override;
    void SetRoi(const CRect& roi) override;
    bool IsRoiCircular() const override;
    void SetRoiCircular(bool circular) override;
    void SetOrigin(CPoint origin) override;
    void SetTarget(CPoint target) override;
    void SetShowTarget(bool show) override;
    void TraceCapillary(int32_t x, int32_t y) override;
    void EditDustMask() override;
    void RemoveDustMarks() override;
    void SetModifiedFlag() override;
    void UpdateAllViews(int32_t hint) override;
    MouseTool& CurrentTool() override;

    ZBasicDoc& document() const { return m_doc; }

private:
    ZBasicDoc& m_doc;
};
