/*
 * Runs a Voronoi analysis of capillary sites. The constructor takes each site's centre. runProgram
 * writes the sites plus four frame corners to a points file and runs qvoronoi on it. readOutput
 * reads and parses the result. buildRegions turns that into region polygons, equal-area circles
 * and neighbour lines. fileResults writes one row of summary numbers. The calls share m_sites and
 * the two file paths, and depend on one another in that order.
 */
#include "imagedoc/VoronoiAnalysis.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <locale>
#include <set>
#include <sstream>

#include "imagedoc/DimList.h"
#include "imagedoc/ResultRows.h"
#include "platform/base/Log.h"
#include "platform/base/RegularFile.h"
#include "platform/process/Process.h"
#include "shell/ResultDoc.h"
#include "shell/ResultTables.h"

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : m_in(text) { m_in.imbue(std::locale::classic()); }
    bool count(long long max, int* out) {
        long long v = 0;
        if (!(m_in >> v) || v < 0 || v > max) return false;
        *out = int(v);
        return true;
    }
    bool number(double* out) {
        // qvoronoi writes the vertex at infinity as -10.101.
        return bool(m_in >> *out) && std::isfinite(*out);
    }

private:
    std::istringstream m_in;
};

// No valid output holds more lines than its text has characters.
long long limitOf(const std::string& text) {
    return static_cast<long long>(text.size());
}

} // namespace

std::optional<VoronoiOutput> parseVoronoiOutput(const std::string& text, int pointCount,
                                                std::string* problem) {
    auto fail = [&](const char* why) -> std::optional<VoronoiOutput> {
        if (problem != nullptr) *problem = why;
        return std::nullopt;
    };
    std::istringstream lines(text);
    lines.imbue(std::locale::classic());
    const long long limit = limitOf(text);
    // The facets one per line: usually three sites, more where sites share a circle.
    std::string line;
    long long m = -1;
    while (m < 0 && std::getline(lines, line)) {
        std::istringstream first(line);
        if (!(first >> m)) m = -1;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (m < 0 || m > limit) return fail("no facet count");
    }
    if (m < 0) return fail("no facet count");
    VoronoiOutput out;
    for (long long f = 0; f < m; ++f) {
        if (!std::getline(lines, line)) return fail("fewer facets than counted");
        std::istringstream in(line);
        in.imbue(std::locale::classic());
        std::vector<int> facet;
        long long v = 0;
        while (in >> v) {
            if (v < 0 || v >= pointCount) return fail("a facet names no point");
            facet.push_back(int(v));
        }
        if (facet.size() < 3) return fail("a facet has fewer than three sites");
        out.facets.push_back(std::move(facet));
    }
    std::ostringstream rest;
    rest << lines.rdbuf();
    Reader in(rest.str());
    int dimension = 0, nv = 0, nr = 0, extra = 0;
    if (!in.count(limit, &dimension) || dimension != 2) return fail("no two-dimensional OFF block");
    if (!in.count(limit, &nv) || !in.count(pointCount, &nr) || !in.count(limit, &extra))
        return fail("no vertex and region counts");
    out.vertices.reserve(size_t(nv));
    for (int i = 0; i < nv; ++i) {
        std::array<double, 2> p{};
        if (!in.number(&p[0]) || !in.number(&p[1])) return fail("a vertex is no pair of numbers");
        out.vertices.push_back(p);
    }
    out.regions.resize(size_t(nr));
    for (std::vector<int>& region : out.regions) {
        int k = 0;
        if (!in.count(nv, &k)) return fail("a region count is out of range");
        region.resize(size_t(k));
        for (int& v : region)
            if (!in.count(nv - 1, &v)) return fail("a region names no vertex");
    }
    return out;
}

// ---------------------------------------------------------------------------
// The analysis

namespace {

// This is 1/π, so sqrt(area × kOneOverPi) is the radius of a circle with that area.
constexpr double kOneOverPi = 0.31831;
// This is π/4, the share of a rectangle covered by the ellipse inscribed in it; it is used for a
// circular shape's area.
constexpr double kCircleOfSquare = 0.785398;

// Twelve columns: the first two take the row's two texts, and the other ten take m_values in
// order.
const ResultColumnDesc kVoronoiColumns[12] = {
    {0, 1, "filename", 20, 0, 0}, {1, 1, "units", 6, 0, 0},     {2, 1, "ROI w", 8, 7, 1},
    {3, 1, "ROI h", 8, 7, 1},     {4, 1, "ROI area", 10, 7, 0}, {5, 1, "#caps", 6, 4, 0},
    {6, 1, "density", 8, 6, 2},   {7, 1, "#regions", 9, 7, 0},  {8, 1, "Av Area", 9, 8, 1},
    {9, 1, "#NN", 5, 4, 0},       {10, 1, "Av NN", 8, 7, 1},    {11, 1, "Av Krogh", 10, 9, 1},
};

std::string inFolder(std::string folder, const char* name) {
    // Adds '/' unless the folder already ends with either separator; an empty folder leaves the
    // bare name, and "data" gives "data/cappts.txt".
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder + name;
}

double quotient(double sum, int32_t count) {
    // The mean, or 0 when there are no items, rather than a division by zero.
    return count > 0 ? sum / count : 0.0;
}

CPoint pixelOf(const std::pair<double, double>& site) {
    return CPoint(int32_t(site.first), int32_t(site.second));
}

} // namespace

VoronoiAnalysis::VoronoiAnalysis(VoronoiParameters parameters, const CDimList& sites)
    : m_parameters(std::move(parameters)), m_pointsPath(inFolder(m_parameters.folder, "cappts.txt")),
      m_outputPath(inFolder(m_parameters.folder, "voronoi.txt")) {
    // Site i here is point i in the file written for qvoronoi, and region i in its output.
    for (int32_t i = 0; i < sites.GetCount(); ++i) {
        double x = 0, y = 0;
        sites.GetAt(i)->GetCentre(&x, &y);
        m_sites.emplace_back(x, y);
    }
}

int voronoiTimeoutMs(int pointCount) {
    // 20 ms a point, at least 10 s and at most an hour. 104 points give 2080 ms, which is raised
    // to 10000; 1000 points give 20000.
    constexpr int kFloorMs = 10000, kPerPointMs = 20;
    return int(std::clamp<long long>(1LL * kPerPointMs * pointCount, kFloorMs, 3600000));
}

// Example: 104 points allow 4096 + 106496 = 110592 bytes; a negative count counts as 0.
long long voronoiOutputLimit(int pointCount) {
    // Up to two facets and two vertices a point, and six vertex indices a region, each
    // number at most 25 characters with its space: well under a kilobyte a point.
    return 4096 + 1024LL * std::max(pointCount, 0);
}

VoronoiRun VoronoiAnalysis::runProgram(const std::function<bool()>& stopRequested) const {
    const CRect& shape = m_parameters.shape;
    const int32_t width = m_parameters.image.cx, height = m_parameters.image.cy;
    // The shape grown by half the image's width and height on each side. Its four corners are
    // written after the sites, so they become points n to n+3.
    const CRect frame(shape.left - width / 2, shape.top - height / 2, shape.right + width / 2,
                      shape.bottom + height / 2);
    {
        std::ofstream out(m_pointsPath, std::ios::trunc);
        out.imbue(std::locale::classic());
        // The dimension, then the number of points, then one point per line, in the classic locale
        // so decimals use a point.
        out << "2\n" << m_sites.size() + 4 << "\n";
        for (const auto& [x, y] : m_sites)
            out << x << ' ' << y << "\n";
        out << frame.left << ' ' << frame.top << "\n"
            << frame.right << ' ' << frame.top << "\n"
            << frame.right << ' ' << frame.bottom << "\n"
            << frame.left << ' ' << frame.bottom << "\n";
        // The fail state persists, so this check also catches any earlier write that failed.
        if (!out.flush()) {
            LogPrintf("voronoi: %s cannot be written\n", m_pointsPath.c_str());
            return {false, false, "Unable to create pts file"};
        }
    }

    // The program is started directly, and an output left from an earlier run is never read.
    ::unlink(m_outputPath.c_str());
    const std::optional<std::string> program = process::findProgram("qvoronoi", m_parameters.programFolder);
    process::RunResult run;
    if (program) {
        process::RunOptions options;
        options.timeoutMs = voronoiTimeoutMs(int(m_sites.size()) + 4);
        options.stopRequested = stopRequested;
        LogPrintf("%s Pp i o TI %s TO %s\n", program->c_str(), m_pointsPath.c_str(), m_outputPath.c_str());
        // Each option is a separate argument; i and o make qvoronoi write the facet block and then
        // the OFF block that parseVoronoiOutput reads.
        run = process::run(*program, {"Pp", "i", "o", "TI", m_pointsPath, "TO", m_outputPath}, options);
    } else {
        run.error = "qvoronoi is neither beside the program nor on the PATH";
    }
    // Success and a stop by the caller carry no message; only other failures return one.
    if (run.succeeded()) return {true, false, {}};
    LogPrintf("voronoi: %s\n", run.error.c_str());
    if (run.stopped) return {false, true, {}};
    return {false, false, "Unable run qvoronoi"};
}

std::optional<VoronoiOutput> VoronoiAnalysis::readOutput(std::string* refusal) const {
    std::string text;
    const int points = int(m_sites.size()) + 4;
    // The size limit is taken from voronoiOutputLimit for all points, frame corners included.
    const FileReadResult read = readRegularFile(m_outputPath, text, size_t(voronoiOutputLimit(points)));
    if (!read.ok()) LogPrintf("voronoi: %s: %s\n", m_outputPath.c_str(), read.reason().c_str());
    // Only an oversized file produces a refusal. Other read failures are only logged, and the
    // parser then decides.
    if (read.status == FileReadResult::Status::tooLarge) {
        if (refusal != nullptr)
            *refusal = "The output of qvoronoi (" + m_outputPath + ") is larger than " +
                       std::to_string(m_sites.size()) + " capillaries can give; it was not read.";
        return std::nullopt;
    }
    std::string problem;
    std::optional<VoronoiOutput> output = parseVoronoiOutput(text, points, &problem);
    if (!output) LogPrintf("voronoi: %s: %s\n", m_outputPath.c_str(), problem.c_str());
    return output;
}

bool VoronoiAnalysis::insideShape(int32_t x, int32_t y) const {
    const CRect& shape = m_parameters.shape;
    // A circle centred in the shape, with radius half its shorter side, edge included. Shape
    // 0,0,100,60 gives centre (50,30) and radius 30, so (80,30) is inside.
    if (m_parameters.circular) {
        const CPoint centre((shape.left + shape.right) / 2, (shape.top + shape.bottom) / 2);
        const double radius = std::min(shape.Width(), shape.Height()) / 2.0;
        const double dx = x - centre.x, dy = y - centre.y;
        return dx * dx + dy * dy <= radius * radius;
    }
    // Half-open rectangle: the left and top edges are inside, the right and bottom edges outside.
    return x >= shape.left && x < shape.right && y >= shape.top && y < shape.bottom;
}

void VoronoiAnalysis::buildRegions(const VoronoiOutput& output, VoronoiLists lists) const {
    const size_t n = m_sites.size();
    const int32_t width = m_parameters.image.cx, height = m_parameters.image.cy;
    std::vector<bool> kept(n + 4, false);
    // Stopping at n leaves out the regions of the four frame points.
    for (size_t i = 0; i < output.regions.size() && i < n; ++i) {
        const auto [siteX, siteY] = m_sites[i];
        if (!insideShape(int32_t(siteX), int32_t(siteY)) || output.regions[i].empty()) continue;
        std::vector<CPoint> corners;
        bool onImage = true;
        for (int v : output.regions[i]) {
            const auto& p = output.vertices[size_t(v)];
            // Corners are truncated to pixels. Any corner off the image drops the whole region,
            // which covers a corner at negative coordinates such as the vertex at infinity.
            const CPoint c{int32_t(p[0]), int32_t(p[1])};
            if (c.x < 0 || c.x >= width || c.y < 0 || c.y >= height) {
                onImage = false;
                break;
            }
            corners.push_back(c);
        }
        if (!onImage) continue;
        // The first corner starts the polygon; a negative index skips the region.
        const int32_t r = lists.regions.AddNew(corners.front(), CDimList::polygon);
        if (r < 0) continue;
        CDim* polygon = lists.regions.GetAt(r);
        for (size_t c = 1; c < corners.size(); ++c)
            polygon->AddPoint(corners[c]);
        polygon->Close();
        // Labels are 1-based site numbers, matching the neighbour labels.
        lists.regions.SetLabel(r, std::to_string(i + 1));
        kept[i] = true;
        // The radius of the circle with the polygon's area in pixels; an area of 314.16 gives 10.
        const double radius = std::sqrt(polygon->GetArea(1.0, 1.0) * kOneOverPi);
        // The circle is stored as its leftmost point and the opposite end of the diameter on the
        // site's row, each rounded. Site x 50.3 with radius 10 gives 40 and 60.
        const int32_t left = int32_t(siteX - radius + 0.5);
        const int32_t c = lists.circles.AddNew(CPoint(left, int32_t(siteY)), CDimList::circle);
        if (c < 0) continue;
        lists.circles.GetAt(c)->AddPoint(CPoint(int32_t(2 * radius + left + 0.5), int32_t(siteY)));
        lists.circles.SetLabel(c, std::to_string(i + 1));
    }

    // Delaunay edges, each pair of sites once, between real sites one of which has a region.
    std::set<std::pair<int, int>> seen;
    for (const std::vector<int>& f : output.facets) {
        for (size_t e = 0; e < f.size(); ++e) {
            // Each facet is walked as a closed loop, so the triangle 0,1,2 gives edges 0-1, 1-2
            // and 2-0.
            const int a = f[e], b = f[(e + 1) % f.size()];
            // The pair is recorded before the filter below, so an edge shared by two facets is
            // judged only once.
            if (!seen.insert({std::min(a, b), std::max(a, b)}).second) continue;
            // Frame points (index n or more) never get a line, and at least one end must have a
            // region.
            if (size_t(a) >= n || size_t(b) >= n || !(kept[size_t(a)] || kept[size_t(b)])) continue;
            const int32_t l = lists.neighbours.AddNew(pixelOf(m_sites[size_t(a)]), CDimList::line);
            if (l < 0) continue;
            lists.neighbours.GetAt(l)->AddPoint(pixelOf(m_sites[size_t(b)]));
            lists.neighbours.SetLabel(l, std::to_string(a + 1) + " " + std::to_string(b + 1));
        }
    }
    lists.neighbours.hidden = false;
    lists.regions.hidden = false;
}

void VoronoiAnalysis::fileResults(ResultTables& tables, const CdbDocument& measured, const std::string& title,
                                  const std::string& units, const CDimList& sites, VoronoiLists lists) const {
    const double sx = m_parameters.sx, sy = m_parameters.sy;
    const CRect& shape = m_parameters.shape;
    CResultRecord row;
    row.m_text1 = title;
    row.m_text2 = units;
    // The numbers from the third column on.
    std::vector<double>& v = row.m_values;
    v.assign(10, 0.0);
    // Sizes are converted to units through the scale factors; a circular shape takes π/4 of the
    // rectangle.
    const double w = shape.Width() * sx, h = shape.Height() * sy;
    const double area = w * h * (m_parameters.circular ? kCircleOfSquare : 1.0);
    const int32_t inShape = sites.CountInROI(shape, m_parameters.circular);
    v[0] = w;
    v[1] = h;
    v[2] = area;
    v[3] = inShape;
    // Sites per 1e6 square units. A 100 by 50 unit rectangle with 20 sites gives 20e6 / 5000 =
    // 4000.
    v[4] = area > 0 ? inShape * 1e6 / area : 0.0;
    v[5] = lists.regions.GetCount();
    // The mean region area, mean neighbour-line length and mean circle length; each is 0 when its
    // list is empty.
    v[6] = quotient(lists.regions.SumArea(sx, sy), lists.regions.GetCount());
    v[7] = lists.neighbours.GetCount();
    v[8] = quotient(lists.neighbours.SumLength(sx, sy), lists.neighbours.GetCount());
    v[9] = quotient(lists.circles.SumLength(sx, sy), lists.circles.GetCount());
    // The table is opened on first use and given the twelve columns while it has none.
    fileResultRow(
        tables.voronoiResults, [&tables] { tables.OpenVoronoiResults(); }, resultColumns(), row, measured);
}

std::span<const ResultColumnDesc> VoronoiAnalysis::resultColumns() {
    return kVoronoiColumns;
}
