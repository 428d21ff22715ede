// oblique_picture.h - an SVG file of a few frames side by side, the lattice
// links of the gels and the edges of a polygon mesh projected with a fixed
// oblique orthographic view.
#ifndef ZELLOID_EXAMPLES_OBLIQUE_PICTURE_H
#define ZELLOID_EXAMPLES_OBLIQUE_PICTURE_H

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gel_lattice_picture.h"

/// One gel of the picture: its lattice and the stroke colour of its links.
struct PictureGel {
    const GelLattice* lattice;
    const char* colour;
};

/// One panel: a caption and the node positions of every picture gel (entry 0
/// unused), and the edges of a polygon mesh as pairs of end points.
struct ObliquePanel {
    std::string caption;
    std::vector<std::vector<ZVECTOR>> positions;
    std::vector<ZVECTOR> meshEdges;
};

/// The fixed oblique view: depth z shifts a point right and up.
inline float ViewX(const ZVECTOR& p) { return p.x + 0.5f * p.z; }
inline float ViewY(const ZVECTOR& p) { return p.y + 0.3f * p.z; }

/// Writes the panels side by side, all at one scale, with the floor y = floorY
/// drawn under the gels (none for a NaN floorY) and each panel's mesh edges
/// behind them; false when the file cannot be written.
inline bool WriteObliqueSvg(const char* path, const std::vector<PictureGel>& gels,
                            const std::vector<ObliquePanel>& panels, float floorY) {
    constexpr double kPanel = 320.0, kMargin = 16.0, kCaption = 28.0;
    // The view's bounds over every panel and the floor under the gels.
    double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30, z0 = 1e30, z1 = -1e30;
    for (const ObliquePanel& panel : panels)
        for (const std::vector<ZVECTOR>& pos : panel.positions)
            for (size_t e = 1; e < pos.size(); ++e) {
                x0 = std::fmin(x0, pos[e].x);
                x1 = std::fmax(x1, pos[e].x);
                z0 = std::fmin(z0, pos[e].z);
                z1 = std::fmax(z1, pos[e].z);
                y0 = std::fmin(y0, ViewY(pos[e]));
                y1 = std::fmax(y1, ViewY(pos[e]));
            }
    for (const ObliquePanel& panel : panels)
        for (const ZVECTOR& v : panel.meshEdges) {
            x0 = std::fmin(x0, v.x);
            x1 = std::fmax(x1, v.x);
            z0 = std::fmin(z0, v.z);
            z1 = std::fmax(z1, v.z);
            y0 = std::fmin(y0, ViewY(v));
            y1 = std::fmax(y1, ViewY(v));
        }
    if (x0 > x1) return false;
    const bool drawFloor = !std::isnan(floorY);
    // The floor reaches a little beyond the gels sideways and no further to
    // the front, so that its front edge runs under the frontmost nodes.
    const double pad = 0.1, front = 0.01;
    const ZVECTOR floorCorner[4] = {{float(x0 - pad), floorY, float(z0 - front)},
                                    {float(x1 + pad), floorY, float(z0 - front)},
                                    {float(x1 + pad), floorY, float(z1 + pad)},
                                    {float(x0 - pad), floorY, float(z1 + pad)}};
    double vx0 = 1e30, vx1 = -1e30;
    for (const ObliquePanel& panel : panels)
        for (const ZVECTOR& v : panel.meshEdges) {
            vx0 = std::fmin(vx0, ViewX(v));
            vx1 = std::fmax(vx1, ViewX(v));
        }
    for (const ObliquePanel& panel : panels)
        for (const std::vector<ZVECTOR>& pos : panel.positions)
            for (size_t e = 1; e < pos.size(); ++e) {
                vx0 = std::fmin(vx0, ViewX(pos[e]));
                vx1 = std::fmax(vx1, ViewX(pos[e]));
            }
    for (const ZVECTOR& c : floorCorner) {
        if (!drawFloor) break;
        vx0 = std::fmin(vx0, ViewX(c));
        vx1 = std::fmax(vx1, ViewX(c));
        y0 = std::fmin(y0, ViewY(c));
        y1 = std::fmax(y1, ViewY(c));
    }
    const double inner = kPanel - 2.0 * kMargin;
    const double scale = inner / std::fmax(vx1 - vx0, y1 - y0);
    const double height = (y1 - y0) * scale + 2.0 * kMargin + kCaption;
    const double width = kPanel * static_cast<double>(panels.size());

    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr) return false;
    std::fprintf(f,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
                 width, height, width, height);
    std::fprintf(f, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    for (size_t p = 0; p < panels.size(); ++p) {
        const double left = kPanel * static_cast<double>(p);
        auto sx = [&](const ZVECTOR& v) { return left + kMargin + (ViewX(v) - vx0) * scale; };
        auto sy = [&](const ZVECTOR& v) { return kMargin + (y1 - ViewY(v)) * scale; };
        std::fprintf(f, "<g>\n<rect x=\"%.1f\" y=\"0\" width=\"%.0f\" height=\"%.0f\" fill=\"none\" stroke=\"#cccccc\"/>\n",
                     left, kPanel, height);
        if (drawFloor) {
            std::fprintf(f, "<polygon fill=\"#eeeeee\" stroke=\"none\" points=\"");
            for (const ZVECTOR& c : floorCorner) std::fprintf(f, "%.1f,%.1f ", sx(c), sy(c));
            std::fprintf(f, "\"/>\n<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#555555\" stroke-width=\"2\"/>\n",
                         sx(floorCorner[0]), sy(floorCorner[0]), sx(floorCorner[1]), sy(floorCorner[1]));
        }
        if (!panels[p].meshEdges.empty()) {
            std::fprintf(f, "<path fill=\"none\" stroke=\"#888888\" stroke-width=\"0.8\" d=\"");
            const std::vector<ZVECTOR>& m = panels[p].meshEdges;
            for (size_t e = 0; e + 1 < m.size(); e += 2)
                std::fprintf(f, "M%.1f %.1fL%.1f %.1f", sx(m[e]), sy(m[e]), sx(m[e + 1]), sy(m[e + 1]));
            std::fprintf(f, "\"/>\n");
        }
        for (size_t g = 0; g < gels.size() && g < panels[p].positions.size(); ++g) {
            const std::vector<ZVECTOR>& pos = panels[p].positions[g];
            std::fprintf(f, "<path fill=\"none\" stroke=\"%s\" stroke-width=\"0.8\" d=\"", gels[g].colour);
            for (const GelLattice::Link& l : gels[g].lattice->links()) {
                if (l.a <= 0 || l.b <= 0 || static_cast<size_t>(l.a) >= pos.size() ||
                    static_cast<size_t>(l.b) >= pos.size())
                    continue;
                std::fprintf(f, "M%.1f %.1fL%.1f %.1f", sx(pos[l.a]), sy(pos[l.a]), sx(pos[l.b]), sy(pos[l.b]));
            }
            std::fprintf(f, "\"/>\n");
        }
        std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" font-family=\"sans-serif\" font-size=\"14\" text-anchor=\"middle\">%s</text>\n</g>\n",
                     left + kPanel / 2.0, height - kCaption / 2.0 + 5.0, panels[p].caption.c_str());
    }
    std::fprintf(f, "</svg>\n");
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

#endif  // ZELLOID_EXAMPLES_OBLIQUE_PICTURE_H
