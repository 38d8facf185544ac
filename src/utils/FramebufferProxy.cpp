/*
 * Pools off-screen render targets on one graphics device and tracks how each handle uses the
 * instance it holds. A Framebuffer handle keeps a descriptor, and Lock asks the proxy's
 * LockInstance for a free matching instance, which is either reused or built from a texture, an
 * optional multisampled surface and an optional depth-stencil surface. A per-handle binding state
 * allows one use at a time, and the proxy's bound flag, shared by all its handles, lets only one
 * handle be the render target. The expected order is Lock, then Bind/Unbind pairs one after
 * another, then Unlock.
 */
#include "utils/FramebufferProxy.h"

#include "core/Exception.h"

namespace Nimbrel::Utils {

// ---------------------------------------------------------------------------------------------
// FramebufferProxy

FramebufferProxy* FramebufferProxy::global = nullptr;

FramebufferProxy::FramebufferProxy(Graphics::Device* graphicsDevice) : device(graphicsDevice)
{
    // Each new proxy replaces the global one, so the last one constructed is the one that
    // GetGlobal and the proxy-less Framebuffer constructor use.
    global = this;
}

FramebufferProxy::~FramebufferProxy()
{
    // Clears the global only when it is this proxy, so destroying an older proxy keeps a newer
    // global. Destroying the newest leaves null, not the proxy made before it.
    if (global == this)
        global = nullptr;
}

FramebufferProxy* FramebufferProxy::GetGlobal()
{
    if (!global)
        throw Exception("FramebufferProxy::GetGlobal(): No global framebuffer proxy set");
    return global;
}

Framebuffer::Instance* FramebufferProxy::LockInstance(const Framebuffer::Descriptor& descriptor)
{
    for (const std::unique_ptr<Framebuffer::Instance>& instance : instances) {
        // The descriptor comparison is memberwise, so samples 0 and samples -1 use separate pools
        // even though neither is multisampled. A lockCount below 1 means the instance is free.
        if (instance->descriptor == descriptor && instance->lockCount < 1) {
            ++instance->lockCount;
            return instance.get();
        }
    }

    // A device failure part of the way leaves nothing in the pool.
    std::unique_ptr<Framebuffer::Instance> made(new Framebuffer::Instance());
    made->descriptor = descriptor;
    // The texture is made even for multisampled instances, because BindAsTexture returns it and
    // resolves into its level 0.
    made->texture.Set(device->CreateTexture2D(descriptor.width, descriptor.height, descriptor.format, true));
    // Samples 1 already counts: it gets a separate one-sample render surface, which is resolved
    // like any other.
    made->multisampled = descriptor.samples >= 1;
    if (made->multisampled) {
        made->multisampledSurface.Set(
            device->CreateSurface(descriptor.width, descriptor.height, descriptor.format, descriptor.samples));
        // A raw pointer into a Managed member of the same instance, so it lives exactly as long as
        // the pooled instance.
        made->colorSurface = made->multisampledSurface.Get();
    } else {
        made->colorSurface = made->texture->GetSurface(0);
    }
    // The depth-stencil surface takes the color target's sample count, so both surfaces match when
    // bound together.
    if (descriptor.depth)
        made->depthSurface.Set(device->CreateSurface(descriptor.width, descriptor.height,
                                                     Graphics::PixelFormatDepth24Stencil8, descriptor.samples));
    // The new instance starts locked by the caller, and the pool owns it until the proxy is
    // destroyed.
    made->lockCount = 1;
    instances.push_back(std::move(made));
    return instances.back().get();
}

// ---------------------------------------------------------------------------------------------
// Framebuffer

Framebuffer::Framebuffer(int width, int height, int samples, Graphics::PixelFormat format, bool depth, bool mipmaps)
    : Framebuffer(FramebufferProxy::GetGlobal(), width, height, samples, format, depth, mipmaps)
{
}

Framebuffer::Framebuffer(FramebufferProxy* owner, int width, int height, int samples, Graphics::PixelFormat format,
                         bool depth, bool mipmaps)
    : proxy(owner), descriptor{width, height, samples, format, depth}, generateMipmaps(mipmaps)
{
    // Guards only the explicit-proxy constructor, because GetGlobal already throws when no proxy
    // is set.
    if (!proxy)
        throw Exception("Framebuffer: No framebuffer proxy given");
}

Framebuffer::~Framebuffer()
{
    if (binding == BindingFramebuffer) {
        // The flag is cleared before the device call, so a failing device still leaves the proxy
        // free for other handles.
        proxy->bound = false;
        try {
            proxy->GetDevice()->SetFramebuffer(0, nullptr, nullptr);
        } catch (const Exception&) {
            // A destructor cannot report it; the next binding sets the device's target anew.
        }
    }
    // Gives the instance back without the checks Unlock makes. A texture or surface binding is
    // simply dropped.
    if (instance)
        --instance->lockCount;
}

void Framebuffer::Lock()
{
    if (instance)
        throw Exception("Framebuffer::Lock(): Allready locked");
    instance = proxy->LockInstance(descriptor);
}

void Framebuffer::Unlock()
{
    if (!instance)
        throw Exception("Framebuffer::Unlock(): Not locked");
    // A bound handle must be unbound first, for example UnbindAsTexture after BindAsTexture,
    // before Unlock.
    if (binding != BindingNone)
        throw Exception("Framebuffer::Unlock(): Can not unlock while bound");
    // The instance becomes free for the next LockInstance. Nothing clears its contents.
    --instance->lockCount;
    instance = nullptr;
}

void Framebuffer::BindAsFramebuffer()
{
    if (!instance)
        throw Exception("Framebuffer::BindAsFramebuffer(): Must be locked first");
    if (binding == BindingTexture)
        throw Exception("Framebuffer::BindAsFramebuffer(): Allready bound as texture");
    if (binding == BindingFramebuffer)
        throw Exception("Framebuffer::BindAsFramebuffer(): Allready bound as framebuffer");
    if (binding == BindingSurface)
        throw Exception("Framebuffer::BindAsFramebuffer(): Allready bound as surface");
    // Checked after the handle's own state, so the handle's own misuse is reported first.
    if (proxy->bound)
        throw Exception("Framebuffer::BindAsFramebuffer(): Another framebuffer is currently bound");
    Graphics::Surface* colors[1] = {instance->colorSurface};
    proxy->GetDevice()->SetFramebuffer(1, colors, instance->depthSurface.Get());
    binding = BindingFramebuffer;
    // Marks that the color surface may hold new pixels; nothing resets it later. A multisampled
    // resolve in BindAsTexture happens only once this is set.
    rendered = true;
    proxy->bound = true;
}

void Framebuffer::UnbindAsFramebuffer()
{
    if (binding != BindingFramebuffer)
        throw Exception("Framebuffer::UnbindAsFramebuffer(): Not bound");
    // Zero targets returns the device to its default target.
    proxy->GetDevice()->SetFramebuffer(0, nullptr, nullptr);
    binding = BindingNone;
    proxy->bound = false;
}

Graphics::Texture2D* Framebuffer::BindAsTexture()
{
    if (!instance)
        throw Exception("Framebuffer::BindAsTexture(): Must be locked first");
    if (binding == BindingFramebuffer)
        throw Exception("Framebuffer::BindAsTexture(): Can not bind as texture while bound as framebuffer");
    if (binding == BindingSurface)
        throw Exception("Framebuffer::BindAsTexture(): Can not bind as texture while bound as surface");
    if (binding == BindingTexture)
        throw Exception("Framebuffer::BindAsTexture(): Already bound as texture");
    // Resolves the whole multisampled surface into level 0; for 256x128 both rects are
    // 0,0,256,128. Without multisampling, colorSurface already is level 0 and needs no copy.
    if (rendered && instance->multisampled) {
        const Graphics::Rect whole{0, 0, descriptor.width, descriptor.height};
        instance->texture->GetSurface(0)->Copy(instance->colorSurface, whole, whole, Graphics::FilterPoint);
    }
    // Done at every bind, because level 0 may have changed since the last bind.
    if (generateMipmaps)
        instance->texture->GenerateMipmaps();
    binding = BindingTexture;
    return instance->texture.Get();
}

void Framebuffer::UnbindAsTexture()
{
    if (!instance)
        throw Exception("Framebuffer::UnbindAsTexture(): Must be locked first");
    if (binding != BindingTexture)
        throw Exception("Framebuffer::UnbindAsTexture(): Not locked as texture");
    binding = BindingNone;
}

Graphics::Surface* Framebuffer::BindAsSurface()
{
    if (!instance)
        throw Exception("Framebuffer::BindAsSurface(): Must be locked first");
    if (binding == BindingFramebuffer)
        throw Exception("Framebuffer::BindAsSurface(): Allready bound as framebuffer");
    if (binding == BindingTexture)
        throw Exception("Framebuffer::BindAsSurface(): Already bound as texture");
    if (binding == BindingSurface)
        throw Exception("Framebuffer::BindAsSurface(): Already bound as surface");
    binding = BindingSurface;
    return instance->colorSurface;
}

void Framebuffer::UnbindAsSurface()
{
    if (!instance)
        throw Exception("Framebuffer::UnbindAsSurface(): Must be locked first");
    if (binding != BindingSurface)
        throw Exception("Framebuffer::UnbindAsSurface(): Not bound as surface");
    binding = BindingNone;
}

void Framebuffer::Clear(int flags, float r, float g, float b, float a, float depth, int stencil)
{
    // An unlocked handle is skipped silently, but a locked handle that is already bound throws
    // from BindAsFramebuffer.
    if (!instance)
        return;
    BindAsFramebuffer();
    // Unbinds before rethrowing, so a failed clear does not leave this handle and the proxy marked
    // as bound.
    try {
        proxy->GetDevice()->Clear(flags, r, g, b, a, depth, stencil);
    } catch (...) {
        UnbindAsFramebuffer();
        throw;
    }
    UnbindAsFramebuffer();
}

}  // namespace Nimbrel::Utils
