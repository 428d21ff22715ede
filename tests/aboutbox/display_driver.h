// Driving a dialog on the X server from a test: finding its window, clicking,
// sending keys (through xdotool) and sending the window manager's close
// request (through Xlib). Every wait is bounded.
#pragma once

#include <string>
#include <vector>

#include <atomic>

// True when DISPLAY names an X server that can be opened (a few attempts: a
// busy virtual server may refuse a connection now and then).
bool DisplayAvailable();

// True when program can be found through PATH.
bool ProgramAvailable(const std::string& program);

// Runs argv (no shell) and returns its standard output; *exitStatus gets its
// exit status (-1 when it could not be started or did not exit normally).
std::string RunProgram(const std::vector<std::string>& argv, int* exitStatus = nullptr);

// The first window of process pid named exactly name, waiting up to
// timeoutSeconds or until *stop is set; 0 when none appeared.
unsigned long FindWindow(int pid, const std::string& name, double timeoutSeconds,
                         const std::atomic<bool>* stop = nullptr);

// The window's name as xdotool reads it (a few attempts).
std::string WindowName(unsigned long window);

// Raises window and clicks button 1 at (x, y) inside it.
void ClickInWindow(unsigned long window, int x, int y);

// Sends a key (an X keysym name such as "Escape") to window.
void SendKey(unsigned long window, const std::string& key);

// Sends the WM_PROTOCOLS / WM_DELETE_WINDOW client message to window, as a
// window manager does for its close box. False when the display could not
// be opened.
bool SendCloseRequest(unsigned long window);

// Sleeps a little (for polling loops).
void PauseBriefly();
