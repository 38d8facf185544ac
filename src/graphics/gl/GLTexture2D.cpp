/*
 * Creates a 2D OpenGL texture with an empty base level built from the format's upload description,
 * fills levels on request and hands out level surfaces made lazily. Each call that binds the
 * texture first reads GL_TEXTURE_BINDING_2D and rebinds that texture afterwards. The destructor
 * releases the level surfaces before it deletes the texture name.
 */
#include "graphics/gl/GLTexture2D.h"

#include "core/Exception.h"
#include "graphics/gl/GLDevice.h"
#include "graphics/gl/GLSurface.h"

#include <algorithm>

namespace Nimbrel::Graphics {

namespace gl_texture2d_detail {

GLuint BoundTexture2D(GLFunctions& gl)
{
    GLint bound = 0;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return static_cast<GLuint>(bound);
}

}  // namespace gl_texture2d_detail

GLTexture2D::GLTexture2D(GLDevice* owner, int w, int h, PixelFormat pixelFormat, bool isRenderable)
    : device(Share(owner)), width(w), height(h), format(pixelFormat), renderable(isRenderable)
{
    using namespace gl_texture2d_detail;
    device->MakeCurrent();
    GLFunctions& gl = device->GetGL();
    upload = GLPixelFormat::Translate(pixelFormat, gl);
    // Format and size are checked before GenTextures, which is what keeps a throw here from
    // leaving a texture name behind.
    GLPixelFormat::CheckSize(width, height, device->GetMaxTextureSize());

    gl.GenTextures(1, &name);
    const GLuint remembered = BoundTexture2D(gl);
    gl.BindTexture(upload.target, name);
    upload.Upload(gl, upload.target, 0, width, height, nullptr);
    // With automatic mipmap generation, later writes to the base level also refresh the lower
    // levels.
    gl.TexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.BindTexture(GL_TEXTURE_2D, remembered);
}

GLTexture2D::~GLTexture2D()
{
    // Surfaces are released while the device is still held, since each one tells the device of its
    // destruction.
    for (GLSurface*& surface : levels) {
        if (surface)
            surface->Release();
        surface = nullptr;
    }
    device->MakeCurrent();
    device->GetGL().DeleteTextures(1, &name);
}

void GLTexture2D::SetData(int level, const void* data, bool generateMipmaps)
{
    using namespace gl_texture2d_detail;
    if (format == PixelFormatFloatR16G16B16A16)
        throw Exception("OpenGL implementation does not support SetData() on PixelFormatFloatR16G16B16A16 textures (yet)");
    if (renderable)
        throw Exception("SetData() not allowed on renderable textures");
    // Level sizes halve per level and stop at 1; e.g. a 256 by 64 texture is 2 by 1 at level 7.
    if (level < 0 || level >= MaxLevels)
        throw Exception("Texture2D::SetData(): Level out of range");
    device->MakeCurrent();
    GLFunctions& gl = device->GetGL();
    const GLuint remembered = BoundTexture2D(gl);
    gl.BindTexture(upload.target, name);
    upload.Upload(gl, upload.target, level, std::max(1, width >> level), std::max(1, height >> level), data);
    if (generateMipmaps)
        gl.GenerateMipmap(upload.target);
    gl.TexParameteri(upload.target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(upload.target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.BindTexture(GL_TEXTURE_2D, remembered);
}

void GLTexture2D::GenerateMipmaps()
{
    device->MakeCurrent();
    GLFunctions& gl = device->GetGL();
    const GLuint remembered = gl_texture2d_detail::BoundTexture2D(gl);
    gl.BindTexture(GL_TEXTURE_2D, name);
    gl.GenerateMipmap(GL_TEXTURE_2D);
    gl.BindTexture(GL_TEXTURE_2D, remembered);
}

Surface* GLTexture2D::GetSurface(int level)
{
    if (format == PixelFormatLuminance8)
        throw Exception("Can't get surfaces from PixelFormatLuminance8 textures");
    if (level < 0 || level >= MaxLevels)
        throw Exception("Texture2D::GetSurface(): Level out of range");
    // A level's surface is made on first request and the same pointer is returned afterwards. It
    // records this texture as owner and copies the texture's renderable flag.
    if (!levels[level])
        levels[level] = GLSurface::CreateTextureLevel(device.Get(), GLSurfaceTextureLevel, name, upload.target, level, format,
                                                      std::max(1, width >> level), std::max(1, height >> level),
                                                      renderable, this);
    return levels[level];
}

}  // namespace Nimbrel::Graphics
