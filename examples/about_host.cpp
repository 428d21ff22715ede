// Example host of the about box: loads the twkabout library by name, looks up
// OpenAboutBox and shows the box with the command-line text (the arguments
// joined by spaces), or a default line when there is none.
#include <cstdio>
#include <string>

#include "dynamic_library.h"

namespace {

using OpenAboutBoxFunction = int (*)(void* parent, char* text);

}  // namespace

int main(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    if (text.empty()) text = "Shown by the example host";

    DynamicLibrary library(TWKABOUT_LIBRARY_NAME);
    if (!library.loaded()) {
        std::fprintf(stderr, "about_host: cannot load %s: %s\n", TWKABOUT_LIBRARY_NAME, library.error().c_str());
        return 1;
    }
    auto open = reinterpret_cast<OpenAboutBoxFunction>(library.find("OpenAboutBox"));
    if (open == nullptr) {
        std::fprintf(stderr, "about_host: %s has no OpenAboutBox\n", TWKABOUT_LIBRARY_NAME);
        return 1;
    }
    const int result = open(nullptr, &text[0]);
    std::printf("OpenAboutBox returned %d\n", result);
    return result == 1 ? 0 : 1;
}
