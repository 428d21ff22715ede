/*
 * Integer scaling for dialog units, rounded half away from zero in 64-bit arithmetic; a zero
 * denominator gives -1.
 */
#include "dialog_units.h"

#include <cstdint>

namespace twkabout {

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    if (product < 0) product = -product;
    std::int64_t d = denominator < 0 ? -static_cast<std::int64_t>(denominator) : denominator;
    // Example: MulDiv(5, 7, 4) gives 35 + 2 = 37, and 37 / 4 = 9 (8.75 rounded up).
    const std::int64_t q = (product + d / 2) / d;
    return static_cast<int>(negative ? -q : q);
}

}  // namespace twkabout
