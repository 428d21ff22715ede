/*
 * Keeps the selected host in a function-local static pointer. ActiveDialogHost returns that host,
 * or a single X11DialogHost built on first use when none is selected.
 */
#include "dialog_host.h"

#include "x11_dialog_host.h"

namespace twkabout {
namespace {

DialogHost*& SelectedHost() {
    static DialogHost* selected = nullptr;
    return selected;
}

}  // namespace

DialogHost& PlatformDialogHost() {
    static X11DialogHost host;
    return host;
}

DialogHost& ActiveDialogHost() {
    DialogHost* selected = SelectedHost();
    return selected != nullptr ? *selected : PlatformDialogHost();
}

DialogHost* SelectDialogHost(DialogHost* host) {
    DialogHost* previous = SelectedHost();
    SelectedHost() = host;
    return previous;
}

}  // namespace twkabout
