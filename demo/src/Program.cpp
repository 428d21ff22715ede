/*
 * Runs the program from its global scene and interactor, through start-up, to the display and
 * keyboard callbacks. runProgram first prints the help, then prepareScene sizes the torus and
 * light arrays. openWindow then creates the GL context that initGraphics needs, and glutMainLoop
 * runs last. Each frame reads the modelview after the camera and inverts it to put the eye and
 * light 2 into object space. It then refills the light arrays and draws either the multipass path
 * or fixed-function lighting, followed by the optional overlays.
 */
#include "Program.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "GlHeaders.h"
#include "Grid2D.h"
#include "ImageReader.h"
#include "MathUtil.h"
#include "NormalMap.h"
#include "OimLighting.h"
#include "Quat.h"
#include "TorusDrawing.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace torlume {
namespace {

DemoScene g_scene;
std::unique_ptr<OrbitInteractor> g_interactor;

const float kDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
const float kSpecular[4] = {0.7f, 0.7f, 0.7f, 1.0f};
const float kAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
// Used to switch a material term off.
const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};

[[noreturn]] void quitProgram() {
#if defined(__SANITIZE_ADDRESS__)
    // Sanitizer builds check for leaks here, while the GL driver is still
    // loaded: at process exit its allocations could no longer be told apart.
    __lsan_do_leak_check();
#endif
    std::exit(0);
}

void rotateAboutZ(const Vec3& in, Vec3& out) {
    // Each key press turns the point 3 degrees about the z axis.
    const Quat q(Vec3(0.0f, 0.0f, 1.0f), degToRad(3));
    q.rotate(in, out);
}

void setupFixedFunctionLighting(DemoScene& s) {
    const KeyFlags& flag = s.keyFlags;
    // With 'k', the material takes the diffuse and specular colours only while 'd' and 's' are on.
    // Each GL light follows its lightOn switch.
    if (flag['k']) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, flag['d'] ? kDiffuse : kBlack);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, flag['s'] ? kSpecular : kBlack);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kBlack);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 8.0f);
        glEnable(GL_LIGHTING);
        for (int i = 0; i < kLightCount; ++i) {
            if (s.lightOn[i])
                glEnable(GL_LIGHT0 + i);
            else
                glDisable(GL_LIGHT0 + i);
        }
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    if (flag['t']) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        s.colorTexture.bind();
        glEnable(GL_TEXTURE_2D);
    }
    // This constant normal and white colour apply when the normal or colour arrays are disabled.
    glNormal3f(0.0f, 0.0f, 1.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    if (flag['d'] || flag['s']) drawTorus(s.torus);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
}

}  // namespace

const char* const kHelpText =
    "'1' and '2' toggle lights 1 and 2\n"
    "'0' and '9' translate light 1 in the z direction\n"
    "'=' (and '-') rotate lights 1 (and 2) about its z axis\n"
    "'8' and '7' translate light 2 in the z direction\n"
    "light 1 is bound to object space of the torus, light 2 is bound to eye space\n"
    "\n"
    "'o' toggles between OIM and OpenGL lighting\n"
    "'d' toggles diffuse lighting\n"
    "'s' toggles specular lighting\n"
    "\n"
    "'f' toggles between GL_FILL and GL_LINE\n"
    "'t' toggles the color texture\n"
    "\n"
    "'l' toggles rendering of the per-vertex light vector\n"
    "'h' toggles rendering of the per-vertex half vector\n"
    "\n"
    "'5' and '6' translate the texture in the t direction\n"
    "'%' and '^' scale the texture in the s and t directions\n"
    "\n"
    "Mouse Controls\n"
    "left button rotates\n"
    "middle button pans\n"
    "right button dollies\n";

DemoScene& scene() { return g_scene; }
OrbitInteractor* interactor() { return g_interactor.get(); }

void printHelp() { std::fputs(kHelpText, stderr); }

void prepareScene() {
    DemoScene& s = g_scene;
    s.torus.allocate(24, 24);
    s.lightArrays.allocate(s.torus.vertexCount());
    // Light 1 is given in torus object space and light 2 in eye space; renderFrame converts light
    // 2 on each frame.
    setStartLights();
}

void setStartLights() {
    DemoScene& s = g_scene;
    s.light1Position = Vec3(0.35f, -0.3f, 0.4f);
    s.light2Position = Vec3(0.5f, 0.5f, -1.5f);
    s.lightOn[0] = false;
    s.lightOn[1] = true;
}

void openWindow(int* argc, char** argv, const char* title) {
    glutInit(argc, argv);
    // GLUT_ALPHA is needed because the multipass lighting keeps its factors in destination alpha.
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
    glutCreateWindow(title);
}

void setStartFlags() {
    KeyFlags& flags = g_scene.keyFlags;
    // 'f', 'l' and 'h' start off; 'o' on selects the multipass path.
    for (unsigned char k : {'d', 's', 'k', 'x', 'y', 'z', 'X', 'Y', 'Z', 't', 'o'}) flags.set(k, true);
}

void loadImages(const std::string& bumpsPath, const std::string& colorPath) {
    DemoScene& s = g_scene;
    Grid2D<float> heights(1, 1);
    readPGM(heights, bumpsPath);
    Grid2D<Vec3> normals(1, 1);
    // A zScale of 200 keeps the normals close to (0, 0, 1) for small height steps.
    heightsToNormals(heights, normals, 200.0f);
    // One-channel alpha textures, so each signed image reaches the framebuffer only through alpha.
    s.normalTextures.internalFormat = GL_ALPHA;
    s.normalTextures.format = GL_ALPHA;
    buildSignedNormalTextures(normals, s.normalTextures);

    Grid2D<Vec3> colours(1, 1);
    readPPM(colours, colorPath);
    uploadColorTexture(colours, s.colorTexture);
}

void initGraphics(const std::string& bumpsPath, const std::string& colorPath) {
    DemoScene& s = g_scene;
    // The interactor's constructor registers its keyboard callback, but glutKeyboardFunc below
    // replaces it with onKeyboard. Only the mouse and motion callbacks stay with the interactor.
    if (!g_interactor) g_interactor = std::make_unique<OrbitInteractor>();

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 45 degree field of view, aspect ratio 1, near plane 0.01 and far plane 10.
    gluPerspective(45.0, 1.0, 0.01, 10.0);
    glMatrixMode(GL_MODELVIEW);

    setStartFlags();
    buildTorus(s.torus);
    loadImages(bumpsPath, colorPath);

    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, white);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glClearColor(0.3f, 0.0f, 0.0f, 1.0f);

    setTorusPointers(s.torus);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);

    computeLightVectors(s.torus, s.lightObjectPos, s.lightOn, s.lightArrays);
    glEnable(GL_DEPTH_TEST);
    glPointSize(4.0f);

    glutDisplayFunc(onDisplay);
    glutKeyboardFunc(onKeyboard);
    // Sets the texture matrix once at start; after that, only the texture keys change it.
    applyTextureMatrix();
}

int runProgram(int argc, char** argv) {
    printHelp();
    prepareScene();
    openWindow(&argc, argv);
    initGraphics("bumps.pgm", "color.ppm");
    glutMainLoop();
    return 0;
}

void applyTextureMatrix() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0.0f, g_scene.textureOffsetT, 0.0f);
    // Translation is given before scale, so texture coordinates are scaled first and then offset
    // in t.
    glScalef(g_scene.textureScale, g_scene.textureScale, 1.0f);
    glMatrixMode(GL_MODELVIEW);
}

void renderFrame() {
    DemoScene& s = g_scene;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    if (g_interactor) g_interactor->apply();

    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // GL returns column-major, so the matrix is transposed into Mat4's row layout.
    s.modelviewMatrix = Mat4::fromColumnMajor(m);
    s.inverseModelview = s.modelviewMatrix.inverse();

    // The eye-space origin mapped through the inverse modelview is the eye position in object
    // space.
    s.inverseModelview.transformPoint(Vec3(), s.eyeObjectPos);
    s.lightObjectPos[0] = s.light1Position;
    s.inverseModelview.transformPoint(s.light2Position, s.lightObjectPos[1]);

    // The arrays are recomputed every frame because the camera moves the eye and light 2 relative
    // to the torus.
    computeLightVectors(s.torus, s.lightObjectPos, s.lightOn, s.lightArrays);

    if (s.keyFlags['k']) {
        for (int i = 0; i < kLightCount; ++i) {
            const Vec3& p = s.lightObjectPos[i];
            const float position[4] = {p.x, p.y, p.z, 1.0f};
            // These positions are set under the camera modelview, so GL transforms them as it does
            // the torus.
            glLightfv(GL_LIGHT0 + i, GL_POSITION, position);
        }
    }

    glColor3f(1.0f, 1.0f, 1.0f);
    // Draws a point, 4 pixels wide, at each light that is on.
    glBegin(GL_POINTS);
    for (int i = 0; i < kLightCount; ++i) {
        if (s.lightOn[i]) glVertex3f(s.lightObjectPos[i].x, s.lightObjectPos[i].y, s.lightObjectPos[i].z);
    }
    glEnd();

    if (s.keyFlags['o'])
        renderOimLighting(s, kDiffuse, kSpecular, kAmbient);
    else
        setupFixedFunctionLighting(s);

    if (s.keyFlags['l']) drawLightVectors(s);
    if (s.keyFlags['h']) drawHalfVectors(s);

    glPopMatrix();
}

void onDisplay() {
    renderFrame();
    glutSwapBuffers();
}

void onKeyboard(unsigned char key, int, int) {
    DemoScene& s = g_scene;
    const unsigned char k = static_cast<unsigned char>(key & 0xff);
    // The flag is toggled before the switch, so cases that read a flag, such as 'f', see its new
    // value.
    s.keyFlags.toggle(k);
    switch (k) {
        case 27:
        case 'q':
            // quitProgram never returns, so there is no fall-through into the next case.
            quitProgram();
        case '+':
        case '=':
            // Rotates from the object-space copy made in the last frame, which equals
            // light1Position.
            rotateAboutZ(s.lightObjectPos[0], s.light1Position);
            break;
        case '_':
        case '-':
            // The same vector is both input and output; transformPoint copies the components
            // before writing.
            rotateAboutZ(s.light2Position, s.light2Position);
            break;
        case '0': s.light1Position.z += 0.05f; break;
        case '9': s.light1Position.z -= 0.05f; break;
        case '8': s.light2Position.z += 0.05f; break;
        case '7': s.light2Position.z -= 0.05f; break;
        case '1': s.lightOn[0] = !s.lightOn[0]; break;
        case '2': s.lightOn[1] = !s.lightOn[1]; break;
        case 'f':
            glPolygonMode(GL_FRONT_AND_BACK, s.keyFlags['f'] ? GL_LINE : GL_FILL);
            break;
        case '5':
            s.textureOffsetT += 0.01f;
            applyTextureMatrix();
            break;
        case '6':
            s.textureOffsetT -= 0.01f;
            applyTextureMatrix();
            break;
        case '%':
            s.textureScale += 0.05f;
            applyTextureMatrix();
            break;
        case '^':
            s.textureScale -= 0.05f;
            applyTextureMatrix();
            break;
        default: break;
    }
    glutPostRedisplay();
    // Refills the arrays right away with the new positions; the redisplay posted above recomputes
    // them again.
    computeLightVectors(s.torus, s.lightObjectPos, s.lightOn, s.lightArrays);
}

}  // namespace torlume
