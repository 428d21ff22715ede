// zobject.h - the gel object: the deformable body as the host sees it.
#ifndef ZELLOID_ZOBJECT_H
#define ZELLOID_ZOBJECT_H

#include <cstdint>
#include <cstdio>

#include "frame_clock.h"
#include "view_record.h"
#include "zbody.h"

class CZLGelObject;
class ZAState;

/// Size of the gel object record header in a file.
constexpr int kGelHeaderBytes = 88;

class ZObject : public ZBody {
public:
    /// A new gel with state sets for states 0..states.
    ZObject(int states, int npts, int geln, int fps, int first, int last);
    /// A gel read from a gel object record. On a bad or short record a
    /// diagnostic line is printed and isValid() is false.
    explicit ZObject(FILE* f);
    ~ZObject() override;

    /// False when the stream constructor refused the record.
    bool isValid() const { return valid; }

    void write(FILE* f);
    void setName(const char* s);
    void getName(char* out);
    void setUserData(unsigned long d) { userData = d; }
    unsigned long getUserData() { return userData; }

    // --- Foundation ---
    void buildFoundation();
    void allocFoundation(int n);
    void clearFoundation();
    void destroyFoundation();
    void buildFaces();
    void buildEdges();
    void nodeGradient(int n, ZMATRIX* out);

    // --- Fields after the body part, in record order ---
    char name[20] = {};
    int reserved = 0;                    ///< stored in the record header only
    CZLGelObject* owner = nullptr;       ///< the handle that owns the gel
    unsigned long userData = 0;          ///< handed to every callback
    ZFrameClock clock;
    float* interp[9] = {};               ///< interpolation support arrays
    ZAState* solver = nullptr;           ///< null while the gel is not physical
    ZObject* next = nullptr;             ///< next gel of a group's list
    ZVIEWREC* viewRecords = nullptr;     ///< one per node, for the screen operations
    uint32_t drawMasks[3] = {};          ///< draw masks of part kinds 2, 8 and 16

private:
    bool valid = true;
};

#endif  // ZELLOID_ZOBJECT_H
