#pragma once
// The results tables the measurements write to. A caller that finds its table null calls
// its opener, then AddColumns with its column table, and adds rows through the pointer.
// Closing a table nulls its pointer.

#include <string>
#include <utility>
#include <vector>

class CDocTemplate;
class CDocument;
class CResultDoc;

class ResultTables {
public:
    ResultTables() = default;
    // Unties the tables still open, so none nulls a pointer of a table set that is gone.
    ~ResultTables();
    ResultTables(const ResultTables&) = delete;
    ResultTables& operator=(const ResultTables&) = delete;

    // What every table opens through; null: no table opens.
    CDocTemplate* resultsTemplate = nullptr;

    CResultDoc* diameterResults = nullptr;
    CResultDoc* imageResults = nullptr;
    CResultDoc* voronoiResults = nullptr;
    CResultDoc* loopResults = nullptr;
    CResultDoc* slopeVelocityResults = nullptr;
    CResultDoc* measurementResults = nullptr;
    CResultDoc* fcfResults = nullptr;
    CResultDoc* chartResults = nullptr;

    void OpenDiameterResults();
    void OpenImageResults();
    void OpenVoronoiResults();
    void OpenLoopResults();
    void OpenSlopeVelocityResults();
    void OpenFcfResults();
    void OpenChartResults();
    // Closes the open measurement table first, asking to save it as any close does;
    // when the user cancels, that table stays open and nothing is opened. Then opens
    // the ".rst" file at path, or a new table for null.
    void OpenMeasurementResults(const char* path);

protected:
    // Every table pointer null; the tables stay open, no longer tied to it.
    void forgetResults();

private:
    void openNamed(CResultDoc* ResultTables::*holder, const std::string& title);
    // Points holder at table, which nulls it when it closes.
    void tie(CResultDoc*& holder, CResultDoc* table);

    // The tables its openers tied to their pointers. One still held is open (closing
    // would have nulled its pointer), so it can be told to forget the pointer.
    std::vector<std::pair<CResultDoc**, CResultDoc*>> m_ties;
};

// The results tables of the program a document was made in.
ResultTables& resultTablesOf(const CDocument& doc);
