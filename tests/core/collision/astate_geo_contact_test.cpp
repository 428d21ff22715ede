// A gel against a polygon mesh: the projections, the nearest-face searches
// and the outcome of a contact on the gel's step displacements.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/octree.h"
#include "collision/collision_vector.h"
#include "collision/geo_contact.h"
#include "solver_fixture.h"

namespace {

using zcoll::add;
using zcoll::cross;
using zcoll::dot;
using zcoll::length;
using zcoll::normalised;
using zcoll::scale;
using zcoll::sub;

constexpr int kFriction = 7;

// A mesh as the contact routines see it: 1-based lists.
struct Mesh {
    std::vector<ZVECTOR> points{ZVECTOR{0, 0, 0}};
    std::vector<ZVECTOR> velocities{ZVECTOR{0, 0, 0}};
    std::vector<ZFACE3> triangles{ZFACE3{{0, 0, 0}}};
    std::vector<ZFACE4> quads{ZFACE4{{0, 0, 0, 0}}};
    float g = 1.0f;

    int add(const ZVECTOR& p, const ZVECTOR& v = ZVECTOR{0, 0, 0}) {
        points.push_back(p);
        velocities.push_back(v);
        return static_cast<int>(points.size()) - 1;
    }
    int nPts() const { return static_cast<int>(points.size()) - 1; }
    int nF3() const { return static_cast<int>(triangles.size()) - 1; }
    int nF4() const { return static_cast<int>(quads.size()) - 1; }
    int faces(ZAState* s, int part, float f, bool moving = true) {
        return s->collideGeoFaces(part, points.data(), moving ? velocities.data() : nullptr,
                                  nF3() > 0 ? triangles.data() : nullptr,
                                  nF4() > 0 ? quads.data() : nullptr, nullptr, nPts(), nF3(), nF4(),
                                  g, f);
    }
};

// The lowest y of the gel's nodes.
float LowestY(const ZAState* s) {
    float y = 1e30f;
    for (int e = 1; e <= s->npts; ++e) y = std::fmin(y, s->pos[e].y);
    return y;
}

// A floor square at height y under the gel, as two triangles facing up.
void AddFloorTriangles(Mesh& m, float y, const ZVECTOR& v = ZVECTOR{0, 0, 0}) {
    const int a = m.add({-4, y, -4}, v), b = m.add({8, y, -4}, v), c = m.add({8, y, 8}, v),
              d = m.add({-4, y, 8}, v);
    m.triangles.push_back(ZFACE3{{a, b, c}});
    m.triangles.push_back(ZFACE3{{a, c, d}});
    m.g = (12.0f + std::sqrt(288.0f)) / 2.0f;
}

struct CubeGel {
    SolverGel gel{2, 2, 2};
    ZAState* s = gel.solver;
    CubeGel() {
        gel.gel->clock.subFrameCount = 1;
        gel.gel->clock.subFrame = 1;
    }
    void setDisp(const ZVECTOR& d) {
        for (int e = 1; e <= s->npts; ++e) {
            s->dispX[e] = d.x;
            s->dispY[e] = d.y;
            s->dispZ[e] = d.z;
        }
    }
    ZVECTOR disp(int e) const { return ZVECTOR{s->dispX[e], s->dispY[e], s->dispZ[e]}; }
};

TEST(GeoProjection, SweptPointQuadIsTheExactProjectionOnTheTrianglePlane) {
    const ZVECTOR A{0, 0, 0}, B{2, 0, 0}, C{2, 0, 2};
    struct Case {
        ZVECTOR P;
        float s, t, dist;
    };
    // X(s, t) = A + s (C - B) + t (B - A); normal (C - B) x (B - A) = +y.
    // X(s, t) = (2 t, 0, 2 s).
    const Case cases[] = {{{1.5f, 1.0f, 0.5f}, 0.25f, 0.75f, 1.0f},
                          {{1.0f, -2.0f, 1.0f}, 0.5f, 0.5f, -2.0f},
                          {{1.0f, 0.5f, 3.0f}, 1.5f, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        const ZVECTOR K{0, 0, 0};
        ZVECTOR hit, F, n, O;
        ASSERT_EQ(ZSweptPointQuad(&c.P, &K, &A, &B, &C, 0, 0.0f, &hit, &F, &n, &O), 1);
        EXPECT_FLOAT_EQ(hit.x, c.s);
        EXPECT_FLOAT_EQ(hit.y, c.t);
        EXPECT_FLOAT_EQ(hit.z, c.dist);
        EXPECT_FLOAT_EQ(n.y, 1.0f);
        EXPECT_FLOAT_EQ(F.y, 0.0f);
        EXPECT_EQ(O.x + O.y + O.z, 0.0f);
    }
}

TEST(GeoProjection, OneLayerPointIsThickenedTowardsTheFace) {
    const ZVECTOR A{0, 0, 0}, B{2, 0, 0}, C{2, 0, 2};
    const ZVECTOR K{0, 1, 0};
    struct Case {
        float y;      // the point's height over the face plane
        float dist;   // after the thickening by 0.25 towards the face
        float offset;
    };
    for (const Case c : {Case{1.0f, 0.75f, -0.25f}, Case{-1.0f, -0.75f, 0.25f}}) {
        const ZVECTOR P{1, c.y, 1};
        ZVECTOR hit, F, n, O;
        ZSweptPointQuad(&P, &K, &A, &B, &C, kProjectPointSide, 0.25f, &hit, &F, &n, &O);
        EXPECT_FLOAT_EQ(hit.z, c.dist);
        EXPECT_FLOAT_EQ(O.y, c.offset);
    }
}

TEST(GeoProjection, TriangleSearchInsideAndOutside) {
    // One triangle; the point moves through it. s = t lies on the edge
    // (inside); s > t is outside although both lie in [0, 1].
    Mesh m;
    const int a = m.add({0, 0, 0}), b = m.add({2, 0, 0}), c = m.add({2, 0, 2});
    m.triangles.push_back(ZFACE3{{a, b, c}});
    m.g = 1.0f;
    struct Case {
        ZVECTOR P;
        int expected;
    };
    const Case cases[] = {{{1.0f, 0.05f, 1.0f}, 1}, {{1.5f, 0.05f, 0.5f}, 1}, {{0.5f, 0.05f, 1.5f}, 0}};
    for (const Case& cs : cases) {
        const ZVECTOR Pc = add(cs.P, ZVECTOR{0, -0.1f, 0});
        const ZVECTOR K{0, 0, 0};
        ZVECTOR hit, F, n, O;
        EXPECT_EQ(ZNearestGeoTriangle(&cs.P, &Pc, &K, m.points.data(), nullptr, m.triangles.data(),
                                      nullptr, m.nPts(), m.nF3(), m.g, 0, 0.0f, 1.0f / 30, &hit, &F,
                                      &n, &O),
                  cs.expected)
            << cs.P.x << " " << cs.P.z;
    }
}

// One triangle (0, 0, 0), (2, 0, 0), (2, 0, 2) facing +y and the quad of the
// same plane with (0, 0, 2); a point over (1.5, 0.5) lies in the triangle and
// in the quad's first half.
Mesh UnitTriangleAndQuad() {
    Mesh m;
    const int a = m.add({0, 0, 0}), b = m.add({2, 0, 0}), c = m.add({2, 0, 2}), d = m.add({0, 0, 2});
    m.triangles.push_back(ZFACE3{{a, b, c}});
    m.quads.push_back(ZFACE4{{a, b, c, d}});
    m.g = 1.0f;
    return m;
}

// The bottom face of the cube gel (all corners at the lowest y), its centre.
int BottomFace(const ZAState* s, ZVECTOR* centre) {
    const float y0 = LowestY(s);
    for (int f = 1; f <= s->faces; ++f) {
        ZVECTOR c{0, 0, 0};
        bool all = true;
        for (int n : s->faceList[f].node) {
            all = all && s->pos[n].y == y0;
            c = add(c, scale(0.25f, s->pos[n]));
        }
        if (all) {
            *centre = c;
            return f;
        }
    }
    return 0;
}

TEST(GeoContact, SearchesReachTwiceThePointsMotionUntilAFaceIsFound) {
    // A point crossing a static face by `step` from `gap` outside it. At
    // dt = 1/600 the fixed reach is 7.38 g dt = 0.0123 for the mesh faces
    // (g = 1) and 6 h dt = 0.01 for the gel's faces (h = 1); a point that
    // passes the face is found while it lies within twice its step.
    struct Case {
        float gap, step, dt;
        bool found;
    };
    const Case cases[] = {
        {0.02f, 0.05f, 1.0f / 600, true},    // beyond the fixed reach, within 2 x step
        {0.2f, 0.25f, 1.0f / 600, true},     // fast: sixteen times the fixed reach
        {0.005f, 0.05f, 1.0f / 600, true},   // within the fixed reach
        {0.02f, 0.015f, 1.0f / 600, false},  // not passed
        {0.02f, 0.05f, 0.0f, false},         // no time step: nothing
        {0.005f, 0.05f, 0.0f, false},
    };
    const Mesh m = UnitTriangleAndQuad();
    CubeGel cube;
    cube.setDisp({0, 0, 0});
    ZVECTOR centre{0, 0, 0};
    const int bottom = BottomFace(cube.s, &centre);
    ASSERT_NE(bottom, 0);
    for (const Case& c : cases) {
        // Mesh faces: the gel point comes down onto the face.
        const ZVECTOR P{1.5f, c.gap, 0.5f};
        const ZVECTOR Pc{1.5f, c.gap - c.step, 0.5f};
        const ZVECTOR K{0, 0, 0};
        ZVECTOR hit{}, F, n, O;
        const int tri = ZNearestGeoTriangle(&P, &Pc, &K, m.points.data(), nullptr, m.triangles.data(),
                                            nullptr, m.nPts(), m.nF3(), m.g, 0, 0.0f, c.dt, &hit, &F,
                                            &n, &O);
        EXPECT_EQ(tri, c.found ? 1 : 0) << c.gap << " " << c.step << " " << c.dt;
        if (tri != 0) {
            EXPECT_NEAR(hit.z, c.gap, 1e-6f);
        }
        int half = 0;
        hit = ZVECTOR{};
        const int quad = ZNearestGeoQuad(&P, &Pc, &K, m.points.data(), nullptr, m.quads.data(), nullptr,
                                         m.nPts(), m.nF4(), m.g, 0, 0.0f, c.dt, &hit, &F, &n, &O, &half);
        EXPECT_EQ(quad, c.found ? 1 : 0) << c.gap << " " << c.step << " " << c.dt;
        if (quad != 0) {
            EXPECT_EQ(half, 1);
            EXPECT_NEAR(hit.z, c.gap, 1e-6f);
        }
        // The gel's faces: a mesh point comes up into the bottom face.
        const ZVECTOR V{centre.x, centre.y - c.gap, centre.z};
        const ZVECTOR Vp{centre.x, centre.y - c.gap + c.step, centre.z};
        hit = ZVECTOR{};
        const int face = cube.s->nearestFaceForVertex(1, &V, &Vp, nullptr, 0, 0.0f, c.dt, &F, &n, &hit);
        EXPECT_EQ(face, c.found ? bottom : 0) << c.gap << " " << c.step << " " << c.dt;
        if (face != 0) {
            EXPECT_NEAR(std::fabs(hit.z), c.gap, 1e-6f);
        }
    }
}

TEST(GeoContact, TriangleSearchKeepsTheNearestPassedFace) {
    // Two parallel triangles 0.01 and 0.03 below the point, both passed by
    // its step of 0.05. Once one is found the reach is its distance, so the
    // nearer wins in either order.
    for (const bool nearFirst : {true, false}) {
        Mesh m;
        for (const float y : nearFirst ? std::vector<float>{-0.01f, -0.03f} : std::vector<float>{-0.03f, -0.01f}) {
            const int a = m.add({0, y, 0}), b = m.add({2, y, 0}), c = m.add({2, y, 2});
            m.triangles.push_back(ZFACE3{{a, b, c}});
        }
        m.g = 1.0f;
        const ZVECTOR P{1.5f, 0.0f, 0.5f};
        const ZVECTOR Pc{1.5f, -0.05f, 0.5f};
        const ZVECTOR K{0, 0, 0};
        ZVECTOR hit, F, n, O;
        EXPECT_EQ(ZNearestGeoTriangle(&P, &Pc, &K, m.points.data(), nullptr, m.triangles.data(), nullptr,
                                      m.nPts(), m.nF3(), m.g, 0, 0.0f, 1.0f / 600, &hit, &F, &n, &O),
                  nearFirst ? 1 : 2);
        EXPECT_NEAR(hit.z, 0.01f, 1e-6f);
    }
}

TEST(GeoContact, NodeCrossingAStaticTriangle) {
    struct Case {
        float friction;
        float endX;  // the node's step along x after the contact (it started at 0.02)
    };
    for (const Case c : {Case{0.0f, 0.02f}, Case{1.0f, 0.0f}}) {
        CubeGel cube;
        cube.gel.setField(kFriction, c.friction);
        const float y0 = LowestY(cube.s);
        const float plane = y0 - 0.05f;
        Mesh m;
        AddFloorTriangles(m, plane);
        cube.setDisp({0.02f, -0.1f, 0.0f});
        EXPECT_EQ(m.faces(cube.s, 1, 0.0f), 1);
        for (int e = 1; e <= cube.s->npts; ++e) {
            const ZVECTOR d = cube.disp(e);
            if (cube.s->pos[e].y == y0) {
                // Friction 0: pushed along the normal onto the plane, the
                // tangential step kept. Friction 1 and a tangential step
                // (0.02) below friction x gap (0.05): no tangential step.
                EXPECT_NEAR(cube.s->pos[e].y + d.y, plane, 1e-6f) << e;
                EXPECT_NEAR(d.x, c.endX, 1e-7f) << e;
                EXPECT_EQ(d.z, 0.0f);
            } else {
                EXPECT_EQ(d.y, -0.1f) << e;
                EXPECT_EQ(d.x, 0.02f) << e;
            }
        }
    }
}

TEST(GeoContact, MovingMeshPushesTheNodeByItsMotion) {
    CubeGel cube;
    cube.gel.setField(kFriction, 0.0f);
    const float y0 = LowestY(cube.s);
    const float plane = y0 - 0.05f;
    Mesh m;
    AddFloorTriangles(m, plane, ZVECTOR{0, 0.2f, 0});
    cube.setDisp({0.0f, -0.06f, 0.0f});
    EXPECT_EQ(m.faces(cube.s, 1, 0.0f), 1);
    for (int e = 1; e <= cube.s->npts; ++e) {
        if (cube.s->pos[e].y == y0) {
            EXPECT_NEAR(cube.s->pos[e].y + cube.disp(e).y, plane + 0.2f, 1e-6f);
        }
    }
    // Without its velocity list the same mesh is at rest: the predicted
    // nodes lie only 0.01 behind it and are pushed onto the plane.
    CubeGel still;
    still.gel.setField(kFriction, 0.0f);
    still.setDisp({0.0f, -0.06f, 0.0f});
    EXPECT_EQ(m.faces(still.s, 1, 0.0f, false), 1);
    for (int e = 1; e <= still.s->npts; ++e) {
        if (still.s->pos[e].y == y0) {
            EXPECT_NEAR(still.s->pos[e].y + still.disp(e).y, plane, 1e-6f);
        }
    }
}

TEST(GeoContact, GelAtRestAboveAMeshFindsNothing) {
    CubeGel cube;
    const float y0 = LowestY(cube.s);
    Mesh m;
    AddFloorTriangles(m, y0 - 0.05f);
    // The quad faces up, as the triangles do: a gel behind a face is pushed
    // out through it.
    const int q1 = m.add({-4, y0 - 0.05f, -4}), q2 = m.add({8, y0 - 0.05f, -4}),
              q3 = m.add({8, y0 - 0.05f, 8}), q4 = m.add({-4, y0 - 0.05f, 8});
    m.quads.push_back(ZFACE4{{q1, q2, q3, q4}});
    cube.setDisp({0, 0, 0});
    EXPECT_EQ(m.faces(cube.s, 1, 0.0f), 0);
    EXPECT_EQ(cube.s->collideGeoVertices(1, m.points.data(), m.velocities.data(), m.nPts(), 0.0f), 0);
    for (int e = 1; e <= cube.s->npts; ++e) {
        EXPECT_EQ(cube.disp(e).y, 0.0f);
        EXPECT_EQ(cube.s->collHit[e], 0u);  // mesh contact leaves no hit marks
    }
}

TEST(GeoContact, PointsBehindAFaceAreStoppedOnItOrPushedOutAtMostHalfAMetrePerSecond) {
    // The gel's bottom layer `depth` behind a floor when the sub-frame begins
    // and moving down by `motion` in it. Within twice its motion (what the
    // sub-frame's motion may have carried behind) the point is stopped on
    // the floor whole; deeper it was behind already (placed there) and is
    // found however deep, and put out by the depth or by the push-out bound
    // of 0.5 m/s x the sub-frame (1/30 s), whichever is less.
    const float bound = 0.5f / 30.0f;
    struct Case {
        float depth, motion;
    };
    const Case cases[] = {{0.005f, 0.0f}, {0.05f, 0.0f}, {0.4f, 0.0f}, {0.03f, 0.05f}, {0.09f, 0.05f},
                          {0.05f, 0.02f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", motion " << c.motion);
        const float end = c.depth < 2.0f * c.motion ? c.depth : std::fmin(c.depth, bound);
        CubeGel cube;
        cube.gel.setField(kFriction, 0.0f);
        const float y0 = LowestY(cube.s);
        Mesh m;
        AddFloorTriangles(m, y0 + c.depth);
        cube.setDisp({0, -c.motion, 0});
        EXPECT_EQ(m.faces(cube.s, 1, 0.0f), 1);
        for (int e = 1; e <= cube.s->npts; ++e)
            EXPECT_NEAR(cube.disp(e).y, cube.s->pos[e].y == y0 ? end : -c.motion, 1e-6f) << e;
    }
}

TEST(GeoContact, QuadTakenOnEqualDistance) {
    // A triangle pair and a quad in the same plane: the same distance, so the
    // quad is taken. Only the quad's points move (0.2 up per sub-frame), so
    // the outcome tells which face was chosen.
    struct Case {
        bool withQuad;
        float rise;  // of the bottom nodes' end above the plane
    };
    for (const Case c : {Case{false, 0.0f}, Case{true, 0.2f}}) {
        CubeGel cube;
        cube.gel.setField(kFriction, 0.0f);
        const float y0 = LowestY(cube.s);
        const float plane = y0 - 0.05f;
        Mesh m;
        AddFloorTriangles(m, plane);
        if (c.withQuad) {
            const ZVECTOR up{0, 0.2f, 0};
            const int q1 = m.add({-4, plane, -4}, up), q2 = m.add({8, plane, -4}, up),
                      q3 = m.add({8, plane, 8}, up), q4 = m.add({-4, plane, 8}, up);
            m.quads.push_back(ZFACE4{{q1, q2, q3, q4}});
        }
        cube.setDisp({0, -0.1f, 0});
        EXPECT_EQ(m.faces(cube.s, 1, 0.0f), 1);
        for (int e = 1; e <= cube.s->npts; ++e) {
            if (cube.s->pos[e].y == y0) {
                EXPECT_NEAR(cube.s->pos[e].y + cube.disp(e).y, plane + c.rise, 1e-6f) << e;
            }
        }
    }
}

TEST(GeoContact, OnlyTheGivenCollisionPartCollides) {
    CubeGel cube;
    const float y0 = LowestY(cube.s);
    Mesh m;
    AddFloorTriangles(m, y0 - 0.05f);
    cube.setDisp({0, -0.1f, 0});
    for (int part : {2, 0, 32}) EXPECT_EQ(m.faces(cube.s, part, 0.0f), 0) << part;
    for (int e = 1; e <= cube.s->npts; ++e) EXPECT_EQ(cube.disp(e).y, -0.1f);
}

TEST(GeoContact, OneLayerGelUsesTheOffsetOfTheFaceChosen) {
    // A one-layer gel's node is thickened towards each face. A triangle below
    // the node (0.06 away) and a quad above it (0.05 away) both pass; the
    // triangle is nearer after the thickening and is chosen, so the node
    // must be thickened towards the triangle, not towards the quad.
    SolverGel gel(2, 2, 1);
    ZAState* s = gel.solver;
    gel.gel->clock.fps = 10;
    gel.gel->clock.subFrameCount = 1;
    gel.setField(kFriction, 0.0f);
    ZVECTOR K;
    s->getCollPointThickness(1, 0, &K);
    const float k = length(K);
    ASSERT_GT(k, 0.0f);
    const ZVECTOR u = normalised(K);
    const ZVECTOR helper = std::fabs(u.x) < 0.9f ? ZVECTOR{1, 0, 0} : ZVECTOR{0, 1, 0};
    const ZVECTOR e1 = normalised(cross(helper, u));
    const ZVECTOR e2 = cross(u, e1);  // e1 x e2 = u
    const ZVECTOR P = s->pos[1];
    auto at = [&](float a, float b, float c) {
        return add(P, add(add(scale(a, e1), scale(b, e2)), scale(c * k, u)));
    };
    Mesh m;
    // (C - B) x (B - A) = e1 x e2 = u for both faces.
    const int a = m.add(at(-0.08f, -0.12f, -0.06f)), b = m.add(at(-0.08f, 0.08f, -0.06f)),
              c = m.add(at(0.12f, 0.08f, -0.06f));
    m.triangles.push_back(ZFACE3{{a, b, c}});
    const int qa = m.add(at(-0.08f, -0.12f, 0.05f)), qb = m.add(at(-0.08f, 0.08f, 0.05f)),
              qc = m.add(at(0.12f, 0.08f, 0.05f)), qd = m.add(at(0.12f, -0.12f, 0.05f));
    m.quads.push_back(ZFACE4{{qa, qb, qc, qd}});
    m.g = (0.2f + std::sqrt(0.08f)) / 2.0f;
    const ZVECTOR step = scale(-0.1f * k, u);
    for (int e = 1; e <= s->npts; ++e) {
        s->dispX[e] = step.x;
        s->dispY[e] = step.y;
        s->dispZ[e] = step.z;
    }
    EXPECT_EQ(m.faces(s, 1, 0.1f), 1);
    // Thickened predicted point at -0.2 k, triangle at -0.06 k: pushed by 0.14 k.
    const ZVECTOR d{s->dispX[1], s->dispY[1], s->dispZ[1]};
    EXPECT_NEAR(dot(d, u), 0.04f * k, 1e-5f);
    for (int e = 2; e <= s->npts; ++e) EXPECT_EQ(s->dispX[e], step.x) << e;
}

TEST(GeoContact, MeshVertexInsideAGelFaceCorrectsThatFacesCorners) {
    CubeGel cube;
    cube.gel.setField(kFriction, 0.0f);
    const float y0 = LowestY(cube.s);
    // Centre of the bottom face; the vertex moves 0.05 up, 0.03 into the gel.
    float cx = 0, cz = 0;
    int bottom[4], nb = 0;
    for (int e = 1; e <= cube.s->npts; ++e)
        if (cube.s->pos[e].y == y0 && nb < 4) {
            bottom[nb++] = e;
            cx += cube.s->pos[e].x / 4;
            cz += cube.s->pos[e].z / 4;
        }
    ASSERT_EQ(nb, 4);
    Mesh m;
    m.add({cx, y0 - 0.02f, cz}, {0, 0.05f, 0});
    const ZVECTOR before = m.points[1];
    cube.setDisp({0, 0, 0});
    EXPECT_EQ(cube.s->collideGeoVertices(1, m.points.data(), m.velocities.data(), m.nPts(), 0.0f), 1);
    // Gap 0.03 along the face's outward normal, shared by the bilinear
    // weights (a quarter each at the centre): each corner moves 0.0075 up.
    for (int e = 1; e <= cube.s->npts; ++e) {
        const bool corner = e == bottom[0] || e == bottom[1] || e == bottom[2] || e == bottom[3];
        EXPECT_NEAR(cube.disp(e).y, corner ? 0.0075f : 0.0f, 1e-6f) << e;
        EXPECT_EQ(cube.disp(e).x, 0.0f);
    }
    EXPECT_EQ(m.points[1].y, before.y);  // the mesh never moves
    // No points: nothing, result 0.
    EXPECT_EQ(cube.s->collideGeoVertices(1, nullptr, nullptr, 0, 0.0f), 0);
}

TEST(GeoContact, VertexSearchKeepsTheNearestOfTwoPassedFaces) {
    // A mesh vertex inside the gel near the edge of two faces: both are
    // passed; the one later in face order lies nearer and must win, which
    // needs the search's limit to be the distance, not the signed distance.
    CubeGel cube;
    ZAState* s = cube.s;
    cube.setDisp({0, 0, 0});
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int e = 1; e <= s->npts; ++e) {
        const float p[3] = {s->pos[e].x, s->pos[e].y, s->pos[e].z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::fmin(lo[a], p[a]);
            hi[a] = std::fmax(hi[a], p[a]);
        }
    }
    // The faces x = xmin and y = ymin, by their corners.
    auto faceOn = [&](int axis) {
        for (int f = 1; f <= s->faces; ++f) {
            bool all = true;
            for (int n : s->faceList[f].node) {
                const float p[3] = {s->pos[n].x, s->pos[n].y, s->pos[n].z};
                all = all && p[axis] == lo[axis];
            }
            if (all) return f;
        }
        return 0;
    };
    const int fx = faceOn(0), fy = faceOn(1);
    ASSERT_NE(fx, 0);
    ASSERT_NE(fy, 0);
    // Nearer to the later face.
    const float dx = fx > fy ? 0.01f : 0.02f;
    const float dy = fx > fy ? 0.02f : 0.01f;
    const ZVECTOR P{lo[0] + dx, lo[1] + dy, (lo[2] + hi[2]) / 2};
    const ZVECTOR Pp = add(P, ZVECTOR{0.03f, 0.03f, 0.0f});
    ZVECTOR F, n, hit;
    const int found = s->nearestFaceForVertex(1, &P, &Pp, nullptr, 0, 0.0f, 1.0f / 30, &F, &n, &hit);
    EXPECT_EQ(found, fx > fy ? fx : fy);
    EXPECT_NEAR(std::fabs(hit.z), 0.01f, 1e-6f);
}

// A floor grid of cells of side g at height y, shifted by (ox, oz), as quads
// or as triangles (a, b, c) and (a, c, d), over x and z from -1 to 2; and an
// octree over the faces' centres as the geometry object files them (a cube
// around the mesh widened by g, leaf cells of at least 0.4 g: here 0.41 to
// 0.53 g, less than the reach from a point inside a face to its centre).
Mesh FloorGrid(float g, float y, float ox, float oz, bool triangles) {
    Mesh m;
    const int cells = static_cast<int>(3.0f / g + 0.5f);
    auto point = [cells](int i, int k) { return 1 + i + (cells + 1) * k; };
    for (int k = 0; k <= cells; ++k)
        for (int i = 0; i <= cells; ++i) m.add({-1.0f + ox + g * i, y, -1.0f + oz + g * k});
    for (int k = 0; k < cells; ++k)
        for (int i = 0; i < cells; ++i) {
            const int a = point(i, k), b = point(i + 1, k), c = point(i + 1, k + 1), d = point(i, k + 1);
            if (triangles) {
                m.triangles.push_back(ZFACE3{{a, b, c}});
                m.triangles.push_back(ZFACE3{{a, c, d}});
            } else {
                m.quads.push_back(ZFACE4{{a, b, c, d}});
            }
        }
    m.g = g;
    return m;
}

void FileFaceCentres(const Mesh& m, ZOTree* tree) {
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int p = 1; p <= m.nPts(); ++p) {
        const float x[3] = {m.points[p].x, m.points[p].y, m.points[p].z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::fmin(lo[a], x[a]);
            hi[a] = std::fmax(hi[a], x[a]);
        }
    }
    float E = 0.0f;
    for (int a = 0; a < 3; ++a) E = std::fmax(E, hi[a] - lo[a]);
    for (int a = 0; a < 3; ++a) {
        const float e = hi[a] - lo[a];
        const float widen = e < E ? m.g + (E - e) / 2.0f : m.g;
        lo[a] -= widen;
        hi[a] += widen;
    }
    const bool quads = m.nF4() > 0;
    tree->build(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], 0.4f * m.g, quads ? m.nF4() : m.nF3());
    const int count = quads ? m.nF4() : m.nF3();
    for (int f = 1; f <= count; ++f) {
        const int corners = quads ? 4 : 3;
        const int* c = quads ? m.quads[f].node : m.triangles[f].node;
        ZVECTOR centre{0, 0, 0};
        for (int k = 0; k < corners; ++k) centre = add(centre, scale(1.0f / corners, m.points[c[k]]));
        tree->add(f, centre.x, centre.y, centre.z);
    }
}

TEST(GeoContact, MeshTreeCandidatesFindWhatASearchOfEveryFaceFinds) {
    // The cube's nodes step 0.04 down through a fine floor 0.02 below its
    // lowest layer, the floor shifted so that the nodes meet its faces at
    // many places, near their corners too. With the mesh's octree the
    // contact must correct every node as the search of every face does.
    struct Case {
        float g;
        bool triangles;
    };
    const Case cases[] = {{0.25f, true}, {0.25f, false}, {0.2f, true},
                          {0.2f, false}, {0.125f, true}, {0.125f, false}};
    constexpr int kShifts = 8;
    for (const Case& c : cases) {
        int mismatches = 0;
        for (int i = 0; i < kShifts; ++i)
            for (int k = 0; k < kShifts; ++k) {
                const float ox = c.g * i / kShifts, oz = c.g * k / kShifts;
                ZVECTOR after[2][8];
                int results[2];
                for (int withTree = 0; withTree <= 1; ++withTree) {
                    CubeGel cube;
                    cube.gel.setField(kFriction, 0.0f);
                    Mesh m = FloorGrid(c.g, LowestY(cube.s) - 0.02f, ox, oz, c.triangles);
                    ZOTree tree;
                    FileFaceCentres(m, &tree);
                    cube.setDisp({0.0f, -0.04f, 0.0f});
                    results[withTree] = cube.s->collideGeoFaces(
                        1, m.points.data(), nullptr, c.triangles ? m.triangles.data() : nullptr,
                        c.triangles ? nullptr : m.quads.data(), withTree != 0 ? &tree : nullptr,
                        m.nPts(), m.nF3(), m.nF4(), m.g, 0.0f);
                    ASSERT_EQ(cube.s->npts, 8);
                    for (int e = 1; e <= 8; ++e) after[withTree][e - 1] = cube.disp(e);
                }
                EXPECT_EQ(results[0], 1);
                EXPECT_EQ(results[1], results[0]);
                bool same = true;
                for (int e = 0; e < 8; ++e)
                    same = same && after[1][e].x == after[0][e].x && after[1][e].y == after[0][e].y &&
                           after[1][e].z == after[0][e].z;
                if (!same) ++mismatches;
                EXPECT_TRUE(same) << "g " << c.g << (c.triangles ? " triangles" : " quads") << " shift "
                                  << ox << " " << oz;
            }
        EXPECT_EQ(mismatches, 0) << "g " << c.g << (c.triangles ? " triangles" : " quads");
    }
}

}  // namespace

TEST(GeoContact, AMeshPointIsPushedOutThroughTheFaceItEndsNearestToInsideTheGel) {
    // The gel slides 0.05 along +x over a static mesh point 0.02 ahead of
    // its leading face: the face's plane passes the point. Near the gel's
    // bottom edge the point ends under the bottom face (outside the gel:
    // nothing to do) or just inside it (pushed out through the bottom, not
    // back through the leading face); higher up it is stopped on the
    // leading face.
    struct Case {
        float height;  // of the point over the bottom face's plane
        float pushX;   // the corrections' sum along x
        float pushY;   // and along y
    };
    const Case cases[] = {
        {-0.001f, 0.0f, 0.0f},
        {0.002f, 0.0f, 0.002f},
        {0.3f, -0.03f, 0.0f},
    };
    for (const Case& c : cases) {
        CubeGel cube;
        ZAState* s = cube.s;
        cube.gel.setField(kFriction, 0.0f);
        const ZVECTOR step{0.05f, 0.0f, 0.0f};
        cube.setDisp(step);
        float xHi = -1e30f, y0 = 1e30f, zMid = 0.0f;
        for (int e = 1; e <= s->npts; ++e) {
            xHi = std::fmax(xHi, s->pos[e].x);
            y0 = std::fmin(y0, s->pos[e].y);
            zMid += s->pos[e].z / static_cast<float>(s->npts);
        }
        Mesh m;
        m.add({xHi + 0.02f, y0 + c.height, zMid});
        s->collideGeoVertices(1, m.points.data(), nullptr, m.nPts(), 0.0f);
        ZVECTOR push{0, 0, 0};
        for (int e = 1; e <= s->npts; ++e) push = add(push, sub(cube.disp(e), step));
        EXPECT_NEAR(push.x, c.pushX, 1e-5f) << c.height;
        EXPECT_NEAR(push.y, c.pushY, 1e-5f) << c.height;
        EXPECT_NEAR(push.z, 0.0f, 1e-5f) << c.height;
    }
}
