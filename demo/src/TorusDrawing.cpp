/*
 * Draws the torus as one quad strip per pair of adjacent columns, pairing vertex i + j * w with
 * its right neighbour in each row, using the array pointers set beforehand.
 */
#include "TorusDrawing.h"

#include "GlHeaders.h"

namespace torlume {

void setTorusPointers(const TorusMesh& torus) {
    glVertexPointer(4, GL_FLOAT, 0, torus.vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, torus.texCoords.data());
    glNormalPointer(GL_FLOAT, 0, torus.normals.data());
}

void drawTorus(const TorusMesh& torus) {
    const int w = torus.gridWidth;
    for (int i = 0; i + 1 < w; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j < torus.gridHeight; ++j) {
            glArrayElement(i + j * w);
            glArrayElement(i + 1 + j * w);
        }
        glEnd();
    }
}

}  // namespace torlume
