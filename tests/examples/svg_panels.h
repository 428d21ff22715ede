// svg_panels.h - reads back the panels of a picture that WritePanelsSvg
// wrote: each panel's place and size, the points of its polygons and paths,
// and the edge colours of its filled faces.
#ifndef ZELLOID_TESTS_EXAMPLES_SVG_PANELS_H
#define ZELLOID_TESTS_EXAMPLES_SVG_PANELS_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

struct SvgPoint {
    double x, y;
};

struct SvgPanel {
    double left = 0.0, top = 0.0;  ///< of the panel in the picture
    double width = 0.0, height = 0.0;
    std::vector<SvgPoint> points;        ///< every point drawn, in the panel's pixels
    std::set<std::string> faceEdges;     ///< edge colours of the filled faces
    size_t faces = 0;
};

/// The text of a file; empty when it cannot be read.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The value of attribute name in the tag text, "" when absent.
inline std::string Attribute(const std::string& tag, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t at = tag.find(key);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size(), to = tag.find('"', from);
    return to == std::string::npos ? "" : tag.substr(from, to - from);
}

/// The numbers of a points or path attribute in order (commas, spaces and
/// the path letters M and L separate them).
inline std::vector<double> Numbers(const std::string& text) {
    std::vector<double> out;
    const char* p = text.c_str();
    while (*p != '\0') {
        if (*p == ',' || *p == ' ' || *p == 'M' || *p == 'L') {
            ++p;
            continue;
        }
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) {  // not a number: stop, the caller sees an odd count
            out.push_back(NAN);
            break;
        }
        out.push_back(v);
        p = end;
    }
    return out;
}

/// The panels of the picture text, in the order written; a panel whose text
/// cannot be read gets a point at NaN, which no bound holds.
inline std::vector<SvgPanel> ReadPanels(const std::string& svg) {
    std::vector<SvgPanel> panels;
    const std::string open = "<g class=\"panel\"";
    for (size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        const size_t end = svg.find("</g>", at);
        const std::string body = svg.substr(at, end == std::string::npos ? std::string::npos : end - at);
        SvgPanel p;
        const size_t tagEnd = body.find('>');
        if (std::sscanf(Attribute(body.substr(0, tagEnd), "transform").c_str(), "translate(%lf %lf)", &p.left,
                        &p.top) != 2)
            p.points.push_back(SvgPoint{NAN, NAN});
        for (size_t t = body.find('<', 1); t != std::string::npos; t = body.find('<', t + 1)) {
            const std::string tag = body.substr(t, body.find('>', t) - t);
            if (tag.rfind("<rect", 0) == 0 && p.width == 0.0) {
                p.width = std::atof(Attribute(tag, "width").c_str());
                p.height = std::atof(Attribute(tag, "height").c_str());
                continue;
            }
            std::vector<double> v;
            if (tag.rfind("<polygon", 0) == 0) {
                v = Numbers(Attribute(tag, "points"));
                if (Attribute(tag, "stroke-width") == "0.6") {  // a filled face, not the floor
                    p.faceEdges.insert(Attribute(tag, "stroke"));
                    ++p.faces;
                }
            } else if (tag.rfind("<path", 0) == 0) {
                v = Numbers(Attribute(tag, "d"));
            } else {
                continue;
            }
            if (v.size() % 2 != 0) v.push_back(NAN);
            for (size_t k = 0; k + 1 < v.size(); k += 2) p.points.push_back(SvgPoint{v[k], v[k + 1]});
        }
        panels.push_back(p);
    }
    return panels;
}

#endif  // ZELLOID_TESTS_EXAMPLES_SVG_PANELS_H
