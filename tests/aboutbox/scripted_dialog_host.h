// A scripted stand-in for the dialog layer: runs a dialog without a display,
// keeps the controls' texts, and plays a list of steps (commands and checks)
// while the dialog is "shown".
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialog_host.h"

class ScriptedDialogHost : public twkabout::DialogHost {
public:
    using Step = std::function<void(ScriptedDialogHost& host, HWND dialog)>;

    INT_PTR RunModal(const twkabout::DialogResource& resource, HWND owner, DLGPROC proc, LPARAM initParam) override;
    BOOL SetItemText(HWND dialog, int id, LPCSTR text) override;
    int GetItemText(HWND dialog, int id, LPSTR buffer, int size) override;
    BOOL End(HWND dialog, INT_PTR result) override;

    // Sends WM_COMMAND for control id (BN_CLICKED) and returns the dialog
    // procedure's answer.
    INT_PTR Command(HWND dialog, int id, WORD notification = BN_CLICKED);
    // Sends any message and returns the dialog procedure's answer.
    INT_PTR Send(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // Settings.
    std::vector<Step> script;    // played after WM_INITDIALOG until the dialog ends
    bool failToCreate = false;   // RunModal returns -1 without running anything

    // What happened.
    int runCount = 0;
    HWND owner = nullptr;
    LPARAM initParam = -12345;
    const twkabout::DialogResource* resource = nullptr;
    INT_PTR initDialogAnswer = -12345;
    std::map<int, std::string> texts;  // control id -> current text
    bool running = false;
    bool ended = false;
    int endCalls = 0;
    INT_PTR endResult = -12345;

private:
    DLGPROC proc_ = nullptr;
};

// Selects a host for the lifetime of the object.
class ScopedDialogHost {
public:
    explicit ScopedDialogHost(twkabout::DialogHost* host) : previous_(twkabout::SelectDialogHost(host)) {}
    ~ScopedDialogHost() { twkabout::SelectDialogHost(previous_); }
    ScopedDialogHost(const ScopedDialogHost&) = delete;
    ScopedDialogHost& operator=(const ScopedDialogHost&) = delete;

private:
    twkabout::DialogHost* previous_;
};
