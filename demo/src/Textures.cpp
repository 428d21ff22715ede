/*
 * Creates OpenGL texture names lazily and uploads image grids into them. bind generates the name
 * on first use, and each builder binds, uploads, sets filtering and unbinds, so the parameters
 * reach the texture just uploaded. Signed normals are split into six byte images, each built as a
 * mipmapped alpha texture. Colours become tightly packed RGB bytes uploaded as a single level.
 */
#include "Textures.h"

#include <cstddef>
#include <vector>

#include "NormalMap.h"

namespace torlume {

void TextureObject::bind() {
    // The name is generated only on the first bind, so an unused texture holds no GL name; destroy
    // clears valid_, and a later bind generates a fresh one.
    if (!valid_) {
        glGenTextures(1, &name_);
        valid_ = true;
    }
    glBindTexture(target_, name_);
}

void TextureObject::unbind() { glBindTexture(target_, 0); }

void TextureObject::destroy() {
    if (valid_) {
        glDeleteTextures(1, &name_);
        valid_ = false;
    }
}

void buildAlphaMipmaps(TextureObject& texture, GLint internalFormat, int width, int height, GLenum format,
                       const unsigned char* bytes) {
    texture.bind();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows are tightly packed
    gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height, format, GL_UNSIGNED_BYTE, bytes);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    texture.unbind();
}

void buildSignedNormalTextures(const Grid2D<Vec3>& normals, SignedNormalTextures& textures) {
    const SignedNormalBytes parts = splitSignedNormals(normals);
    for (int i = 0; i < 6; ++i)
        buildAlphaMipmaps(textures[i], textures.internalFormat, parts.width, parts.height, textures.format,
                          parts.images[i].data());
}

void uploadColorTexture(const Grid2D<Vec3>& colours, TextureObject& texture) {
    const int w = colours.width(), h = colours.height();
    std::vector<unsigned char> bytes(3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::size_t i = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Vec3& c = colours.at(x, y);
            // Each component is scaled to 0..255 and truncated, so 0.5 gives 127 and 1.0 gives
            // 255.
            for (int k = 0; k < 3; ++k) bytes[i++] = static_cast<unsigned char>(c[k] * 255.0);
        }
    }
    texture.bind();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows are tightly packed
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    texture.unbind();
}

}  // namespace torlume
