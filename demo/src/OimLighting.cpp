/*
 * Draws per-pixel bump lighting in several passes over the torus. For each light term, the code
 * first builds a factor in destination alpha using only the alpha channel. It draws the torus with
 * one signed normal alpha texture and per-vertex alpha taken from the light arrays; positive
 * partial products are added and negative ones attenuate. It then draws the torus in the term's
 * colour, weighted by that destination alpha. Every pass after the first uses depth test GL_EQUAL
 * without depth writes, so it touches only the surface the first pass laid down. The light arrays
 * must be filled before rendering.
 */
#include "OimLighting.h"

#include "GlHeaders.h"
#include "TorusDrawing.h"

namespace torlume {
namespace {

// The order matches the six signed images +x, -x, +y, -y, +z, -z and the index of
// scene.normalTextures.
enum Part { kPosX, kNegX, kPosY, kNegY, kPosZ, kNegZ };

void drawProduct(DemoScene& scene, const std::vector<float>& vertexAlpha, int texture) {
    // Replaces the colour array for this draw; only its alpha reaches the framebuffer while the
    // colour mask allows alpha alone.
    glColorPointer(4, GL_FLOAT, 0, vertexAlpha.data());
    scene.normalTextures[texture].bind();
    drawTorus(scene.torus);
}

}  // namespace

// GL_EQUAL without depth writes lets later passes land only on pixels at the depth written by the
// first one.
void setAccumulateState(bool accumulate) {
    if (accumulate) {
        glEnable(GL_BLEND);
        glDepthFunc(GL_EQUAL);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
    }
}

void renderLightPass(DemoScene& scene, int l, const float colour[4], int count, bool first) {
    const KeyFlags& flag = scene.keyFlags;
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    // Specular terms recompute the half vectors into the light arrays first; diffuse terms use the
    // arrays as they are.
    if (count >= 0)
        computeHalfVectors(scene.torus, scene.lightObjectPos, scene.eyeObjectPos, scene.lightOn, scene.lightArrays);
    const std::vector<float>* a = count < 0 ? scene.lightArrays.diffuse[l] : scene.lightArrays.specular[l];

    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    setAccumulateState(!first);
    // Blending is turned off after the depth setup, so the first positive product replaces the old
    // alpha. setAccumulateState(true) after that draw turns blending back on.
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);

    // Positive products of N . L: the first one drawn overwrites the
    // destination alpha, every later one adds to it.
    if (flag['x']) {
        // Light and normal components of the same sign give a positive product, so each image is
        // paired with the array of its own sign.
        drawProduct(scene, a[kPosX], kPosX);
        setAccumulateState(true);
        drawProduct(scene, a[kNegX], kNegX);
    }
    if (flag['y']) {
        drawProduct(scene, a[kPosY], kPosY);
        setAccumulateState(true);
        drawProduct(scene, a[kNegY], kNegY);
    }
    if (flag['z']) {
        drawProduct(scene, a[kPosZ], kPosZ);
        setAccumulateState(true);
    }

    // Negative products attenuate: destination alpha times 1 - product.
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    if (flag['X']) {
        drawProduct(scene, a[kPosX], kNegX);
        drawProduct(scene, a[kNegX], kPosX);
    }
    if (flag['Y']) {
        drawProduct(scene, a[kPosY], kNegY);
        drawProduct(scene, a[kNegY], kPosY);
    }
    if (flag['Z']) drawProduct(scene, a[kNegZ], kPosZ);

    glDisableClientState(GL_COLOR_ARRAY);

    // Only the diffuse term keeps texturing on, with the colour texture bound, so its colour draw
    // is tinted by it.
    if (flag['t'] && count < 0) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnable(GL_TEXTURE_2D);
        scene.colorTexture.bind();
    } else {
        glDisable(GL_TEXTURE_2D);
    }

    if (count > 0) {
        // The blend result is dst alpha times dst alpha, so three passes raise alpha to the eighth
        // power: 0.9 becomes 0.81, then 0.656, then 0.430.
        glBlendFunc(GL_ZERO, GL_DST_ALPHA);  // each pass squares the alpha
        for (int i = 0; i < count; ++i) drawTorus(scene.torus);
    }

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The colour draw scales the light colour by destination alpha. The first term replaces the
    // cleared colour; later terms add to it.
    glColor4f(colour[0], colour[1], colour[2], 0.0f);
    if (first)
        glBlendFunc(GL_DST_ALPHA, GL_ZERO);
    else
        glBlendFunc(GL_DST_ALPHA, GL_ONE);
    drawTorus(scene.torus);

    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ONE);
    // Restores additive blending and normal depth writes for whatever draws next.
    setAccumulateState(false);
}

void renderOimLighting(DemoScene& scene, const float diffuse[4], const float specular[4], const float ambient[4]) {
    bool first = true;
    // first stays true until a term has been drawn, so the first term replaces the framebuffer and
    // later ones add.
    for (int l = 0; l < kLightCount; ++l) {
        if (!scene.lightOn[l]) continue;
        if (scene.keyFlags['s']) {
            renderLightPass(scene, l, specular, 3, first);
            first = false;
        }
        if (scene.keyFlags['d']) {
            renderLightPass(scene, l, diffuse, -1, first);
            first = false;
        }
        // Ambient term, textured with whatever the last pass left bound.
        setAccumulateState(!first);
        glColor4fv(ambient);
        glDisable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        drawTorus(scene.torus);
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        setAccumulateState(false);
    }
}

void drawLightVectors(const DemoScene& scene) {
    static const float colours[kLightCount][3] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
    const TorusMesh& torus = scene.torus;
    for (int l = 0; l < kLightCount; ++l) {
        if (!scene.lightOn[l]) continue;
        glColor3fv(colours[l]);
        glBegin(GL_LINES);
        for (int r = 0; r < torus.gridHeight; ++r) {
            for (int c = 0; c < torus.gridWidth; ++c) {
                const Vec3& p = torus.torusPositions.at(c, r);
                // Each line runs from the vertex halfway to the light's object-space position.
                Vec3 half = scene.lightObjectPos[l] - p;
                half *= 0.5f;
                const Vec3 end = p + half;
                glVertex3f(p.x, p.y, p.z);
                glVertex3f(end.x, end.y, end.z);
            }
        }
        glEnd();
    }
}

void drawHalfVectors(const DemoScene& scene) {
    static const float colours[kLightCount][3] = {{0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f}};
    const TorusMesh& torus = scene.torus;
    for (int l = 0; l < kLightCount; ++l) {
        if (!scene.lightOn[l]) continue;
        glBegin(GL_LINES);
        for (int r = 0; r < torus.gridHeight; ++r) {
            for (int c = 0; c < torus.gridWidth; ++c) {
                const Vec3& p = torus.torusPositions.at(c, r);
                // The half vector is shortened to 0.3, and each line fades from black at the
                // vertex to the light's colour.
                Vec3 h = halfVector(scene.lightObjectPos[l], scene.eyeObjectPos, p);
                h *= 0.3f;
                const Vec3 end = p + h;
                glColor3f(0.0f, 0.0f, 0.0f);
                glVertex3f(p.x, p.y, p.z);
                glColor3fv(colours[l]);
                glVertex3f(end.x, end.y, end.z);
            }
        }
        glEnd();
    }
}

}  // namespace torlume
