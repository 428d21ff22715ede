// OpenGL, GLU and GLUT headers of the demonstration.
#pragma once

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>
