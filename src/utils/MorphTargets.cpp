/*
 * Checks morph target counts against the delta texture's limits, keeps each kind's deltas in
 * memory, and packs the position and normal deltas into one float texture for the device. The
 * constructor refuses sizes the texture could not hold, so later steps need not check again.
 * SetDeltas checks and stores one target's deltas of one kind and drops any texture already made.
 * GetDeltaTexture then builds the texture and a point sampler on its first call and keeps them
 * until the next SetDeltas.
 */
#include "utils/MorphTargets.h"

#include "core/Exception.h"
#include "core/String.h"
#include "graphics/Device.h"

#include <cmath>
#include <cstdint>

namespace Nimbrel::Utils {

MorphTargets::MorphTargets(int targetCount, int vertexCount) : targetCount(targetCount), vertexCount(vertexCount)
{
    if (targetCount > MaxTargets)
        throw Exception(
            String::Format("MorphTargets: %d targets, more than the %d a morph takes", targetCount, MaxTargets));
    if (targetCount < 0 || vertexCount < 0)
        throw Exception(String::Format("MorphTargets: %d targets of %d vertices", targetCount, vertexCount));
    // This bound keeps the later int products, such as targetCount * vertexCount * 3 in SetSize
    // and in indexing, from overflowing.
    if (int64_t(targetCount) * vertexCount * 3 > INT32_MAX)
        throw Exception(
            String::Format("MorphTargets: %d targets of %d vertices are too many", targetCount, vertexCount));
    if (vertexCount > 0) {
        const int width = vertexCount < MaxTextureSide ? vertexCount : MaxTextureSide;
        // Each target takes two blocks, each of ceil(vertices / width) rows: 3 targets of 10,000
        // vertices give width 8192, 2 rows a block and a height of 12.
        const int64_t height = int64_t(targetCount) * 2 * ((vertexCount + width - 1) / width);
        if (height > MaxTextureSide)
            throw Exception(String::Format("MorphTargets: %d targets of %d vertices need a delta texture of %d x "
                                           "%lld texels, more than %d a side",
                                           targetCount, vertexCount, width, static_cast<long long>(height),
                                           MaxTextureSide));
    }
}

MorphTargets::~MorphTargets() = default;

void MorphTargets::SetDeltas(int target, Kind kind, const float* values)
{
    static const char* const names[KindCount] = {"position", "normal", "tangent"};
    if (target < 0 || target >= targetCount || kind < 0 || kind >= KindCount)
        throw Exception(String::Format("MorphTargets: no target %d", target));
    const int count = vertexCount * 3;
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            throw Exception(String::Format("MorphTargets: target %d's %s delta of vertex %d is not finite", target,
                                           names[kind], i / 3));
    Array<float>& kept = deltas[kind];
    // The first target given a kind sizes and zeroes the array for every target, so targets never
    // given that kind read zero deltas and Has(kind) becomes true.
    if (kept.Count() == 0) {
        kept.SetSize(targetCount * count);
        for (int i = 0; i < kept.Count(); ++i)
            kept[i] = 0;
    }
    for (int i = 0; i < count; ++i)
        kept[target * count + i] = values[i];
    // Clearing the texture, sampler and cached layout makes the next GetDeltaTexture rebuild from
    // the new deltas instead of returning stale ones.
    texture.Set(nullptr);
    sampler.Set(nullptr);
    gpu = DeltaTexture();
}

const float* MorphTargets::GetDeltas(int target, Kind kind) const
{
    const Array<float>& kept = deltas[kind];
    if (kept.Count() == 0 || target < 0 || target >= targetCount)
        return nullptr;
    return &kept[target * vertexCount * 3];
}

const MorphTargets::DeltaTexture& MorphTargets::GetDeltaTexture(Graphics::Device& device)
{
    // With no targets or no vertices, gpu stays all zeros: no texture and a zero layout.
    if (gpu.texture || targetCount == 0 || vertexCount == 0)
        return gpu;
    const int width = vertexCount < MaxTextureSide ? vertexCount : MaxTextureSide;
    const int rows = (vertexCount + width - 1) / width;
    // The constructor saw that this fits.
    const int64_t height = int64_t(targetCount) * 2 * rows;
    Array<float> texels;
    texels.SetSize(width * int(height) * 4);
    for (int i = 0; i < texels.Count(); ++i)
        texels[i] = 0;
    for (int target = 0; target < targetCount; ++target)
        for (int kind = KindPosition; kind <= KindNormal; ++kind) {
            const float* values = GetDeltas(target, Kind(kind));
            if (!values)
                continue;
            // Block 2 t + kind starts at texel (2 t + kind) * rows * width, with 4 floats a texel;
            // target 1's normals are block 3. Vertex v lands at texel v of its block, and the
            // fourth float stays 0.
            float* block = &texels[(target * 2 + kind) * rows * width * 4];
            for (int v = 0; v < vertexCount; ++v)
                for (int c = 0; c < 3; ++c)
                    block[v * 4 + c] = values[v * 3 + c];
        }

    Managed<Graphics::Texture2D> made(
        device.CreateTexture2D(width, int(height), Graphics::PixelFormatFloatR32G32B32A32, false));
    made->SetData(0, &texels[0], false);
    Graphics::SamplerStateDescriptor point;
    point.magFilter = Graphics::FilterPoint;
    point.minFilter = Graphics::FilterPoint;
    point.mipFilter = Graphics::FilterNone;
    point.addressU = Graphics::AddressClamp;
    point.addressV = Graphics::AddressClamp;
    sampler = Managed<Graphics::SamplerState>(device.CreateSamplerState(point));
    texture = made;
    gpu.texture = texture.Get();
    gpu.sampler = sampler.Get();
    // The shader finds vertex v's texel with width and rows, and turns texel positions into
    // texture coordinates with the two reciprocals.
    gpu.layout[0] = float(width);
    gpu.layout[1] = float(rows);
    gpu.layout[2] = 1.0f / float(width);
    gpu.layout[3] = 1.0f / float(height);
    return gpu;
}

}  // namespace Nimbrel::Utils
