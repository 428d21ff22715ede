/*
 * Copies up to maxLength - 1 characters and always writes the terminator. For example, maxLength
 * 256 and a 300-character source copy 255 characters and set destination[255] to zero.
 */
#include "win32_strings.h"

LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int maxLength) {
    if (destination == nullptr) return nullptr;
    if (maxLength <= 0) return destination;
    int n = 0;
    if (source != nullptr) {
        while (n < maxLength - 1 && source[n] != '\0') {
            destination[n] = source[n];
            ++n;
        }
    }
    destination[n] = '\0';
    return destination;
}
