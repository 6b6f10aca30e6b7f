/*
 * Parses qvoronoi's text in two passes. The facet block is read line by line, since each facet's
 * length is given only by its line. The rest is read as a stream of whitespace-separated tokens
 * through Reader. Every count is bounded by the text length or the point count before anything is
 * sized from it, so no count can make a container larger than the input allows.
 */
#include "imagedoc/Voronoi.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : m_in(text) { m_in.imbue(std::locale::classic()); }
    // Accepts only an integer in 0..max; a value over max, a negative value or a non-number fails.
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
        // A failed extraction leaves m at 0, so m is set back to -1 to keep looking.
        if (!(first >> m)) m = -1;
        // Blank lines before the count are skipped. The first non-blank line must begin with a
        // count no larger than the text length.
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
            // Indices are checked against every point written, frame points included.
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
    // The region count is bounded by pointCount, one region per input point; the header's third
    // number is only range-checked.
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
        // k may equal nv, and each index must be below nv; with nv = 0, any non-empty region
        // fails.
        if (!in.count(nv, &k)) return fail("a region count is out of range");
        region.resize(size_t(k));
        for (int& v : region)
            if (!in.count(nv - 1, &v)) return fail("a region names no vertex");
    }
    return out;
}
