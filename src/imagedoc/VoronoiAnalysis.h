#pragma once
// The Voronoi analysis of capillary centres. qvoronoi, run as an outside program, gives the
// Voronoi region of every site and the Delaunay neighbours; the regions that lie on the image
// become polygons, each with its Krogh circle of equal area, and the neighbour pairs lines
// between the sites; one row of counts and means goes to the Voronoi results. The document
// chooses the lists and the results table, marks itself and redraws.
//
// What qvoronoi writes for the options "i" then "o": the Delaunay facets of the sites
// (triangles, or more sites round one centre for co-circular sites), then an OFF block of
// the Voronoi vertices and one region per site. It is read with every count and index
// checked against the text, since the file comes from outside the program.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/Geometry.h"

class ResultTables;
class CDimList;
class CdbDocument;
class CResultRecord;
struct ResultColumnDesc;

struct VoronoiOutput {
    std::vector<std::vector<int>> facets;        // Delaunay facets: site indices round each, 0-based
    std::vector<std::array<double, 2>> vertices; // the first is the vertex at infinity
    std::vector<std::vector<int>> regions;       // vertex indices; region i belongs to site i
};

// pointCount: the points written to the program (sites and frame points). nullopt, with
// why in problem, for text that does not hold such an output.
std::optional<VoronoiOutput> parseVoronoiOutput(const std::string& text, int pointCount,
                                                std::string* problem);

// What one analysis works with.
struct VoronoiParameters {
    CRect shape;               // the ROI, or the whole image without one
    bool circular = false;     // the ROI is the circle inscribed in shape
    CSize image;               // width and frame height: a region must lie on the image
    double sx = 1.0, sy = 1.0; // user units per pixel, for the row
    std::string folder;        // where "cappts.txt" and "voronoi.txt" are written
    std::string programFolder; // qvoronoi is looked for here first, then on the PATH
};

// How long qvoronoi may run on pointCount points: it takes well under a second on a
// thousand sites, so a generous time per point with a floor for a slow, busy machine.
int voronoiTimeoutMs(int pointCount);
// The most bytes qvoronoi can write for pointCount points: facets, vertices and regions are
// each a few per point, each a line of a few numbers.
long long voronoiOutputLimit(int pointCount);

// How a run of qvoronoi ended.
struct VoronoiRun {
    bool ok = false;
    bool stopped = false; // the user stopped it
    std::string message;  // for the user when it failed
};

// The three lists the analysis fills.
struct VoronoiLists {
    CDimList& neighbours; // lines between neighbouring sites, labelled "a b"
    CDimList& regions;    // polygons, labelled with their site's number
    CDimList& circles;    // Krogh circles of each region's area, labelled the same
};

class VoronoiAnalysis {
public:
    // The sites are the centres of the items of sites.
    VoronoiAnalysis(VoronoiParameters parameters, const CDimList& sites);

    // Writes the sites and four frame points well outside the shape (so that every site's
    // region closes) and runs qvoronoi on them; an output left from an earlier run is
    // deleted first. It is asked stopRequested while it runs (see process::RunOptions). The
    // message for the user when the points cannot be written or the program does not run
    // to a clean exit.
    VoronoiRun runProgram(const std::function<bool()>& stopRequested = {}) const;
    // qvoronoi's output; nullopt, logged, when it cannot be read or does not fit the sites.
    // An output larger than the sites can give is not read at all, and *refusal says so
    // for the user.
    std::optional<VoronoiOutput> readOutput(std::string* refusal = nullptr) const;
    // Each site inside the shape whose region lies on the image gets its polygon and Krogh
    // circle; a neighbour line joins two sites when either of them got a region.
    void buildRegions(const VoronoiOutput& output, VoronoiLists lists) const;
    // The row of the Voronoi results of the measured document, its texts the title and
    // units, into the program's table (opened first when it is not).
    void fileResults(ResultTables& tables, const CdbDocument& measured, const std::string& title,
                     const std::string& units, const CDimList& sites, VoronoiLists lists) const;

    static std::span<const ResultColumnDesc> resultColumns();

private:
    bool insideShape(int32_t x, int32_t y) const;

    VoronoiParameters m_parameters;
    std::vector<std::pair<double, double>> m_sites;
    std::string m_pointsPath, m_outputPath;
};
