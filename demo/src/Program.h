// The torlume program: start-up, display and keyboard callbacks.
#pragma once

#include <string>

#include "DemoScene.h"
#include "OrbitInteractor.h"

namespace torlume {

// The program-wide state and the one mouse interactor (null before start-up).
DemoScene& scene();
OrbitInteractor* interactor();

// The help text, 23 lines, as printHelp writes it.
extern const char* const kHelpText;
void printHelp();

// Start-up in the program's order; runProgram ends in glutMainLoop.
void prepareScene();                         // arrays and initial lights
// GLUT, display mode and the window; tests give their windows other titles.
void openWindow(int* argc, char** argv, const char* title = "Lumitorus");
void initGraphics(const std::string& bumpsPath, const std::string& colorPath);
int runProgram(int argc, char** argv);

// The light positions and switches of a fresh start.
void setStartLights();

// Sets the key flags that are on at start-up.
void setStartFlags();

// Reads the two images and makes the normal and colour textures.
void loadImages(const std::string& bumpsPath, const std::string& colorPath);

void applyTextureMatrix();

// The frame without the buffer swap, and the display callback with it.
void renderFrame();
void onDisplay();
void onKeyboard(unsigned char key, int x, int y);

}  // namespace torlume
