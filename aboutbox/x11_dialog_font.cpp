/*
 * Loads the first core X font the server has from a fixed list and draws text with it. Valid UTF-8
 * is converted to Latin-1 first, because core fonts index glyphs by single bytes. IsValidUtf8
 * rejects overlong forms, surrogates, code points above U+10FFFF and truncated sequences, so
 * ToLatin1 can decode without bounds checks. Open must run before Draw, since it stores the
 * display, window and GC that Draw uses and sets the font on that GC.
 */
#include "x11_dialog_font.h"


namespace twkabout {

// Fonts tried in order: sans fonts of 11 pixels (8 points at 96 dots per
// inch), then the server's fixed fonts.
static const char* const kFontNames[] = {
    "-*-helvetica-medium-r-normal--11-*-*-*-p-*-iso8859-1",
    "-*-helvetica-medium-r-normal--12-*-*-*-p-*-iso8859-1",
    "-*-*-medium-r-normal-sans-11-*-*-*-p-*-iso8859-1",
    "-*-*-medium-r-normal-sans-12-*-*-*-p-*-iso8859-1",
    "-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso8859-1",
    "6x13",
    "fixed",
};

bool IsValidUtf8(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        unsigned long code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
            code = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            code = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // All continuation bytes must lie inside the text. A two-byte lead at the last index gives
        // i + 1 >= n and is rejected.
        if (i + extra >= n) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            code = (code << 6) | (cc & 0x3f);
        }
        // Three-byte values below 0x800 are overlong and 0xd800-0xdfff are surrogates. Four-byte
        // values below 0x10000 are overlong, and values above 0x10ffff are out of range.
        if ((extra == 2 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) ||
            (extra == 3 && (code < 0x10000 || code > 0x10ffff))) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string ToLatin1(const std::string& text) {
    if (!IsValidUtf8(text)) return text;
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Example: 0xc3 0xa9 gives (0x03 << 6) | 0x29 = 0xe9, kept as one byte; any value above
        // 0xff becomes '?'.
        const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
        unsigned long code = c & (length == 2 ? 0x1f : length == 3 ? 0x0f : 0x07);
        for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        out += code <= 0xff ? static_cast<char>(code) : '?';
        i += length;
    }
    return out;
}

X11DialogFont::~X11DialogFont() {
    // XFreeFont needs the display, so the object must be destroyed before the display connection
    // is closed.
    if (font_ != nullptr) XFreeFont(display_, font_);
}

bool X11DialogFont::Open(Display* display, Window window, GC gc) {
    display_ = display;
    window_ = window;
    gc_ = gc;
    for (const char* name : kFontNames) {
        font_ = XLoadQueryFont(display, name);
        if (font_ != nullptr) break;
    }
    if (font_ == nullptr) return false;
    XSetFont(display, gc, font_->fid);
    ascent_ = font_->ascent;
    descent_ = font_->descent;
    return true;
}

int X11DialogFont::TextWidth(const std::string& text) const {
    if (text.empty() || font_ == nullptr) return 0;
    const std::string bytes = ToLatin1(text);
    return XTextWidth(font_, bytes.data(), static_cast<int>(bytes.size()));
}

void X11DialogFont::Draw(int x, int baseline, const std::string& text, const XRectangle& clip) {
    if (text.empty() || font_ == nullptr) return;
    const std::string bytes = ToLatin1(text);
    XRectangle rect = clip;
    XSetForeground(display_, gc_, BlackPixel(display_, DefaultScreen(display_)));
    // The clip is set only around this one draw and cleared afterwards, because the same GC is
    // used for the host's fills and lines.
    XSetClipRectangles(display_, gc_, 0, 0, &rect, 1, Unsorted);
    XDrawString(display_, window_, gc_, x, baseline, bytes.data(), static_cast<int>(bytes.size()));
    XSetClipMask(display_, gc_, None);
}

}  // namespace twkabout
