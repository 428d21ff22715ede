// matter_fields.h - the fields of a node's material record (ZMATTER::m) by
// name. The numbers are those of the record and its files; the field-mask
// bits are kMatterFieldBit (base/zl_math.h).
#ifndef ZELLOID_MATTER_FIELDS_H
#define ZELLOID_MATTER_FIELDS_H

enum ZMatterField : int {
    kMatterFirstScale = 0,         ///< first scale factor
    kMatterSecondScale = 1,        ///< second scale factor (its square scales gravity)
    kMatterSubFrames = 2,          ///< sub-frames per frame that the material needs
    kMatterStiffness = 3,          ///< stiffness
    kMatterIncompressibility = 4,  ///< incompressibility (sets Poisson's ratio)
    kMatterDamping = 5,            ///< damping
    kMatterDensity = 6,            ///< density
    kMatterFriction = 7,           ///< friction of contacts, walls and planes
    kMatterGravityX = 8,           ///< gravity x, y, z
    kMatterGravityY = 9,
    kMatterGravityZ = 10,
    kMatterThirdAxisWeight = 11,   ///< weight of the stress terms along the third lattice direction
    kMatterFieldCount = 12,
};

#endif  // ZELLOID_MATTER_FIELDS_H
