// gel_lattice_picture.h - the example host's picture of gels: the lattice a
// host laid out with a form (its filled cells, the nodes the form numbers and
// the links between them), and an SVG file of panels in rows, each panel the
// lines and faces the engine's camera drew for it, framed to what they show.
#ifndef ZELLOID_SCENES_GEL_LATTICE_PICTURE_H
#define ZELLOID_SCENES_GEL_LATTICE_PICTURE_H

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "replace_file.h"
#include "zelloid_types.h"

/// The cells a host fills in a form's box of ni x nj x nk lattice points (at
/// least two per axis), with the nodes and links the form builds from them.
class GelLattice {
public:
    struct Point {
        int i, j, k;
    };
    struct Link {
        int a, b;  ///< node numbers
    };

    GelLattice(int ni, int nj, int nk)
        : ni_(ni), nj_(nj), nk_(nk), cells_(static_cast<size_t>(ni) * nj * nk, false) {}

    int ni() const { return ni_; }
    int nj() const { return nj_; }
    int nk() const { return nk_; }

    /// Marks cell (i, j, k), 1 to n - 1 on each axis; others are ignored.
    void fill(int i, int j, int k) {
        if (i >= 1 && i < ni_ && j >= 1 && j < nj_ && k >= 1 && k < nk_) cells_[index(i, j, k)] = true;
    }
    /// Whether cell (i, j, k) is filled; cells outside the box are empty.
    bool filled(int i, int j, int k) const {
        return i >= 1 && i < ni_ && j >= 1 && j < nj_ && k >= 1 && k < nk_ && cells_[index(i, j, k)];
    }

    /// Numbers the nodes as the form does (the corners of filled cells, k
    /// outermost, i fastest, from 1) and lists the i+1, j+1 and k+1 links: a
    /// link exists where one of the four cells around its lattice edge is filled.
    void build() {
        node_.assign(static_cast<size_t>(ni_ + 2) * (nj_ + 2) * (nk_ + 2), 0);
        points_.assign(1, Point{0, 0, 0});
        for (int k = 1; k <= nk_; ++k)
            for (int j = 1; j <= nj_; ++j)
                for (int i = 1; i <= ni_; ++i)
                    if (isCorner(i, j, k)) {
                        points_.push_back(Point{i, j, k});
                        node_[pointIndex(i, j, k)] = static_cast<int>(points_.size()) - 1;
                    }
        links_.clear();
        for (int n = 1; n < static_cast<int>(points_.size()); ++n) {
            const Point p = points_[n];
            if (filled(p.i, p.j, p.k) || filled(p.i, p.j - 1, p.k) || filled(p.i, p.j, p.k - 1) ||
                filled(p.i, p.j - 1, p.k - 1))
                links_.push_back(Link{n, nodeAt(p.i + 1, p.j, p.k)});
            if (filled(p.i, p.j, p.k) || filled(p.i - 1, p.j, p.k) || filled(p.i, p.j, p.k - 1) ||
                filled(p.i - 1, p.j, p.k - 1))
                links_.push_back(Link{n, nodeAt(p.i, p.j + 1, p.k)});
            if (filled(p.i, p.j, p.k) || filled(p.i - 1, p.j, p.k) || filled(p.i, p.j - 1, p.k) ||
                filled(p.i - 1, p.j - 1, p.k))
                links_.push_back(Link{n, nodeAt(p.i, p.j, p.k + 1)});
        }
    }

    /// Number of nodes after build().
    int nodeCount() const { return static_cast<int>(points_.size()) - 1; }
    /// Lattice point of node n (1..nodeCount()).
    Point point(int n) const { return points_[n]; }
    /// Node at lattice point (i, j, k), 0 where there is none.
    int nodeAt(int i, int j, int k) const {
        if (i < 1 || i > ni_ || j < 1 || j > nj_ || k < 1 || k > nk_) return 0;
        return node_[pointIndex(i, j, k)];
    }
    /// The links after build().
    const std::vector<Link>& links() const { return links_; }

private:
    size_t index(int i, int j, int k) const {
        return (static_cast<size_t>(k) * nj_ + j) * ni_ + i;
    }
    size_t pointIndex(int i, int j, int k) const {
        return (static_cast<size_t>(k) * (nj_ + 2) + j) * (ni_ + 2) + i;
    }
    bool isCorner(int i, int j, int k) const {
        for (int dk = 0; dk <= 1; ++dk)
            for (int dj = 0; dj <= 1; ++dj)
                for (int di = 0; di <= 1; ++di)
                    if (filled(i - di, j - dj, k - dk)) return true;
        return false;
    }

    int ni_, nj_, nk_;
    std::vector<bool> cells_;
    std::vector<int> node_;
    std::vector<Point> points_;
    std::vector<Link> links_;
};

/// A line in a panel's window pixels (y growing downwards).
struct PictureLine {
    float x0, y0, x1, y1;
};

/// The lines of one gel in a panel and their stroke colour.
struct PictureStroke {
    const char* colour;
    std::vector<PictureLine> lines;
};

/// A filled quad in a panel's window pixels, its fill and its edge colour
/// ("#rrggbb" each).
struct PictureFace {
    float x[4], y[4];
    std::string fill;
    const char* edge;
};

/// One panel: a caption, the floor as a polygon in window pixels (empty: no
/// floor), filled faces drawn in their order over it (the last on top), and
/// the strokes of its gels over those.
struct PicturePanel {
    std::string caption;
    std::vector<PictureLine> floor;  ///< the floor's outline, corner to corner
    std::vector<PictureFace> faces;
    std::vector<PictureStroke> strokes;
};

/// The box around points of a picture; empty until a point is added.
struct PictureBounds {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;

    bool empty() const { return !(x0 <= x1 && y0 <= y1); }
    void add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        x0 = std::fmin(x0, x);
        y0 = std::fmin(y0, y);
        x1 = std::fmax(x1, x);
        y1 = std::fmax(y1, y);
    }
    void add(const PictureBounds& b) {
        if (b.empty()) return;
        add(b.x0, b.y0);
        add(b.x1, b.y1);
    }
};

/// Everything a panel draws: the floor's corners, the faces' corners and both
/// ends of every line.
inline PictureBounds PanelBounds(const PicturePanel& p) {
    PictureBounds b;
    for (const PictureLine& l : p.floor) b.add(l.x0, l.y0);
    for (const PictureFace& f : p.faces)
        for (int c = 0; c < 4; ++c) b.add(f.x[c], f.y[c]);
    for (const PictureStroke& s : p.strokes)
        for (const PictureLine& l : s.lines) {
            b.add(l.x0, l.y0);
            b.add(l.x1, l.y1);
        }
    return b;
}

/// The uniform scale and shift that fit a box of window pixels, with a
/// margin on every side, into a panel of width x height, centred: the box's
/// longer side (for the panel's shape) spans the panel less both margins.
struct PictureFrame {
    double scale = 1.0, dx = 0.0, dy = 0.0;

    double x(double wx) const { return wx * scale + dx; }
    double y(double wy) const { return wy * scale + dy; }
};

inline PictureFrame FitFrame(const PictureBounds& b, int width, int height, double margin) {
    PictureFrame f;
    const double w = width - 2.0 * margin, h = height - 2.0 * margin;
    if (b.empty() || w <= 0.0 || h <= 0.0) return f;
    const double bw = b.x1 - b.x0, bh = b.y1 - b.y0;
    if (bw > 0.0 || bh > 0.0) f.scale = std::fmin(bw > 0.0 ? w / bw : INFINITY, bh > 0.0 ? h / bh : INFINITY);
    f.dx = 0.5 * width - 0.5 * (b.x0 + b.x1) * f.scale;
    f.dy = 0.5 * height - 0.5 * (b.y0 + b.y1) * f.scale;
    return f;
}

/// A face's fill from an edge colour "#rrggbb": the colour mixed with white
/// (tint 0: white, 1: the colour) and then darkened by light (0 to 1).
inline std::string ShadedFill(const char* colour, double tint, double light) {
    unsigned rgb[3] = {0, 0, 0};
    if (colour == nullptr || std::sscanf(colour, "#%2x%2x%2x", &rgb[0], &rgb[1], &rgb[2]) != 3) return "#cccccc";
    char out[8];
    int c[3];
    for (int k = 0; k < 3; ++k) {
        const double mixed = 255.0 - (255.0 - rgb[k]) * tint;
        c[k] = static_cast<int>(std::lround(std::fmin(255.0, std::fmax(0.0, mixed * light))));
    }
    std::snprintf(out, sizeof out, "#%02x%02x%02x", c[0], c[1], c[2]);
    return out;
}

constexpr double kPanelMargin = 12.0;  // pixels kept free around what a panel shows

/// Writes the rows of panels, each panel width x height pixels with a caption
/// under it; false, with an older picture at path left as it was, when the
/// file cannot be written whole. The panels of a row share
/// one frame, fitted to everything the row draws, so that a sequence of frames
/// keeps its scale and nothing runs off a panel.
inline bool WritePanelsSvg(const char* path, const std::vector<std::vector<PicturePanel>>& rows, int width,
                           int height) {
    constexpr double kCaption = 24.0;
    size_t columns = 0;
    for (const std::vector<PicturePanel>& row : rows) columns = row.size() > columns ? row.size() : columns;
    if (columns == 0) return false;
    const double cellH = height + kCaption;
    const double W = static_cast<double>(width) * static_cast<double>(columns);
    const double H = cellH * static_cast<double>(rows.size());
    // A temporary beside the picture, renamed over it once whole.
    return ReplaceFile(path, false, [&](std::FILE* f) {
    std::fprintf(f,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
                 W, H, W, H);
    std::fprintf(f, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    for (size_t r = 0; r < rows.size(); ++r) {
        PictureBounds rowBounds;
        for (const PicturePanel& panel : rows[r]) rowBounds.add(PanelBounds(panel));
        const PictureFrame fr = FitFrame(rowBounds, width, height, kPanelMargin);
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const PicturePanel& panel = rows[r][c];
            const double left = static_cast<double>(width) * static_cast<double>(c);
            const double top = cellH * static_cast<double>(r);
            std::fprintf(f, "<g class=\"panel\" transform=\"translate(%.0f %.0f)\">\n", left, top);
            std::fprintf(f, "<rect width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#cccccc\"/>\n", width, height);
            if (!panel.floor.empty()) {
                std::fprintf(f, "<polygon fill=\"#eeeeee\" stroke=\"#555555\" points=\"");
                for (const PictureLine& l : panel.floor) std::fprintf(f, "%.1f,%.1f ", fr.x(l.x0), fr.y(l.y0));
                std::fprintf(f, "\"/>\n");
            }
            for (const PictureFace& face : panel.faces) {
                std::fprintf(f, "<polygon fill=\"%s\" stroke=\"%s\" stroke-width=\"0.6\" stroke-linejoin=\"round\" "
                                "points=\"", face.fill.c_str(), face.edge);
                for (int k = 0; k < 4; ++k) std::fprintf(f, "%.1f,%.1f ", fr.x(face.x[k]), fr.y(face.y[k]));
                std::fprintf(f, "\"/>\n");
            }
            for (const PictureStroke& s : panel.strokes) {
                if (s.lines.empty()) continue;
                std::fprintf(f, "<path fill=\"none\" stroke=\"%s\" stroke-width=\"0.8\" d=\"", s.colour);
                for (const PictureLine& l : s.lines)
                    std::fprintf(f, "M%.1f %.1fL%.1f %.1f", fr.x(l.x0), fr.y(l.y0), fr.x(l.x1), fr.y(l.y1));
                std::fprintf(f, "\"/>\n");
            }
            std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" font-family=\"sans-serif\" font-size=\"13\" "
                            "text-anchor=\"middle\">%s</text>\n</g>\n",
                         width / 2.0, height + kCaption / 2.0 + 5.0, panel.caption.c_str());
        }
    }
    std::fprintf(f, "</svg>\n");
    });
}

#endif  // ZELLOID_SCENES_GEL_LATTICE_PICTURE_H
