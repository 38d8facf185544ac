/*
 * Implements the OpenGL buffer store shared by vertex and index buffers, plus the two thin buffer
 * classes built over it. GLBufferStore owns one buffer object and creates it in its constructor.
 * Before each OpenGL call it makes its device current and binds the buffer to its target, because
 * both are global OpenGL state that other code may change. Lock and Unlock map and unmap the whole
 * store, and a locked flag blocks SetData and a second Lock. The buffer classes tell their device
 * when they are destroyed, so it can drop its pointers to them.
 */
#include "graphics/gl/GLBuffer.h"

#include "core/Exception.h"
#include "graphics/gl/GLDevice.h"

namespace Nimbrel::Graphics {

namespace gl_buffer_detail {

GLenum UsageCode(BufferMode mode)
{
    switch (mode) {
    case BufferModeStatic: return GL_STATIC_DRAW;
    case BufferModeDynamic: return GL_DYNAMIC_READ;
    case BufferModeVolatile: return GL_DYNAMIC_DRAW;
    default: throw Exception("Buffer mode enum not recognized");
    }
}

GLenum AccessCode(LockMode mode)
{
    switch (mode) {
    case LockRead: return GL_READ_ONLY;
    case LockWrite: return GL_WRITE_ONLY;
    case LockReadWrite: return GL_READ_WRITE;
    default:
        throw Exception("Invalid lock operation. Buffer can not be locked with read-only and write-only at the same time");
    }
}

}  // namespace gl_buffer_detail

// usage is computed in the initializer list, so an unknown mode throws before GenBuffers runs and
// no buffer object is left behind; a negative size also throws before any OpenGL call.
GLBufferStore::GLBufferStore(GLDevice* owner, unsigned int bufferTarget, BufferMode mode, int bytes)
    : device(Share(owner)), target(bufferTarget), usage(gl_buffer_detail::UsageCode(mode)), size(bytes)
{
    if (bytes < 0)
        throw Exception("CreateBuffer(): Negative buffer size");
    device->MakeCurrent();
    GLFunctions& gl = device->GetGL();
    gl.GenBuffers(1, &name);
    gl.BindBuffer(target, name);
    // Allocates size bytes from null data, so the contents are undefined; size 0 gives an empty
    // store.
    gl.BufferData(target, size, nullptr, usage);
}

GLBufferStore::~GLBufferStore()
{
    device->MakeCurrent();
    GLFunctions& gl = device->GetGL();
    // A store that is still locked is unmapped before it is deleted, so a buffer may be destroyed
    // without calling Unlock.
    if (locked) {
        gl.BindBuffer(target, name);
        gl.UnmapBuffer(target);
    }
    gl.DeleteBuffers(1, &name);
}

void GLBufferStore::Bind()
{
    device->GetGL().BindBuffer(target, name);
}

void GLBufferStore::SetData(const void* data, int offset, int bytes)
{
    if (locked)
        throw Exception("Buffer::SetData(): Buffer is locked");
    if (offset < 0 || bytes < 0)
        throw Exception("Buffer::SetData(): Negative offset or size");
    // A size of 0 means the whole current size: SetData(p, 0, 0) on a 256-byte store uploads 256
    // bytes from p.
    if (bytes == 0)
        bytes = size;
    // Only a nonzero offset is checked against the size; with offset 0 the size given becomes the
    // new size of the store.
    if (offset != 0 && int64_t(offset) + bytes > size)
        throw Exception("Buffer::SetData(): Range outside the buffer");
    if (!data && bytes > 0 && offset != 0)
        throw Exception("Buffer::SetData(): No data given");
    device->MakeCurrent();
    GLFunctions& gl = device->GetGL();
    gl.BindBuffer(target, name);
    if (offset == 0) {
        // The whole store is specified again, at the size given.
        gl.BufferData(target, bytes, data, usage);
        size = bytes;
    } else {
        gl.BufferSubData(target, offset, bytes, data);
    }
}

void* GLBufferStore::Lock(LockMode mode, int offset)
{
    if (locked)
        throw Exception("Buffer allready locked");
    const GLenum access = gl_buffer_detail::AccessCode(mode);
    // The access mode is checked before the offset. An offset equal to size is accepted and
    // returns a pointer just past the mapped data.
    if (offset < 0 || offset > size)
        throw Exception("Buffer::Lock(): Offset outside the buffer");
    device->MakeCurrent();
    GLFunctions& gl = device->GetGL();
    gl.BindBuffer(target, name);
    // The whole store is mapped, and offset only moves the pointer that is returned.
    void* mapped = gl.MapBuffer(target, access);
    if (!mapped)
        throw Exception("Buffer::Lock(): The buffer could not be mapped");
    locked = true;
    return static_cast<char*>(mapped) + offset;
}

void GLBufferStore::Unlock()
{
    // Unlocking a buffer that is not locked does nothing.
    if (!locked)
        return;
    device->MakeCurrent();
    GLFunctions& gl = device->GetGL();
    gl.BindBuffer(target, name);
    gl.UnmapBuffer(target);
    locked = false;
}

GLVertexBuffer::GLVertexBuffer(GLDevice* device, BufferMode mode, int size, int vertexStride)
    : store(device, GL_ARRAY_BUFFER, mode, size), stride(vertexStride)
{
}

GLVertexBuffer::~GLVertexBuffer()
{
    // Before the store goes: the device may still disable attributes that read from it.
    store.GetDevice()->OnVertexBufferDestroyed(this);
}

GLIndexBuffer::GLIndexBuffer(GLDevice* device, BufferMode mode, int size, int indexSize)
    : store(device, GL_ELEMENT_ARRAY_BUFFER, mode, size), indexType(indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT)
{
}

GLIndexBuffer::~GLIndexBuffer()
{
    store.GetDevice()->OnIndexBufferDestroyed(this);
}

}  // namespace Nimbrel::Graphics

