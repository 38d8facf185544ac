/*
 * Wraps one 2D OpenGL image (a texture level, a cube face level, a renderbuffer or the default
 * framebuffer) and copies between such images with a framebuffer blit. The factory functions fill
 * the kind-specific fields; render surfaces also allocate their renderbuffer and share the device.
 * Copy picks attachment points for each surface, attaches them to the device's cached read and
 * draw framebuffers (or binds framebuffer 0 for the back buffer), blits, detaches, restores the
 * cache's bindings and then reports any GL error. The destructor notifies the device before
 * deleting a render surface's renderbuffer.
 */
#include "graphics/gl/GLSurface.h"

#include "core/Exception.h"
#include "graphics/gl/GLDevice.h"

namespace Nimbrel::Graphics {

namespace gl_surface_detail {

// Where a surface goes in a copy framebuffer, and which buffers of it a blit moves.
struct CopyAttachment {
    GLenum points[2] = {};
    int pointCount = 0;
    GLbitfield mask = 0;
};

// Attachment points and the blit mask follow from the pixel format. The back buffer gets only a
// colour mask and no points, because it is bound as framebuffer 0 rather than attached. The format
// is checked before the kind, so an unsupported format on a 3D slice reports the format.
CopyAttachment ChooseAttachment(GLSurface* surface)
{
    CopyAttachment a;
    if (surface->GetKind() == GLSurfaceBackBuffer) {
        a.mask = GL_COLOR_BUFFER_BIT;
        return a;
    }
    switch (surface->GetPixelFormat()) {
    case PixelFormatR8G8B8A8:
    case PixelFormatFloatR16:
    case PixelFormatFloatR32:
    case PixelFormatFloatR16G16B16A16:
    case PixelFormatFloatR32G32B32A32:
    case PixelFormatLuminance8:
        a.points[a.pointCount++] = GL_COLOR_ATTACHMENT0;
        a.mask = GL_COLOR_BUFFER_BIT;
        break;
    // A packed depth-stencil image fills both slots of points, which is why the array holds two.
    case PixelFormatDepth24Stencil8:
        a.points[a.pointCount++] = GL_DEPTH_ATTACHMENT;
        a.points[a.pointCount++] = GL_STENCIL_ATTACHMENT;
        a.mask = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        break;
    case PixelFormatDepth16:
        a.points[a.pointCount++] = GL_DEPTH_ATTACHMENT;
        a.mask = GL_DEPTH_BUFFER_BIT;
        break;
    default:
        throw Exception("Copy(): unsupported pixel format");
    }
    if (surface->GetKind() == GLSurface3DSlice)
        throw Exception("This device is unable to copy data from/to a surface from a 3D texture");
    if (surface->GetKind() != GLSurfaceTextureLevel && surface->GetKind() != GLSurfaceCubeFaceLevel &&
        surface->GetKind() != GLSurfaceRenderSurface)
        throw Exception("Surface::Copy(): Can not copy from/to the given surface");
    return a;
}

}  // namespace gl_surface_detail

GLSurface::GLSurface(GLDevice* owner, GLSurfaceKind surfaceKind, int w, int h, PixelFormat pixelFormat)
    : device(owner), kind(surfaceKind), width(w), height(h), format(pixelFormat)
{
}

GLSurface* GLSurface::CreateTextureLevel(GLDevice* device, GLSurfaceKind kind, unsigned int textureName,
                                         unsigned int levelTarget, int level, PixelFormat format, int width,
                                         int height, bool renderable, Object* owner)
{
    auto* surface = new GLSurface(device, kind, width, height, format);
    surface->name = textureName;
    surface->target = levelTarget;
    surface->level = level;
    surface->renderable = renderable;
    surface->owner = owner;
    return surface;
}

GLSurface* GLSurface::CreateRenderSurface(GLDevice* device, int width, int height, PixelFormat format, int samples)
{
    GLenum internalFormat;
    switch (format) {
    case PixelFormatR8G8B8A8: internalFormat = GL_RGBA8; break;
    case PixelFormatFloatR16G16B16A16: internalFormat = GL_RGBA16F; break;
    case PixelFormatFloatR32G32B32A32: internalFormat = GL_RGBA32F; break;
    case PixelFormatDepth24Stencil8: internalFormat = GL_DEPTH24_STENCIL8; break;
    case PixelFormatDepth16: internalFormat = GL_DEPTH_COMPONENT16; break;
    default: throw Exception("Unsupported surface format");
    }
    // Both axes are checked against the device limit; e.g. with a limit of 4096, a width of 4096
    // passes and 4097 throws.
    if (width < 1 || height < 1 || width > device->GetMaxTextureSize() || height > device->GetMaxTextureSize())
        throw Exception("CreateSurface(): Invalid surface size");
    device->MakeCurrent();
    GLFunctions& gl = device->GetGL();
    // A sample count of 0 or less means a plain renderbuffer. A count of 1 or more is checked
    // against the driver's GL_MAX_SAMPLES, which needs the context made current just above.
    if (samples >= 1) {
        GLint maxSamples = 0;
        gl.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        if (samples > maxSamples)
            throw Exception(String::Format("CreateSurface(): %d samples requested, the driver offers at most %d",
                                           samples, int(maxSamples)));
    }
    auto* surface = new GLSurface(device, GLSurfaceRenderSurface, width, height, format);
    surface->held = Share(device);
    surface->samples = samples;
    // The renderbuffer is generated only after every check, so a throw above leaves no GL object
    // behind.
    gl.GenRenderbuffers(1, &surface->name);
    gl.BindRenderbuffer(GL_RENDERBUFFER, surface->name);
    if (samples < 1)
        gl.RenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    else
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    return surface;
}

GLSurface* GLSurface::CreateBackBuffer(GLDevice* device, int width, int height)
{
    return new GLSurface(device, GLSurfaceBackBuffer, width, height, PixelFormatR8G8B8A8);
}

GLSurface::~GLSurface()
{
    device->OnSurfaceDestroyed(this);
    // Only render surfaces own a GL object here; texture names belong to the owning texture and
    // the back buffer to the window.
    if (kind == GLSurfaceRenderSurface && name != 0) {
        device->MakeCurrent();
        device->GetGL().DeleteRenderbuffers(1, &name);
    }
}

void GLSurface::SetBackBufferSize(int newWidth, int newHeight)
{
    if (kind != GLSurfaceBackBuffer)
        throw Exception("GLSurface: Only the back buffer takes the size of the drawable");
    width = newWidth;
    height = newHeight;
}

void GLSurface::Attach(unsigned int framebufferTarget, unsigned int attachment)
{
    GLFunctions& gl = device->GetGL();
    switch (kind) {
    case GLSurfaceTextureLevel:
    case GLSurfaceCubeFaceLevel:
        // Texture and cube face surfaces attach by their level target (a face target for cubes)
        // and mip level; 3D slices and the back buffer throw.
        gl.FramebufferTexture2D(framebufferTarget, attachment, target, name, level);
        break;
    case GLSurfaceRenderSurface:
        gl.FramebufferRenderbuffer(framebufferTarget, attachment, GL_RENDERBUFFER, name);
        break;
    default:
        throw Exception("Surface::Copy(): Can not copy from/to the given surface");
    }
}

void GLSurface::Copy(Surface* sourceSurface, const Rect& sourceRect, const Rect& destRect, Filter filter)
{
    using gl_surface_detail::ChooseAttachment;
    using gl_surface_detail::CopyAttachment;
    auto* source = dynamic_cast<GLSurface*>(sourceSurface);
    if (!source)
        throw Exception("Surface::Copy(): Can not copy from/to the given surface");
    // Both ends must be renderable, so a non-renderable texture level cannot be blitted even as
    // the source.
    if (!renderable || !source->renderable)
        throw Exception("Surface::Copy(): both source and destination surfaces must be renderable");
    GLenum glFilter;
    if (filter == FilterPoint)
        glFilter = GL_NEAREST;
    else if (filter == FilterLinear)
        glFilter = GL_LINEAR;
    else
        throw Exception("Surface::Copy(): invalid filter mode");

    const CopyAttachment from = ChooseAttachment(source);
    const CopyAttachment to = ChooseAttachment(this);
    // The back buffer has no attachment point of its own: the buffers moved must agree.
    if (from.mask != to.mask)
        throw Exception("Surface::Copy(): Source/destination buffer is of incompatible types.");
    if (from.mask != GL_COLOR_BUFFER_BIT && glFilter != GL_NEAREST)
        glFilter = GL_NEAREST;  // depth and stencil are only ever copied texel for texel
    // A blit that reads or writes a multisampled renderbuffer resolves samples, and that needs
    // equal source and destination sizes; e.g. copying a 64 by 64 rect to a 128 by 128 rect
    // throws.
    const bool resolving = source->samples >= 1 || samples >= 1;
    if (resolving && (sourceRect.GetWidth() != destRect.GetWidth() || sourceRect.GetHeight() != destRect.GetHeight()))
        throw Exception("Surface::Copy(): A multisampled surface is copied only at its own size");

    device->MakeCurrent();
    GLFunctions& gl = device->GetGL();
    // attach binds framebuffer 0 for the back buffer; otherwise it binds the cached copy
    // framebuffer and attaches every chosen point. detach clears those points again so the cached
    // framebuffers stop referring to this surface.
    auto attach = [&](GLSurface* surface, GLenum target, unsigned int framebuffer, const CopyAttachment& a) {
        if (surface->kind == GLSurfaceBackBuffer) {
            gl.BindFramebuffer(target, 0);
            return;
        }
        gl.BindFramebuffer(target, framebuffer);
        for (int i = 0; i < a.pointCount; ++i)
            surface->Attach(target, a.points[i]);
    };
    auto detach = [&](GLSurface* surface, GLenum target, unsigned int framebuffer, const CopyAttachment& a) {
        if (surface->kind == GLSurfaceBackBuffer)
            return;
        gl.BindFramebuffer(target, framebuffer);
        for (int i = 0; i < a.pointCount; ++i)
            gl.FramebufferRenderbuffer(target, a.points[i], GL_RENDERBUFFER, 0);
    };

    GLFramebufferCache& framebuffers = device->GetFramebufferCache();
    attach(source, GL_READ_FRAMEBUFFER, framebuffers.GetCopyReadFramebuffer(), from);
    attach(this, GL_DRAW_FRAMEBUFFER, framebuffers.GetCopyDrawFramebuffer(), to);
    const int sourceHeight = source->height;
    const int destHeight = height;
    // Rects are flipped from top-down rows to GL's bottom-up rows using each surface's own height;
    // e.g. on a 100-high source with left 10, bottom 30 and size 20 by 20, the blit reads x 10 to
    // 30 and y 70 to 90.
    gl.BlitFramebuffer(sourceRect.left, sourceHeight - sourceRect.bottom, sourceRect.left + sourceRect.GetWidth(),
                       sourceHeight - sourceRect.bottom + sourceRect.GetHeight(), destRect.left,
                       destHeight - destRect.bottom, destRect.left + destRect.GetWidth(),
                       destHeight - destRect.bottom + destRect.GetHeight(), from.mask, glFilter);
    // The error is read right after the blit, before the detach calls can raise their own. It is
    // thrown only after detaching and restoring, so a failed copy still leaves the framebuffer
    // bindings restored.
    const GLenum error = gl.GetError();
    detach(source, GL_READ_FRAMEBUFFER, framebuffers.GetCopyReadFramebuffer(), from);
    detach(this, GL_DRAW_FRAMEBUFFER, framebuffers.GetCopyDrawFramebuffer(), to);
    framebuffers.Restore();
    if (error != GL_NO_ERROR)
        throw Exception(String::Format("Surface::Copy(): The copy failed with backend error 0x%x", error),
                        static_cast<int>(error));
}

}  // namespace Nimbrel::Graphics
