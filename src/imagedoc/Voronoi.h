#pragma once
// What qvoronoi writes for the options "i" then "o": the Delaunay facets of the sites (triangles,
// or more sites round one centre for co-circular sites),
// then an OFF block of the Voronoi vertices and one region per site. Read with every count
// and index checked against the text, since the file comes from outside the program.

#include <array>
#include <optional>
#include <string>
#include <vector>

struct VoronoiOutput {
    std::vector<std::vector<int>> facets;        // Delaunay facets: site indices round each, 0-based
    std::vector<std::array<double, 2>> vertices; // the first is the vertex at infinity
    std::vector<std::vector<int>> regions;       // vertex indices; region i belongs to site i
};

// pointCount: the points written to the program (sites and frame points). nullopt, with
// why in problem, for text that does not hold such an output.
std::optional<VoronoiOutput> parseVoronoiOutput(const std::string& text, int pointCount,
                                                std::string* problem);
