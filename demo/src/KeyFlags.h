// The program's switches: one bool per key character, toggled by each press.
#pragma once

#include <map>

namespace torlume {

class KeyFlags {
public:
    // A key that was never set reads as false.
    bool operator[](unsigned char key) const {
        const auto it = flags_.find(key);
        return it != flags_.end() && it->second;
    }
    void set(unsigned char key, bool value) { flags_[key] = value; }
    void toggle(unsigned char key) { flags_[key] = !(*this)[key]; }
    void clear() { flags_.clear(); }

private:
    std::map<unsigned char, bool> flags_;
};

}  // namespace torlume
