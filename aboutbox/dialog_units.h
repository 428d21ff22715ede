// Conversion of dialog units to pixels, as Windows does it for a dialog font.
#pragma once

namespace twkabout {

// The dialog font's base units: the average character width and the
// character height, in pixels.
struct DialogBaseUnits {
    int x;
    int y;
};

// number * numerator / denominator, rounded half away from zero (MulDiv).
int MulDiv(int number, int numerator, int denominator);

// Horizontal dialog units (quarters of the base width) to pixels.
inline int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base) { return MulDiv(units, base.x, 4); }

// Vertical dialog units (eighths of the base height) to pixels.
inline int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base) { return MulDiv(units, base.y, 8); }

// Base width from the width in pixels of the 52 letters A-Z and a-z.
inline int BaseUnitXFromAlphabetWidth(int alphabetWidth) { return (alphabetWidth / 26 + 1) / 2; }

}  // namespace twkabout
