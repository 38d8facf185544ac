/*
 * Translates an engine sampler descriptor into OpenGL filter and wrap codes at construction,
 * throwing for settings this backend cannot express. The minification code merges the min and mip
 * filters into a single GL enum, while the magnification filter and the two wrap axes map one to
 * one.
 */
#include "graphics/gl/GLSamplerState.h"

#include "core/Exception.h"

#include <GL/gl.h>

namespace Nimbrel::Graphics {

namespace gl_sampler_state_detail {

// Only wrap and clamp are mapped; every other address mode throws.
GLenum WrapCode(AddressMode mode)
{
    switch (mode) {
    case AddressWrap: return GL_REPEAT;
    case AddressClamp: return GL_CLAMP;
    default: throw Exception("Illegal filter mode enum");
    }
}

}  // namespace gl_sampler_state_detail

GLSamplerState::GLSamplerState(const SamplerStateDescriptor& d) : descriptor(d)
{
    // Anisotropy is validated before the filters, so a value below 1 is reported even when
    // anisotropic filtering is also requested.
    if (d.maxAnisotropy < 1)
        throw Exception("Max anisotropy less than 1");
    if (d.minFilter == FilterAnisotropic || d.magFilter == FilterAnisotropic)
        throw Exception("GL backend does not support anisotropic filtering (yet)");
    if (d.mipFilter == FilterAnisotropic)
        throw Exception("Anisotropic filtering not valid for MipFilter");

    // Example: min linear with mip point gives GL_LINEAR_MIPMAP_NEAREST; a mip filter of none
    // drops the mipmap part, so point with none gives GL_NEAREST.
    if (d.minFilter == FilterLinear && d.mipFilter == FilterPoint)
        minFilter = GL_LINEAR_MIPMAP_NEAREST;
    else if (d.minFilter == FilterLinear && d.mipFilter == FilterLinear)
        minFilter = GL_LINEAR_MIPMAP_LINEAR;
    else if (d.minFilter == FilterPoint && d.mipFilter == FilterPoint)
        minFilter = GL_NEAREST_MIPMAP_NEAREST;
    else if (d.minFilter == FilterPoint && d.mipFilter == FilterLinear)
        minFilter = GL_NEAREST_MIPMAP_LINEAR;
    else if (d.minFilter == FilterPoint && d.mipFilter == FilterNone)
        minFilter = GL_NEAREST;
    else if (d.minFilter == FilterLinear && d.mipFilter == FilterNone)
        minFilter = GL_LINEAR;
    else
        throw Exception("Illegal filter mode enum");

    if (d.magFilter == FilterLinear)
        magFilter = GL_LINEAR;
    else if (d.magFilter == FilterPoint)
        magFilter = GL_NEAREST;
    else
        throw Exception("Illegal filter mode enum");

    wrapS = gl_sampler_state_detail::WrapCode(d.addressU);
    wrapT = gl_sampler_state_detail::WrapCode(d.addressV);
}

}  // namespace Nimbrel::Graphics
