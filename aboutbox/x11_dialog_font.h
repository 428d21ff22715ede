// The dialog font of the X11 dialog host: a core X font (a proportional sans
// font of about 8 points when the server has one, else its "fixed" font).
// Core fonts are Latin-1; texts that are valid UTF-8 are drawn as Latin-1
// where they can be ('?' for other characters), others byte for byte.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace twkabout {

class X11DialogFont {
public:
    X11DialogFont() = default;
    ~X11DialogFont();
    X11DialogFont(const X11DialogFont&) = delete;
    X11DialogFont& operator=(const X11DialogFont&) = delete;

    // Opens the font for drawing into window with gc; false when no font at
    // all could be opened.
    bool Open(Display* display, Window window, GC gc);

    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    int Height() const { return ascent_ + descent_; }

    // Width in pixels of text drawn in this font.
    int TextWidth(const std::string& text) const;

    // Draws text in black with its baseline at (x, baseline), clipped to clip.
    void Draw(int x, int baseline, const std::string& text, const XRectangle& clip);

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    GC gc_ = nullptr;
    XFontStruct* font_ = nullptr;
    int ascent_ = 0;
    int descent_ = 0;
};

// True when text is a valid UTF-8 sequence.
bool IsValidUtf8(const std::string& text);

// The text as Latin-1 bytes: valid UTF-8 is decoded (characters above U+00FF
// become '?'); anything else is taken as Latin-1 already.
std::string ToLatin1(const std::string& text);

}  // namespace twkabout
