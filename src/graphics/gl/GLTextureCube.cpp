/*
 * Creates a cube-map OpenGL texture with empty base levels on all six faces, fills face levels on
 * request and hands out face-level surfaces, made lazily and indexed by face and level. Calls bind
 * the cube and leave it bound. The generated flag records whether a texture name exists, so the
 * destructor deletes only a name that was made.
 */
#include "graphics/gl/GLTextureCube.h"

#include "core/Exception.h"
#include "graphics/gl/GLDevice.h"
#include "graphics/gl/GLStateObjects.h"
#include "graphics/gl/GLSurface.h"

#include <algorithm>

namespace Nimbrel::Graphics {

GLTextureCube::GLTextureCube(GLDevice* owner, int cubeSize, PixelFormat pixelFormat, bool isRenderable)
    : device(Share(owner)), size(cubeSize), format(pixelFormat), renderable(isRenderable)
{
    // The one-channel float formats are refused before any GL work is done.
    if (pixelFormat == PixelFormatFloatR16)
        throw Exception("PixelFormatFloatR16 not supported (yet)");
    if (pixelFormat == PixelFormatFloatR32)
        throw Exception("PixelFormatFloatR32 not supported (yet)");
    device->MakeCurrent();
    GLFunctions& gl = device->GetGL();
    upload = GLPixelFormat::Translate(pixelFormat, gl);
    GLPixelFormat::CheckSize(size, size, device->GetMaxTextureSize());

    gl.GenTextures(1, &name);
    generated = true;
    gl.BindTexture(GL_TEXTURE_CUBE_MAP, name);
    // All six faces need level 0 storage of the same size for the cube to be complete.
    for (GLenum face : {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                        GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z})
        upload.Upload(gl, face, 0, size, size, nullptr);
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_GENERATE_MIPMAP, 1);
}

GLTextureCube::~GLTextureCube()
{
    // Face surfaces are released before the texture name is deleted, while the device is still
    // held.
    for (auto& face : surfaces) {
        for (GLSurface*& surface : face) {
            if (surface)
                surface->Release();
            surface = nullptr;
        }
    }
    if (generated) {
        device->MakeCurrent();
        device->GetGL().DeleteTextures(1, &name);
    }
}

void GLTextureCube::SetData(TextureFace face, int level, const void* data, bool generateMipmaps)
{
    if (format == PixelFormatFloatR16G16B16A16)
        throw Exception("SetData() does not support PixelFormatFloatR16G16B16A16 (yet)");
    if (renderable)
        throw Exception("SetData() not allowed on renderable textures");
    // The face is translated before the level check, so a bad face is reported first.
    const GLenum faceTarget = GLTranslate::TextureFaceCode(face);
    if (level < 0 || level >= MaxLevels)
        throw Exception("TextureCube::SetData(): Level out of range");
    device->MakeCurrent();
    GLFunctions& gl = device->GetGL();
    gl.BindTexture(GL_TEXTURE_CUBE_MAP, name);
    // Faces are square, so one size serves both axes; e.g. size 100 gives 12 at level 3 and 1 at
    // level 7.
    const int levelSize = std::max(1, size >> level);
    upload.Upload(gl, faceTarget, level, levelSize, levelSize, data);
    if (generateMipmaps)
        gl.GenerateMipmap(GL_TEXTURE_CUBE_MAP);
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

void GLTextureCube::GenerateMipmaps()
{
    device->MakeCurrent();
    GLFunctions& gl = device->GetGL();
    gl.BindTexture(GL_TEXTURE_CUBE_MAP, name);
    gl.GenerateMipmap(GL_TEXTURE_CUBE_MAP);
}

Surface* GLTextureCube::GetSurface(TextureFace face, int level)
{
    const GLenum faceTarget = GLTranslate::TextureFaceCode(face);
    if (level < 0 || level >= MaxLevels)
        throw Exception("TextureCube::GetSurface(): Level out of range");
    // Taking a reference lets a new surface be stored straight into its table slot; later calls
    // for the same face and level return that pointer.
    GLSurface*& surface = surfaces[face][level];
    if (!surface) {
        const int levelSize = std::max(1, size >> level);
        surface = GLSurface::CreateTextureLevel(device.Get(), GLSurfaceCubeFaceLevel, name, faceTarget, level, format,
                                                levelSize, levelSize, renderable, this);
    }
    return surface;
}

}  // namespace Nimbrel::Graphics
