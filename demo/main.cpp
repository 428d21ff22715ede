// torlume: a torus lit per pixel with bump and colour textures.
#include "Program.h"

int main(int argc, char** argv) { return torlume::runProgram(argc, argv); }
