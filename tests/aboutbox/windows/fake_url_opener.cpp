// A fake opener for URL targets: the shell starts it with the target as its
// one argument; it appends that argument in brackets, on a line of its own,
// to the file named by TWKABOUT_FAKE_OPENER_LOG.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* log = std::getenv("TWKABOUT_FAKE_OPENER_LOG");
    if (log == nullptr) return 2;
    std::FILE* f = std::fopen(log, "ab");
    if (f == nullptr) return 3;
    std::fprintf(f, "%d", argc - 1);
    for (int i = 1; i < argc; ++i) std::fprintf(f, " [%s]", argv[i]);
    std::fprintf(f, "\n");
    std::fclose(f);
    return 0;
}
