// Two-dimensional array stored by rows that reports index errors on stderr.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

namespace torlume {

template <typename T>
class Grid2D {
public:
    Grid2D(int width, int height) { resize(width, height); }

    Grid2D(const Grid2D&) = default;
    Grid2D& operator=(const Grid2D&) = default;

    // Reallocates to width x height elements, every one T(0).
    void resize(int width, int height) {
        width_ = width > 0 ? width : 0;
        height_ = height > 0 ? height : 0;
        data_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), T(0));
    }

    int width() const { return width_; }
    int height() const { return height_; }

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Element (x, y). Outside the grid (negative indices included) a bounds
    // line goes to stderr and a zero element is returned instead.
    T& at(int x, int y) {
        if (!contains(x, y)) {
            reportBounds("Bounds error: ", x, y);
            spare_ = T(0);
            return spare_;
        }
        return data_[index(x, y)];
    }
    const T& at(int x, int y) const {
        if (!contains(x, y)) {
            reportBounds("(C) Bounds error: ", x, y);
            return zero_;
        }
        return data_[index(x, y)];
    }

    void fill(const T& value) {
        for (T& e : data_) e = value;
    }

    const T* data() const { return data_.data(); }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }
    void reportBounds(const char* prefix, int x, int y) const {
        std::fprintf(stderr, "%s%d > %d or %d > %d\n", prefix, x, width_ - 1, y, height_ - 1);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<T> data_;
    T spare_ = T(0);
    T zero_ = T(0);
};

}  // namespace torlume
