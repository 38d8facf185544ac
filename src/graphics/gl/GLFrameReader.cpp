/*
 * Reads finished frames back from the OpenGL device into one reused RGB byte array, either at once
 * or one frame late through two pixel pack buffers used in turn. The constructor fixes the size
 * from the source surface or the back buffer. It also creates a single-sample surface when the
 * source is multisampled. Every read is bracketed by Bind, which points the read framebuffer at
 * what is read (resolving first), and Unbind, which detaches it and restores the device's binding.
 * ReadBehind writes into buffer started % 2 and collects the other one. Finish collects the last
 * one started and resets the count.
 */
#include "GLFrameReader.h"

#include "core/Exception.h"
#include "graphics/Rect.h"
#include "graphics/Surface.h"
#include "graphics/gl/GLDevice.h"
#include "graphics/gl/GLSurface.h"

#include <GL/gl.h>

#include <cstring>

namespace Nimbrel::Graphics {

GLFrameReader::GLFrameReader(Device* device, Surface* source) : device(device), source(source)
{
    // Only checked here: every other method static_casts device and relies on this check.
    auto* gl = dynamic_cast<GLDevice*>(device);
    if (!gl)
        throw Exception("GLFrameReader: Frames are read back from the OpenGL device only");
    auto* surface = source ? dynamic_cast<GLSurface*>(source) : nullptr;
    if (source && !surface)
        throw Exception("GLFrameReader: Frames are read back from the OpenGL device's surfaces only");
    // Width and height are fixed here, so a later change in the back buffer's size is not followed
    // by the reader.
    Surface* read = source ? source : gl->GetBackBuffer();
    width = read->GetWidth();
    height = read->GetHeight();
    // Three bytes per pixel with no row padding, e.g. 640 x 480 gives 921600 bytes, matching
    // GL_RGB with the pack alignment of 1 that Bind sets.
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // A zero sample count makes a plain surface that Bind copies the source into, since
    // glReadPixels cannot read a multisampled framebuffer.
    if (surface && surface->GetSamples() > 0)
        resolved = gl->CreateSurface(width, height, surface->GetPixelFormat(), 0);
}

GLFrameReader::~GLFrameReader()
{
    auto* gl = static_cast<GLDevice*>(device);
    // packBuffers[0] is nonzero only once ReadBehind has generated both buffers, and the context
    // is made current so the deletion reaches the right context.
    if (packBuffers[0]) {
        gl->MakeCurrent();
        gl->GetGL().DeleteBuffers(2, packBuffers);
    }
    if (resolved)
        resolved->Release();
}

void GLFrameReader::Bind()
{
    auto* gl = static_cast<GLDevice*>(device);
    gl->MakeCurrent();
    GLFunctions& functions = gl->GetGL();
    // With alignment 1, a row of width 641 takes 1923 bytes rather than being padded to 1924, so
    // rows fit pixels exactly.
    functions.PixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!source) {
        functions.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        functions.ReadBuffer(GL_BACK);
        return;
    }
    if (resolved) {
        const Rect all{0, 0, width, height};
        // The copy repeats on every read, so the resolved surface holds the source as drawn now.
        resolved->Copy(source, all, all, FilterPoint);
    }
    functions.BindFramebuffer(GL_READ_FRAMEBUFFER, gl->GetFramebufferCache().GetCopyReadFramebuffer());
    static_cast<GLSurface*>(resolved ? resolved : source)->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    functions.ReadBuffer(GL_COLOR_ATTACHMENT0);
}

void GLFrameReader::Unbind()
{
    auto* gl = static_cast<GLDevice*>(device);
    if (source)
        gl->GetGL().FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    // The draw binding may have been a framebuffer object's; the device's own comes back.
    gl->GetFramebufferCache().Restore();
}

const uint8_t* GLFrameReader::Read()
{
    Bind();
    // Blocks until the frame's drawing is finished.
    static_cast<GLDevice*>(device)->GetGL().ReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    Unbind();
    return pixels.data();
}

const uint8_t* GLFrameReader::ReadBehind()
{
    GLFunctions& functions = static_cast<GLDevice*>(device)->GetGL();
    Bind();
    // Both buffers are created on first use, each sized like pixels and left without data.
    if (!packBuffers[0]) {
        functions.GenBuffers(2, packBuffers);
        for (unsigned int buffer : packBuffers) {
            functions.BindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
            functions.BufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(pixels.size()), nullptr, GL_STREAM_READ);
        }
    }
    // Into the buffer not read last: the read below empties the other one.
    functions.BindBuffer(GL_PIXEL_PACK_BUFFER, packBuffers[started % 2]);
    // With a pack buffer bound, the null pointer is offset 0 into it, and the call returns without
    // waiting for the copy.
    functions.ReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    functions.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    Unbind();
    ++started;
    // First call: buffer 0, started 1, null. Second: buffer 1, started 2, collects buffer 0.
    // Third: buffer 0, started 3, collects buffer 1.
    return started > 1 ? Collect((started - 2) % 2) : nullptr;
}

const uint8_t* GLFrameReader::Finish()
{
    if (started == 0)
        return nullptr;
    // Collect does not make the context current itself.
    static_cast<GLDevice*>(device)->MakeCurrent();
    // With started 3, this collects buffer 0, which the third call wrote. Resetting makes the next
    // ReadBehind return null again, while the buffers stay allocated.
    const uint8_t* last = Collect((started - 1) % 2);
    started = 0;
    return last;
}

const uint8_t* GLFrameReader::Collect(int buffer)
{
    GLFunctions& functions = static_cast<GLDevice*>(device)->GetGL();
    functions.BindBuffer(GL_PIXEL_PACK_BUFFER, packBuffers[buffer]);
    // Mapping waits for the transfer into this buffer if it is still running.
    const void* mapped = functions.MapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    if (!mapped) {
        // The pack binding is cleared before throwing so later reads go to client memory again.
        functions.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        throw Exception("GLFrameReader: The frame's pixel buffer could not be mapped");
    }
    std::memcpy(pixels.data(), mapped, pixels.size());
    functions.UnmapBuffer(GL_PIXEL_PACK_BUFFER);
    functions.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return pixels.data();
}

}  // namespace Nimbrel::Graphics
