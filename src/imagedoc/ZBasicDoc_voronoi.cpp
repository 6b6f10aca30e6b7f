// The Voronoi analysis of the capillary centres of the current list: qvoronoi's regions
// and Delaunay neighbours become the neighbour lines (list 4), the regions (list 5) and the
// Krogh circles (list 6), and one row of counts and means goes to the Voronoi results.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <set>
#include <utility>

#include "imagecore/ZZimage.h"
#include "imagedoc/Voronoi.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/base/Log.h"
#include "platform/base/RegularFile.h"
#include "platform/framework/Ui.h"
#include "platform/process/Process.h"
#include "shell/ResultDoc.h"
#include "shell/ResultOpeners.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"

namespace {

constexpr int32_t kNeighbourList = 4, kRegionList = 5, kKroghList = 6;
// qvoronoi on a thousand sites takes well under a second; a hung one is ended.
constexpr int kVoronoiTimeoutMs = 60000;

const ResultColumnDesc kVoronoiColumns[12] = {
    {0, 1, "filename", 20, 0, 0}, {1, 1, "units", 6, 0, 0},     {2, 1, "ROI w", 8, 7, 1},
    {3, 1, "ROI h", 8, 7, 1},     {4, 1, "ROI area", 10, 7, 0}, {5, 1, "#caps", 6, 4, 0},
    {6, 1, "density", 8, 6, 2},   {7, 1, "#regions", 9, 7, 0},  {8, 1, "Av Area", 9, 8, 1},
    {9, 1, "#NN", 5, 4, 0},       {10, 1, "Av NN", 8, 7, 1},    {11, 1, "Av Krogh", 10, 9, 1},
};

std::string inFolder(std::string folder, const char* name) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder + name;
}

double quotient(double sum, int32_t count) {
    return count > 0 ? sum / count : 0.0;
}

} // namespace

void ZBasicDoc::OnUpdateVoronoi(CCmdUI* cmd) {
    cmd->Enable(CurrentList().GetCount() >= 4);
}

void ZBasicDoc::OnVoronoi() {
    CWaitCursor wait;
    double sx = 1.0, sy = 1.0;
    GetCalibration(&sx, &sy);
    CZZimage* image = GetImage();
    if (image == nullptr) return;
    const int32_t width = image->width(), height = image->frameheight();
    const CRect shape = m_roi.IsRectEmpty() ? CRect(0, 0, width, height) : m_roi;
    const bool circular = m_circularRoi != CRect();

    if (m_currentList >= kNeighbourList && m_currentList <= kKroghList) SetCurrentListIndex(0);
    for (int32_t l : {kNeighbourList, kRegionList, kKroghList})
        m_dimLists[size_t(l)].RemoveAll();
    const CDimList& caps = CurrentList();
    const int32_t n = caps.GetCount();

    // The sites and four frame points well outside the shape, so that every site's region closes.
    std::vector<std::pair<double, double>> sites;
    for (int32_t i = 0; i < n; ++i) {
        double x = 0, y = 0;
        caps.GetAt(i)->GetCentre(&x, &y);
        sites.emplace_back(x, y);
    }
    const CRect frame(shape.left - width / 2, shape.top - height / 2, shape.right + width / 2,
                      shape.bottom + height / 2);
    const std::string folder = LoadWorkingDirectory();
    const std::string points = inFolder(folder, "cappts.txt");
    const std::string output = inFolder(folder, "voronoi.txt");
    {
        std::ofstream out(points, std::ios::trunc);
        out.imbue(std::locale::classic());
        out << "2\n" << n + 4 << "\n";
        for (const auto& [x, y] : sites)
            out << x << ' ' << y << "\n";
        out << frame.left << ' ' << frame.top << "\n"
            << frame.right << ' ' << frame.top << "\n"
            << frame.right << ' ' << frame.bottom << "\n"
            << frame.left << ' ' << frame.bottom << "\n";
        if (!out.flush()) {
            LogPrintf("voronoi: %s cannot be written\n", points.c_str());
            ui().MessageBox("Unable to create pts file", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }

    // The program is started directly, and an output left from an earlier run is never read.
    ::unlink(output.c_str());
    const std::optional<std::string> program = process::findProgram("qvoronoi", theProgramFolder);
    process::RunResult run;
    if (program) {
        process::RunOptions options;
        options.timeoutMs = kVoronoiTimeoutMs;
        LogPrintf("%s Pp i o TI %s TO %s\n", program->c_str(), points.c_str(), output.c_str());
        run = process::run(*program, {"Pp", "i", "o", "TI", points, "TO", output}, options);
    } else {
        run.error = "qvoronoi is neither beside the program nor on the PATH";
    }
    if (!run.succeeded()) {
        LogPrintf("voronoi: %s\n", run.error.c_str());
        ui().MessageBox("Unable run qvoronoi", MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    std::string text;
    const FileReadResult read = readRegularFile(output, text);
    if (!read.ok()) LogPrintf("voronoi: %s: %s\n", output.c_str(), read.reason().c_str());
    std::string problem;
    const std::optional<VoronoiOutput> voronoi = parseVoronoiOutput(text, n + 4, &problem);
    if (!voronoi) LogPrintf("voronoi: %s: %s\n", output.c_str(), problem.c_str());

    if (voronoi) {
        // Delaunay edges, each pair of sites once.
        std::vector<std::pair<int, int>> edges;
        std::set<std::pair<int, int>> seen;
        for (const std::vector<int>& f : voronoi->facets) {
            for (size_t e = 0; e < f.size(); ++e) {
                const int a = f[e], b = f[(e + 1) % f.size()];
                if (seen.insert({std::min(a, b), std::max(a, b)}).second) edges.emplace_back(a, b);
            }
        }

        const CPoint centre((shape.left + shape.right) / 2, (shape.top + shape.bottom) / 2);
        const double radius = std::min(shape.Width(), shape.Height()) / 2.0;
        auto insideShape = [&](int32_t x, int32_t y) {
            if (circular) {
                const double dx = x - centre.x, dy = y - centre.y;
                return dx * dx + dy * dy <= radius * radius;
            }
            return x >= shape.left && x < shape.right && y >= shape.top && y < shape.bottom;
        };
        std::vector<bool> kept(size_t(n + 4), false);
        CDimList& regions = m_dimLists[kRegionList];
        CDimList& circles = m_dimLists[kKroghList];
        for (size_t i = 0; i < voronoi->regions.size() && i < size_t(n); ++i) {
            const auto [siteX, siteY] = sites[i];
            if (!insideShape(int32_t(siteX), int32_t(siteY)) || voronoi->regions[i].empty()) continue;
            bool inside = true;
            std::vector<CPoint> corners;
            for (int v : voronoi->regions[i]) {
                const auto& p = voronoi->vertices[size_t(v)];
                const CPoint c{int32_t(p[0]), int32_t(p[1])};
                if (c.x < 0 || c.x >= width || c.y < 0 || c.y >= height) {
                    inside = false;
                    break;
                }
                corners.push_back(c);
            }
            if (!inside) continue;
            const int32_t r5 = regions.AddNew(corners.front(), CDimList::polygon);
            if (r5 < 0) continue;
            CDim* polygon = regions.GetAt(r5);
            for (size_t c = 1; c < corners.size(); ++c)
                polygon->AddPoint(corners[c]);
            polygon->Close();
            regions.SetLabel(r5, std::to_string(i + 1));
            kept[i] = true;
            const double r = std::sqrt(polygon->GetArea(1.0, 1.0) * 0.31831);
            const int32_t left = int32_t(siteX - r + 0.5);
            const int32_t c6 = circles.AddNew(CPoint(left, int32_t(siteY)), CDimList::circle);
            if (c6 < 0) continue;
            circles.GetAt(c6)->AddPoint(CPoint(int32_t(2 * r + left + 0.5), int32_t(siteY)));
            circles.SetLabel(c6, std::to_string(i + 1));
        }

        CDimList& neighbours = m_dimLists[kNeighbourList];
        for (const auto& [a, b] : edges) {
            if (a >= n || b >= n || !(kept[size_t(a)] || kept[size_t(b)])) continue;
            const int32_t l = neighbours.AddNew(
                CPoint(int32_t(sites[size_t(a)].first), int32_t(sites[size_t(a)].second)), CDimList::line);
            if (l < 0) continue;
            neighbours.GetAt(l)->AddPoint(
                CPoint(int32_t(sites[size_t(b)].first), int32_t(sites[size_t(b)].second)));
            neighbours.SetLabel(l, std::to_string(a + 1) + " " + std::to_string(b + 1));
        }
        neighbours.hidden = false;
        regions.hidden = false;
    }

    // The row.
    CResultRecord row;
    row.m_text1 = GetTitle();
    row.m_text2 = GetUnits();
    // The numbers from the third column on.
    row.m_values.assign(10, 0.0);
    const double w = shape.Width() * sx, h = shape.Height() * sy;
    const double area = w * h * (circular ? 0.785398 : 1.0);
    const CDimList& regions = m_dimLists[kRegionList];
    const CDimList& neighbours = m_dimLists[kNeighbourList];
    const CDimList& circles = m_dimLists[kKroghList];
    const int32_t inShape = CurrentList().CountInROI(shape, circular);
    row.m_values[0] = w;
    row.m_values[1] = h;
    row.m_values[2] = area;
    row.m_values[3] = inShape;
    row.m_values[4] = area > 0 ? inShape * 1e6 / area : 0.0;
    row.m_values[5] = regions.GetCount();
    row.m_values[6] = quotient(regions.SumArea(sx, sy), regions.GetCount());
    row.m_values[7] = neighbours.GetCount();
    row.m_values[8] = quotient(neighbours.SumLength(sx, sy), neighbours.GetCount());
    row.m_values[9] = quotient(circles.SumLength(sx, sy), circles.GetCount());
    if (theVoronoiResults == nullptr) OpenVoronoiResults();
    if (theVoronoiResults != nullptr) {
        if (theVoronoiResults->ColumnCount() == 0) theVoronoiResults->AddColumns(12, kVoronoiColumns);
        theVoronoiResults->AddRow(row);
    }
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}
