/*
 * Shows one texture stretched over the widget's area, drawn through a painter of its own. Draw
 * finishes the root's overlay batch first and sets a scissor rectangle equal to the widget's clip
 * rectangle. It then pushes a rasterizer state with scissoring enabled and a linear sampler
 * without mipmaps, and draws. A local guard pops both states and restarts the root painter's
 * batch, even if the drawing throws. The widget holds shared references to the texture and the
 * painter.
 */
#include "utils/studio/TextureWidget.h"

#include "graphics/Rect.h"
#include "utils/Application.h"
#include "utils/State.h"
#include "utils/draw2d/Blitter.h"
#include "utils/studio/Root.h"

namespace Nimbrel::Utils::Studio {

TextureWidget::TextureWidget(Root* root, Graphics::Texture2D* shown, Draw2D::Painter* texturePainter)
    : GUI::Widget(root->GetPainter()), root(root)
{
    SetTexture(shown);
    painter = Share(texturePainter);
}

TextureWidget::~TextureWidget() = default;

void TextureWidget::SetTexture(Graphics::Texture2D* shown)
{
    texture = Share(shown);
}

void TextureWidget::Draw(Widget* widget)
{
    if (widget != this || !texture)
        return;
    const GUI::ClipRect clip = GetClipRect();
    const GUI::Point screen = GetScreenPosition();
    const GUI::Point size = GetSize();
    // An empty clip area or size returns before the overlay is composited, so the root's batch is
    // left running.
    if (clip.x1 <= clip.x0 || clip.y1 <= clip.y0 || size.x <= 0 || size.y <= 0)
        return;
    root->CompositeOverlay();
    // The overlay's next batch begins whatever the drawing does, so the frame goes on.
    struct Resume {
        Root* root;
        State& state;
        ~Resume()
        {
            state.diffuseSamplers.Pop();
            state.rasterizerStates.Pop();
            root->GetPainter()->Begin();
        }
    };
    const Graphics::Rect scissor{clip.x0, clip.y0, clip.x1, clip.y1};
    root->GetApplication()->GetGraphicsDevice()->SetScissorRects(1, &scissor);
    State& state = painter->GetState();
    Graphics::RasterizerStateDescriptor rasterizer = state.rasterizerStates.Top();
    rasterizer.scissorEnable = true;
    state.rasterizerStates.Push(rasterizer);
    // A pooled texture has mipmaps only when a handle asked for them: sampling level 0 alone
    // shows it either way.
    Graphics::SamplerStateDescriptor sampler;
    sampler.magFilter = Graphics::FilterLinear;
    sampler.minFilter = Graphics::FilterLinear;
    sampler.mipFilter = Graphics::FilterNone;
    state.diffuseSamplers.Push(sampler);
    // The guard is created only after both states have been pushed, so its destructor pops exactly
    // those two states.
    Resume resume{root, state};
    painter->DrawTexture(texture.Get(), screen.x, screen.y, size.x, size.y);
}

}  // namespace Nimbrel::Utils::Studio
