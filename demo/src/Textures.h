// OpenGL texture objects and the textures built from the images.
#pragma once

#include "GlHeaders.h"
#include "Grid2D.h"
#include "Vec3.h"

namespace torlume {

// Holds one OpenGL texture name, generated on the first bind.
class TextureObject {
public:
    explicit TextureObject(GLenum target) : target_(target) {}
    virtual ~TextureObject() { destroy(); }
    TextureObject(const TextureObject&) = delete;
    TextureObject& operator=(const TextureObject&) = delete;

    void bind();
    void unbind();
    void destroy();

    bool hasName() const { return valid_; }
    GLuint name() const { return name_; }
    GLenum target() const { return target_; }

private:
    bool valid_ = false;
    GLuint name_ = 0;
    GLenum target_;
};

class Texture2D : public TextureObject {
public:
    Texture2D() : TextureObject(GL_TEXTURE_2D) {}
};

// Alpha textures of the positive and negative parts of the normal
// components, in the order +x, -x, +y, -y, +z, -z.
struct SignedNormalTextures {
    Texture2D textures[6];
    GLint internalFormat = GL_ALPHA;
    GLenum format = GL_ALPHA;

    Texture2D& operator[](int i) { return textures[i]; }
};

void buildAlphaMipmaps(TextureObject& texture, GLint internalFormat, int width, int height, GLenum format,
                       const unsigned char* bytes);

void buildSignedNormalTextures(const Grid2D<Vec3>& normals, SignedNormalTextures& textures);

void uploadColorTexture(const Grid2D<Vec3>& colours, TextureObject& texture);

}  // namespace torlume
