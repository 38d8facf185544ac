/*
 * Builds an engine scene from a parsed COLLADA document. It turns animation samplers into
 * controllers, effects into materials and meshes into geometry, then walks the chosen visual
 * scene's node tree into scene-graph nodes. Skinned instances are set aside during the walk and
 * drawn afterwards under skeletons. Problems the load can survive become parser hints and the item
 * is skipped; structural errors throw. Build must run first, because every other step reads or
 * fills the scene it creates, and the steps depend on each other in the order Build calls them.
 */
#include "utils/loaders/collada/SceneBuilder.h"

#include "core/Exception.h"
#include "graphics/Device.h"
#include "graphics/VertexSemantics.h"
#include "math/Matrix4.h"
#include "utils/MorphTargets.h"
#include "utils/State.h"
#include "utils/loaders/collada/Parser.h"
#include "utils/loaders/collada/TexturePath.h"
#include "utils/scenegraph/CompositeController.h"
#include "utils/scenegraph/ConstantController.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/KeyedController.h"
#include "utils/scenegraph/LinearController.h"
#include "utils/scenegraph/Material.h"
#include "utils/scenegraph/MorphNode.h"
#include "utils/scenegraph/NameNode.h"
#include "utils/scenegraph/TargetNodes.h"
#include "utils/scenegraph/TransformNodes.h"

#include <algorithm>
#include <cmath>

namespace Nimbrel::Utils::Loaders::COLLADA {

namespace collada_builder_detail {

using namespace SceneGraph;

// The effect parameters the engine's materials take, and the material parameter each becomes.
struct ParameterKind {
    // The parameter's name exactly as the effect's colours or textures key it; FindParameterKind
    // compares against it.
    const char* name;
    // Makes the parameter from a value controller, constant or animated; BuildMaterials uses it
    // for the effect's colours and floats.
    MaterialParameter* (*fromController)(Controller*);
    // Makes the parameter from a loaded texture; BuildMaterials uses it for the effect's textures.
    MaterialParameter* (*fromTexture)(const TextureResource&);
};

// One instantiation per parameter class, so each table row holds plain function pointers and the
// table can be constexpr.
template <class P>
MaterialParameter* FromController(Controller* controller)
{
    return new P(controller);
}

template <class P>
MaterialParameter* FromTexture(const TextureResource& texture)
{
    return new P(texture);
}

// Expands to one table row: the name and both makers for the given class.
#define NIMBREL_COLLADA_PARAMETER(text, Class) {text, FromController<Class>, FromTexture<Class>}
constexpr ParameterKind ParameterKinds[] = {
    NIMBREL_COLLADA_PARAMETER("emission", Emission),       NIMBREL_COLLADA_PARAMETER("diffuse", Diffuse),
    NIMBREL_COLLADA_PARAMETER("shininess", Shininess),     NIMBREL_COLLADA_PARAMETER("reflective", Reflection),
    NIMBREL_COLLADA_PARAMETER("reflectivity", Reflectivity), NIMBREL_COLLADA_PARAMETER("specular", Specular),
    NIMBREL_COLLADA_PARAMETER("index_of_refraction", IndexOfRefraction),
    // Only the textures of this name are read through the table; its values combine with the
    // transparent colour (TransparencyOf).
    NIMBREL_COLLADA_PARAMETER("transparency", Transparency),
};
#undef NIMBREL_COLLADA_PARAMETER

// Linear scan of the table. A null result means the engine takes no such parameter, and callers
// skip the entry.
const ParameterKind* FindParameterKind(const String& name)
{
    for (const ParameterKind& kind : ParameterKinds)
        if (name == kind.name)
            return &kind;
    return nullptr;
}

// Component k of a row-major matrix is component TransposedIndex(k) of a column-major one.
int TransposedIndex(int k)
{
    // Swaps row and column, so it is its own inverse: k = 1 (row 0, column 1) gives 4 and k = 4
    // gives 1; k = 7 (row 1, column 3) gives 13.
    return (k % 4) * 4 + k / 4;
}

String OneLine(const String& text)
{
    // Trimming first drops leading and trailing line breaks instead of turning them into spaces;
    // inner newlines then become spaces so the message fits on one hint line.
    String line = text.Trim();
    for (int i = 0; i < line.Length(); ++i)
        if (line[i] == '\n')
            line.SetChar(i, ' ');
    return line;
}

}  // namespace collada_builder_detail

SceneBuilder::SceneBuilder(Parser& parser, ResourceProxy* proxy, const String& folder)
    : parser(parser), document(parser.GetDocument()), proxy(proxy), folder(folder), skins(document)
{
    // Maps each channel target to the indices of its channels, in document order. ControllerFor
    // walks them in that order, so a later channel on the same components replaces an earlier one.
    for (int i = 0; i < document.channels.Count(); ++i)
        channels[document.channels[i]->target].push_back(i);
}

Utils::Scene* SceneBuilder::Build()
{
    // The scene stays in this member until the final Detach hands it to the caller.
    scene.Set(new Utils::Scene());
    // Order matters. Colours, transforms, cameras and lights look controllers up by sampler id, so
    // controllers come first. DrawInstance fetches materials and geometry from the scene, so both
    // exist before any node is built.
    BuildControllers();
    BuildMaterials();
    BuildGeometry();
    if (document.scenes.Count() == 0)
        throw Exception("Document did not contain any scenes");
    // A shownScene that names no visual scene falls back to the first one. The hint is given only
    // when a name was written and is missing.
    const Scene* shown = document.scenes.Find(document.shownScene);
    if (!shown && document.shownScene.Length() > 0)
        parser.AddHint("the scene names visual scene '" + document.shownScene + "', which is not there; the first one is shown");
    const Scene& first = shown ? *shown : *document.scenes.At(0);
    // The root carries the visual scene's id. Nodes hang from `top`, which is the axes node when
    // one is needed and the root otherwise.
    Managed<SceneGraph::Node> root(new SceneGraph::NameNode(first.id));
    SceneGraph::Node* top = root.Get();
    if (Managed<SceneGraph::Node> axes(AxesNode()); axes) {
        root->AddChild(axes.Get());
        top = axes.Get();
    }
    // Prepared before the walk, because BuildNode asks the skins which nodes are joints and takes
    // their bones.
    skins.Prepare(first);
    // Depth starts at 2, counting the root and the possible axes node, and the same start is used
    // for skeletons below.
    for (const Managed<Node>& node : first.nodes)
        BuildNode(*node, top, 2);
    // After the tree, so that every bone is traversed before the skeletons that read it.
    for (const Batch* batch : skinned) {
        // Non-null here, since BuildNode queues only batches for which SkinOf returned a skin.
        const Skin& skin = *skins.SkinOf(*batch);
        String mesh;
        // Follows the chain of controller sources from the skin until one names a mesh; a skin of
        // a morph of a mesh ends at that mesh.
        for (const Skin* link = &skin; link && mesh.Length() == 0; link = document.skins.Find(link->source))
            if (document.meshes.Find(link->source))
                mesh = link->source;
        if (mesh.Length() == 0) {
            parser.AddHint("skin '" + skin.id + "' deforms no geometry, skipped");
            continue;
        }
        // A skin of a morph of the mesh (as exporters write shape keys under an armature): the
        // skinned geometry, whose vertices are the mesh's one for one, takes the morph's deltas
        // and draws below its weights inside the skeleton, so it is morphed before it is skinned.
        const Skin* morph = document.skins.Find(skin.source);
        // The morph is kept only when it has targets and deforms exactly the mesh found; otherwise
        // the skin is drawn without shape deltas.
        if (morph && !(morph->morph && morph->morphTargets && morph->source == mesh))
            morph = nullptr;
        // Several instances may share one skin: its geometry is made on the first and reused by
        // the rest.
        if (scene->GetGeometry(skin.id).IsEmpty()) {
            Managed<MorphTargets> targets;
            // The deltas come from the base mesh, whose vertices the skinned mesh matches one for
            // one, and GiveMorphTargets checks the count.
            if (morph)
                targets.Set(BuildMorphTargets(*morph, *document.meshes.Find(mesh)));
            Managed<Mesh> deformed(skins.SkinnedMesh(skin, mesh));
            AddGeometry(skin.id, deformed.Get());
            if (morph)
                GiveMorphTargets(skin.id, *morph, targets.Get());
        }
        int depth = 2;
        // The skeleton goes under `top` like a top-level node; the morph node, when there is one,
        // nests inside it, and the geometry draws below both.
        SceneGraph::Node* skeleton = Insert(top, skins.BuildSkeleton(*batch, skin), "Unable to insert skeleton node", depth);
        if (morph)
            skeleton = InsertMorphNode(*morph, skeleton, depth);
        DrawInstance(*batch, mesh, skeleton, depth, skin.id);
    }
    // Channels may target what the engine skips (bones, other visual scenes); they are noted.
    for (const Managed<Channel>& channel : document.channels)
        if (!animatedKeys.contains(channel->target))
            parser.AddHint("channel target '" + channel->target + "' names nothing the scene uses, skipped");
    scene->SetRoot(root.Get());
    scene->SetUpAxis(document.upAxis);
    scene->SetUnitMeter(document.unitMeter);
    // Ownership of the scene passes to the caller.
    return scene.Detach();
}

// The file's axes and unit turned into the engine's, Z up in metres: X_UP has -Y to the
// right and Z inward, Y_UP X to the right and Z toward the viewer, and both turn so that their
// up is Z and their inward is -Y. Null when the file is already so or the load's hints hold
// "Axes=file".
SceneGraph::Node* SceneBuilder::AxesNode() const
{
    // A hint that is exactly "Axes=file" keeps the file's axes and unit untouched.
    if (proxy)
        for (int i = 0; i < proxy->GetHints().Count(); ++i)
            if (proxy->GetHints()[i] == "Axes=file")
                return nullptr;
    // Columns of the turn: where the file's x, y and z axes go.
    float turn[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // For Y_UP the file's y goes to (0,0,1), the engine's up, and its z goes to (0,-1,0).
    if (document.upAxis == "Y_UP") {
        const float columns[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
        std::copy(&columns[0][0], &columns[0][0] + 9, &turn[0][0]);
    } else if (document.upAxis == "X_UP") {
        const float columns[3][3] = {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}};
        std::copy(&columns[0][0], &columns[0][0] + 9, &turn[0][0]);
    }
    // Each column is scaled by the unit: for example, 0.01 makes every file unit a hundredth of an
    // engine metre.
    const float scale = document.unitMeter;
    // Z_UP at unit 1 is the only case without a node. Any other upAxis keeps the identity turn but
    // still gets a matrix node.
    if (document.upAxis == "Z_UP" && scale == 1.0f)
        return nullptr;
    // Column-major 4x4, with column c and row r at c * 4 + r. The translation stays zero and
    // matrix[15] is 1.
    float matrix[16] = {};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            matrix[column * 4 + row] = turn[column][row] * scale;
    matrix[15] = 1;
    // A constant controller of 16 values, so MatrixNode reads this fixed matrix the same way it
    // reads an animated one.
    Managed<SceneGraph::Controller> constant(new SceneGraph::ConstantController(16, matrix));
    return new SceneGraph::MatrixNode(constant.Get());
}

// ---- controllers -----------------------------------------------------------------------------

void SceneBuilder::BuildControllers()
{
    // Only a hint here. ControllerFor later skips such channels silently, because they are
    // reported now.
    for (const Managed<Channel>& channel : document.channels)
        if (!document.samplers.Find(channel->sampler))
            parser.AddHint("channel of '" + channel->target + "' names unknown sampler '" + channel->sampler + "', skipped");
    for (int s = 0; s < document.samplers.Count(); ++s) {
        const AnimationSampler& sampler = *document.samplers.At(s);
        const String invalid = "Invalid animation sampler: " + sampler.id;
        // At least one interpolation name is required, because BuildSampler indexes the names for
        // every key.
        if (!sampler.input || !sampler.output || !sampler.interpolation || sampler.interpolation->names.Count() == 0)
            throw Exception(invalid);
        const Source& input = *sampler.input;
        const Source& output = *sampler.output;
        const int keys = input.count;
        const int components = output.stride;
        // Wider keys are skipped rather than failing the load. Channels that use the sampler then
        // find no controller and are hinted in ControllerFor.
        if (components > MaxAnimatedComponents) {
            parser.AddHint(String::Format("sampler '%s' skipped: its keys hold %d values, more than a target takes",
                                          sampler.id.CStr(), components));
            continue;
        }
        // The key times must lie within the input floats.
        if (int64_t(input.offset) + keys > input.floats.Count())
            throw Exception(invalid);
        // The last key's values must fit: for 4 keys of stride 3 at offset 0, (4 - 1) * 3 + 0 + 3
        // = 12 floats are needed.
        if (keys > 0 && int64_t(keys - 1) * output.stride + output.offset + components > output.floats.Count())
            throw Exception(invalid);
        try {
            Managed<SceneGraph::Controller> controller(BuildSampler(sampler));
            scene->AddController(sampler.id, controller.Get());
        } catch (const Exception& error) {
            // Errors from BuildSampler are rethrown with the sampler's id in front.
            throw Exception(invalid + " (" + error.GetMessage() + ")");
        }
    }
}

// The segment from key j runs as key j's interpolation says: LINEAR, STEP, BEZIER or HERMITE
// (others, CARDINAL and BSPLINE, run linearly with a line in the log). Samplers of linear keys
// only become linear controllers; the rest keyed controllers, Bezier ones when a segment is
// cubic. Control points come from the tangents: a BEZIER tangent is the control point itself, a
// HERMITE tangent the curve's derivative over its segment (a third of it off the key); a
// tangent of one value per component leaves the control point's time at the segment's third.
SceneGraph::Controller* SceneBuilder::BuildSampler(const AnimationSampler& sampler)
{
    using SceneGraph::KeyedController;
    const Source& input = *sampler.input;
    const Source& output = *sampler.output;
    const Source& names = *sampler.interpolation;
    const int keys = input.count;
    const int components = output.stride;
    auto time = [&](int j) { return input.floats[input.offset + j]; };
    auto value = [&](int j, int c) { return output.floats[int64_t(j) * output.stride + output.offset + c]; };

    enum Kind { Linear, Step, Bezier, Hermite };
    // One kind per key, Linear by default; std::max keeps a negative count from sizing the vector.
    std::vector<Kind> kinds(size_t(std::max(keys, 0)), Linear);
    bool allLinear = true, allStep = true, cubic = false;
    for (int j = 0; j < keys; ++j) {
        const int64_t at = names.offset + int64_t(j) * names.stride;
        // The index is clamped to the last name, so a short names array repeats its last entry for
        // the remaining keys. BuildControllers has already ensured there is at least one name.
        const String& name = names.names[int(std::min<int64_t>(at, names.names.Count() - 1))];
        Kind kind = Linear;
        if (name == "STEP")
            kind = Step;
        else if (name == "BEZIER")
            kind = Bezier;
        else if (name == "HERMITE")
            kind = Hermite;
        else if (!(name == "LINEAR") && !unknownInterpolations.contains(name)) {
            unknownInterpolations.insert(name);
            parser.AddHint("interpolation '" + name + "' of sampler '" + sampler.id + "' run as LINEAR");
        }
        kinds[size_t(j)] = kind;
        // The last key starts no segment.
        if (j + 1 < keys) {
            allLinear = allLinear && kind == Linear;
            allStep = allStep && kind == Step;
            cubic = cubic || kind == Bezier || kind == Hermite;
        }
    }
    // All-linear samplers, and those with fewer than two keys, copy each key's values straight
    // from the output.
    if (allLinear || keys < 2) {
        Managed<SceneGraph::LinearController> linear(new SceneGraph::LinearController(components, nullptr));
        linear->Reserve(keys);
        for (int j = 0; j < keys; ++j)
            linear->AddKey(time(j), components, output.floats.Data() + int64_t(j) * output.stride + output.offset);
        return linear.Detach();
    }
    // No cubic segment means a mix of steps and lines. Only the values are filled, at offset 2 *
    // components, where the Bezier layout keeps them. An all-step controller takes them at the
    // start of the buffer and gets no per-key interpolation.
    if (allStep || !cubic) {
        Managed<KeyedController> keyed(new KeyedController(
            components, allStep ? KeyedController::InterpolationStep : KeyedController::InterpolationBezier, false));
        std::vector<float> key(size_t(5 * components), 0.0f);
        for (int j = 0; j < keys; ++j) {
            for (int c = 0; c < components; ++c)
                key[size_t((allStep ? 0 : 2 * components) + c)] = value(j, c);
            if (allStep)
                keyed->AddKey(time(j), key.data());
            else
                keyed->AddKey(time(j), key.data(),
                              kinds[size_t(j)] == Step ? KeyedController::InterpolationStep : KeyedController::InterpolationLinear);
        }
        return keyed.Detach();
    }

    // Tangents of one (value) or two (time, value) numbers per component.
    auto dimensions = [&](const Source* tangent) {
        if (!tangent || tangent->stride % components != 0 || tangent->stride / components > 2 ||
            int64_t(tangent->offset) + int64_t(keys) * tangent->stride > tangent->floats.Count())
            return 0;
        return tangent->stride / components;
    };
    const int inDimensions = dimensions(sampler.inTangent);
    const int outDimensions = dimensions(sampler.outTangent);
    // Without both tangent sources every segment runs linear (see the segment choice below), so
    // curves degrade instead of failing.
    if (inDimensions == 0 || outDimensions == 0)
        parser.AddHint("sampler '" + sampler.id + "' has no tangents for its curves, run as LINEAR");
    // With two numbers per component the tangent gives time and value. With one, only v is written
    // and t keeps the caller's default at a third of the segment.
    auto tangent = [&](const Source& source, int dimension, int j, int c, float& t, float& v) {
        const float* at = source.floats.Data() + source.offset + int64_t(j) * source.stride + int64_t(c) * dimension;
        if (dimension == 2) {
            t = at[0];
            v = at[1];
        } else {
            v = at[0];
        }
    };

    // Each key buffer holds 5 * components floats: a (time, value) in-control per component, then
    // the values, then a (time, value) out-control per component.
    Managed<KeyedController> keyed(new KeyedController(components, KeyedController::InterpolationBezier, false));
    std::vector<float> key(size_t(5 * components));
    for (int j = 0; j < keys; ++j) {
        float* in = key.data();
        float* values = in + 2 * components;
        float* out = values + components;
        for (int c = 0; c < components; ++c) {
            values[c] = value(j, c);
            // The in-control shapes the segment before the key, the out-control the one after.
            in[2 * c] = time(j);
            in[2 * c + 1] = values[c];
            out[2 * c] = time(j);
            out[2 * c + 1] = values[c];
            // The in-control shapes the segment from key j - 1, so that key's kind decides how the
            // tangent is read.
            if (j > 0 && inDimensions > 0) {
                const Kind kind = kinds[size_t(j - 1)];
                const float third = (time(j) - time(j - 1)) / 3;
                float t = time(j) - third, v = values[c];
                tangent(*sampler.inTangent, inDimensions, j, c, t, v);
                // HERMITE example: keys at times 0 and 3, key 1 with value 10 and a one-number
                // in-tangent of 6, give the in-control (2, 8). With two numbers, the tangent's
                // time part is divided by three as well.
                if (kind == Hermite) {
                    in[2 * c] = inDimensions == 2 ? time(j) - t / 3 : time(j) - third;
                    in[2 * c + 1] = values[c] - v / 3;
                } else {
                    in[2 * c] = t;
                    in[2 * c + 1] = v;
                }
            }
            // The out-control shapes the segment from key j, so key j's own kind applies. BEZIER
            // example: a one-number out-tangent of 4 on a segment from 0 to 3 gives the control
            // (1, 4).
            if (j + 1 < keys && outDimensions > 0) {
                const Kind kind = kinds[size_t(j)];
                const float third = (time(j + 1) - time(j)) / 3;
                float t = time(j) + third, v = values[c];
                tangent(*sampler.outTangent, outDimensions, j, c, t, v);
                if (kind == Hermite) {
                    out[2 * c] = outDimensions == 2 ? time(j) + t / 3 : time(j) + third;
                    out[2 * c + 1] = values[c] + v / 3;
                } else {
                    out[2 * c] = t;
                    out[2 * c + 1] = v;
                }
            }
        }
        // Each key states its own segment: STEP stays STEP, and LINEAR, or a missing tangent
        // source, runs linear.
        KeyedController::Interpolation segment = KeyedController::InterpolationBezier;
        if (kinds[size_t(j)] == Step)
            segment = KeyedController::InterpolationStep;
        else if (kinds[size_t(j)] == Linear || inDimensions == 0 || outDimensions == 0)
            segment = KeyedController::InterpolationLinear;
        keyed->AddKey(time(j), key.data(), segment);
    }
    return keyed.Detach();
}

// Makes the controller for a value of `count` floats. It is a single constant unless a channel
// targets `key`; then each component is read from its channel's controller or from its own
// constant.
SceneGraph::Controller* SceneBuilder::ControllerFor(const Array<float>& values, const String& key, bool matrix)
{
    const int count = values.Count();
    Array<SceneGraph::Controller*> sources;
    Array<int> sourceComponents;
    sources.SetSize(count);
    sourceComponents.SetSize(count);
    bool animated = false;
    // An empty key is never animated.
    const auto found = key.Length() > 0 ? channels.find(key) : channels.end();
    if (found != channels.end()) {
        // Recorded even if every channel below is skipped, so Build does not hint the key a second
        // time.
        animatedKeys.insert(key);
        for (int position : found->second) {
            const Channel& channel = *document.channels[position];
            SceneGraph::Controller* source = scene->GetController(channel.sampler);
            // A channel whose sampler is missing from the document was already hinted in
            // BuildControllers.
            if (!source && !document.samplers.Find(channel.sampler))
                continue;
            if (!source) {
                parser.AddHint("channel of '" + key + "' skipped: sampler '" + channel.sampler + "' made no controller");
                continue;
            }
            const int animatedCount = source->GetComponentCount();
            // Example: a value of 3 floats with a channel at component 2 whose controller gives 2
            // components needs 4 slots, so the channel is skipped.
            if (channel.component + animatedCount > count) {
                parser.AddHint(String::Format("channel of '%s' skipped: components %d to %d are past its %d values",
                                              key.CStr(), channel.component, channel.component + animatedCount - 1, count));
                continue;
            }
            for (int j = 0; j < animatedCount; ++j) {
                int component = channel.component + j;
                // Channel components count in the file's row-major order. Component 3 of a matrix,
                // its x translation, becomes slot 12 of the column-major value.
                if (matrix)
                    component = collada_builder_detail::TransposedIndex(component);
                // Overlapping channels overwrite: the last in document order wins.
                sources[component] = source;
                sourceComponents[component] = j;
                animated = true;
            }
        }
    }
    if (!animated)
        return new SceneGraph::ConstantController(count, values.Data());
    Managed<SceneGraph::CompositeController> composite(new SceneGraph::CompositeController(count));
    for (int i = 0; i < count; ++i) {
        if (sources[i]) {
            composite->SetComponent(i, sources[i], sourceComponents[i]);
        } else {
            // Every component no channel drives gets a one-value constant holding the file's
            // value.
            Managed<SceneGraph::Controller> constant(new SceneGraph::ConstantController(values[i]));
            composite->SetComponent(i, constant.Get(), 0);
        }
    }
    return composite.Detach();
}

// ---- materials -------------------------------------------------------------------------------

void SceneBuilder::BuildMaterials()
{
    // A material whose effect is missing is never added, so instances that bind it draw without a
    // material and are hinted in DrawInstance.
    for (int m = 0; m < document.materials.Count(); ++m) {
        const String& id = document.materials.At(m)->id;
        const String& effectId = document.materials.At(m)->effect;
        const Effect* effect = document.effects.Find(effectId);
        if (!effect) {
            parser.AddHint("material '" + id + "' names effect '" + effectId + "', which is not in the document; skipped");
            continue;
        }
        Managed<SceneGraph::Material> material(new SceneGraph::Material());
        for (int c = 0; c < effect->colors.Count(); ++c) {
            const auto* kind = collada_builder_detail::FindParameterKind(effect->colors.KeyAt(c));
            // The transparency value is left to TransparencyOf, which combines it with the
            // transparent colour.
            if (!kind || effect->colors.KeyAt(c) == "transparency")
                continue;
            const Attribute& color = *effect->colors.ValueAt(c);
            Managed<SceneGraph::Controller> controller(ControllerFor(color.values, color.key, false));
            Managed<SceneGraph::MaterialParameter> parameter(kind->fromController(controller.Get()));
            material->AddParameter(parameter.Get());
        }
        if (Managed<SceneGraph::Controller> transparency(TransparencyOf(*effect)); transparency) {
            Managed<SceneGraph::MaterialParameter> parameter(new SceneGraph::Transparency(transparency.Get()));
            material->AddParameter(parameter.Get());
        }
        for (int t = 0; t < effect->textures.Count(); ++t) {
            const String& name = effect->textures.KeyAt(t);
            // A texture keyed "transparent" feeds the transparency parameter.
            const auto* kind = collada_builder_detail::FindParameterKind(name == "transparent" ? String("transparency") : name);
            if (!kind)
                continue;
            SceneGraph::TextureResource texture = LoadTexture(*effect, effect->textures.ValueAt(t));
            // LoadTexture has already hinted why the texture is empty.
            if (texture.IsEmpty())
                continue;
            Managed<SceneGraph::MaterialParameter> parameter(kind->fromTexture(texture));
            material->AddParameter(parameter.Get());
        }
        scene->AddMaterial(id, material.Get());
    }
}

// How transparent the material is, 0 opaque to 1 clear: the transparent colour's alpha (or
// its luminance, in the RGB modes) scaled by the transparency value gives the opacity, or
// its complement in the ZERO modes. A missing colour counts as white and a missing value as 1.
// Null when the effect states neither.
SceneGraph::Controller* SceneBuilder::TransparencyOf(const Effect& effect)
{
    Managed<Attribute> color, amount;
    effect.colors.TryGet("transparent", color);
    effect.colors.TryGet("transparency", amount);
    if (!color && !amount)
        return nullptr;
    // RGB modes read the colour's luminance and A modes its alpha; ZERO modes invert the result.
    // Any other mode counts as A_ONE.
    const bool rgb = effect.opaque == "RGB_ZERO" || effect.opaque == "RGB_ONE";
    const bool zero = effect.opaque == "A_ZERO" || effect.opaque == "RGB_ZERO";
    float share = 1;
    if (color) {
        const Array<float>& c = color->values;
        // Rec. 709 luminance weights.
        if (rgb && c.Count() >= 3)
            share = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
        else if (!rgb && c.Count() >= 4)
            share = c[3];
    }
    if (amount && amount->values.Count() > 0)
        share *= amount->values[0];
    // Example under A_ONE: alpha 0.8 times amount 0.5 gives share 0.4, opacity 0.4 and a
    // transparency of 0.6. Under RGB_ZERO a white colour with amount 1 gives opacity 0, which is
    // fully clear.
    const float opacity = zero ? 1 - share : share;
    return new SceneGraph::ConstantController(std::clamp(1 - opacity, 0.0f, 1.0f));
}

SceneGraph::TextureResource SceneBuilder::LoadTexture(const Effect& effect, const String& reference)
{
    // A sampler of the effect leads to a surface and then an image; some exporters name the
    // image directly.
    const Image* image = nullptr;
    // Samplers and surfaces are stored under the effect's id and their own, joined by '/'.
    if (const Sampler2D* sampler = document.samplers2D.Find(effect.id + "/" + reference)) {
        const Surface* surface = document.surfaces.Find(effect.id + "/" + sampler->source);
        if (!surface) {
            parser.AddHint("effect '" + effect.id + "': sampler '" + reference + "' names unknown surface '" +
                           sampler->source + "', texture skipped");
            return SceneGraph::TextureResource();
        }
        image = document.images.Find(surface->image);
        if (!image) {
            parser.AddHint("effect '" + effect.id + "': surface '" + sampler->source + "' names unknown image '" +
                           surface->image + "', texture skipped");
            return SceneGraph::TextureResource();
        }
    } else {
        image = document.images.Find(reference);
        if (!image) {
            parser.AddHint("effect '" + effect.id + "': texture '" + reference + "' names no sampler or image, skipped");
            return SceneGraph::TextureResource();
        }
    }
    if (image->file.Length() == 0) {
        parser.AddHint("image '" + image->id + "' names no file, texture skipped");
        return SceneGraph::TextureResource();
    }
    Array<String> candidates;
    // The image's file is tried at each candidate path in turn, and the first that loads wins.
    TexturePathCandidates(image->file, folder, candidates);
    String failure;
    for (const String& candidate : candidates) {
        try {
            // The material keeps the texture and its descriptor but not the proxy: the proxy
            // caches the scene, and a handle holding the proxy would close a cycle that keeps
            // both alive forever. The descriptor lets a converter name the texture.
            SceneGraph::TextureResource loaded(proxy, candidate);
            return SceneGraph::TextureResource::WithoutProxy(loaded.Get(), candidate);
        } catch (const Exception& error) {
            // Only the first failure's message is kept for the hint.
            if (failure.Length() == 0)
                failure = collada_builder_detail::OneLine(error.GetMessage());
        }
    }
    // With no candidates the reason after the colon is empty.
    parser.AddHint("texture '" + image->file + "' of image '" + image->id + "' skipped: " + failure);
    return SceneGraph::TextureResource();
}

// ---- geometry --------------------------------------------------------------------------------

void SceneBuilder::BuildGeometry()
{
    for (int m = 0; m < document.meshes.Count(); ++m)
        AddGeometry(document.meshes.KeyAt(m), document.meshes.At(m));
}

void SceneBuilder::AddGeometry(const String& id, Mesh* mesh)
{
    // A mesh without submeshes adds no geometry, so callers see an empty resource and draw
    // nothing.
    if (mesh->GetSubMeshCount() == 0) {
        parser.AddHint("geometry '" + id + "' holds no triangles and is not drawn");
        return;
    }
    Managed<Geometry> geometry;
    try {
        // The proxy must be set here, since it supplies the graphics device.
        geometry.Set(mesh->CreateGeometry(proxy->GetGraphicsDevice(), Graphics::BufferModeStatic));
    } catch (const Exception& error) {
        throw Exception("Geometry '" + id + "': " + error.GetMessage());
    }
    scene->AddGeometry(id, Utils::Scene::GeometryResource(geometry.Get()));
    // A mesh of several materials is drawn part by part; the table keeps it whole.
    if (geometry->GetSubMeshCount() > 1) {
        // The parts are stored under the mesh's id, in submesh order, which DrawInstance matches
        // against the mesh's symbols.
        std::vector<Utils::Scene::GeometryResource>& made = parts[id];
        for (int p = 0; p < geometry->GetSubMeshCount(); ++p) {
            Managed<Geometry> part(geometry->CreatePart(p));
            made.push_back(Utils::Scene::GeometryResource(part.Get()));
        }
    }
}

// ---- morphs ----------------------------------------------------------------------------------

bool SceneBuilder::DrawMorph(const Batch& batch, const Skin& morph, SceneGraph::Node* parent, int depth)
{
    // False when this is not a drawable morph, so BuildNode goes on to try skins and the
    // plain-mesh fallback.
    Mesh* base = document.meshes.Find(morph.source);
    if (!base || !morph.morphTargets)
        return false;
    // The geometry and deltas are made only on the first instance of this morph id.
    if (scene->GetGeometry(morph.id).IsEmpty()) {
        Managed<MorphTargets> targets(BuildMorphTargets(morph, *base));
        AddGeometry(morph.id, base);
        // False here means AddGeometry made nothing, so the instance is handled but nothing is
        // drawn.
        if (!GiveMorphTargets(morph.id, morph, targets.Get()))
            return true;
    }
    // Works on a copy of the depth, so the morph node and what it holds do not deepen siblings.
    int leaf = depth;
    SceneGraph::Node* morphed = InsertMorphNode(morph, parent, leaf);
    DrawInstance(batch, morph.source, morphed, leaf, morph.id);
    return true;
}

bool SceneBuilder::GiveMorphTargets(const String& id, const Skin& morph, MorphTargets* targets)
{
    Utils::Scene::GeometryResource whole = scene->GetGeometry(id);
    if (whole.IsEmpty())
        return false;
    // The deltas are indexed per vertex, so a different vertex count would make them address the
    // wrong vertices.
    if (whole->GetVertexCount() != targets->GetVertexCount())
        throw Exception(String::Format("COLLADA morph '%s': its targets have %d vertices, the geometry '%s' %d",
                                       morph.id.CStr(), targets->GetVertexCount(), id.CStr(),
                                       whole->GetVertexCount()));
    whole->SetMorphTargets(targets);
    // Every part of a multi-material mesh shares the same targets as the whole.
    const auto found = parts.find(id);
    if (found != parts.end())
        for (Utils::Scene::GeometryResource& part : found->second)
            part->SetMorphTargets(targets);
    return true;
}

SceneGraph::Node* SceneBuilder::InsertMorphNode(const Skin& morph, SceneGraph::Node* parent, int& depth)
{
    // Channels name the weights by their source's id, alone or after the controller's.
    String key = morph.morphWeights->id;
    // The bare source id is preferred, and the id prefixed with the controller's id is used only
    // when channels name that form and not the bare one.
    if (channels.find(key) == channels.end() && channels.find(morph.id + "/" + key) != channels.end())
        key = morph.id + "/" + key;
    Managed<SceneGraph::Controller> weights(ControllerFor(morph.morphWeights->floats, key, false));
    return Insert(parent, new SceneGraph::MorphNode(morph.morphTargets->names.Count(), weights.Get()),
                  "Unable to insert morph node", depth);
}

MorphTargets* SceneBuilder::BuildMorphTargets(const Skin& morph, Mesh& base)
{
    const Array<String>& names = morph.morphTargets->names;
    // Converted to one index per vertex, so that every vertex has its own position and normal for
    // the per-vertex deltas.
    Managed<Mesh> single(base.ConvertToSingleIndexPrVertex());
    const int vertexCount = single->CheckSingleIndexVertices();
    // The deltas must fit the texture the GPU reads them from; refused here, before they are made.
    const int64_t side = MorphTargets::MaxTextureSide;
    // Each target takes two rows per side's worth of vertices. With side S, 10 targets of 3S
    // vertices need 10 * 2 * 3 = 60 rows, and the check fails once the rows exceed S.
    if (int64_t(names.Count()) * 2 * ((vertexCount + side - 1) / side) > side)
        throw Exception(String::Format("COLLADA morph '%s': %d targets of %d vertices are more than a morph can draw",
                                       morph.id.CStr(), names.Count(), vertexCount));
    Managed<MorphTargets> targets(new MorphTargets(names.Count(), vertexCount));
    // The base's attribute of each kind, or null; a target's deltas of a kind its base lacks
    // would move nothing.
    const int32_t semantics[2] = {Graphics::SemanticPosition, Graphics::SemanticNormal};
    const MorphTargets::Kind kinds[2] = {MorphTargets::KindPosition, MorphTargets::KindNormal};
    const Mesh::Attribute* baseAttributes[2] = {};
    // The first three-component position and normal of the base are used; others are ignored.
    for (int a = 0; a < single->GetAttributeCount(); ++a)
        for (int k = 0; k < 2; ++k)
            if (!baseAttributes[k] && single->GetAttribute(a)->semantic == semantics[k] &&
                single->GetAttribute(a)->components == 3)
                baseAttributes[k] = single->GetAttribute(a);
    if (!baseAttributes[0])
        throw Exception("COLLADA morph '" + morph.id + "': its base '" + morph.source + "' has no positions");
    Array<float> deltas;
    // One buffer is reused for every target and kind, since it is fully overwritten before each
    // SetDeltas.
    deltas.SetSize(vertexCount * 3);
    for (int t = 0; t < names.Count(); ++t) {
        Mesh* target = document.meshes.Find(names[t]);
        if (!target)
            throw Exception("COLLADA morph '" + morph.id + "': target '" + names[t] + "' is not a geometry");
        Managed<Mesh> converted(target->ConvertToSingleIndexPrVertex());
        // Equal vertex counts and identical index lists mean vertex i is the same corner in target
        // and base.
        bool same = converted->CheckSingleIndexVertices() == vertexCount &&
                    converted->GetIndexCount() == single->GetIndexCount();
        for (int i = 0; same && i < single->GetIndexCount(); ++i)
            same = converted->GetIndex(i) == single->GetIndex(i);
        if (!same)
            throw Exception("COLLADA morph '" + morph.id + "': target '" + names[t] +
                            "' does not have the vertices of its base '" + morph.source + "'");
        for (int k = 0; k < 2; ++k) {
            if (!baseAttributes[k])
                continue;
            const Mesh::Attribute* found = nullptr;
            for (int a = 0; a < converted->GetAttributeCount() && !found; ++a)
                if (converted->GetAttribute(a)->semantic == semantics[k] && converted->GetAttribute(a)->components == 3)
                    found = converted->GetAttribute(a);
            // A target without this attribute sets no deltas of this kind.
            if (!found)
                continue;
            for (int i = 0; i < vertexCount * 3; ++i)
                deltas[i] = found->values[i] - (morph.relative ? 0.0f : baseAttributes[k]->values[i]);
            try {
                targets->SetDeltas(t, kinds[k], deltas.Data());
            } catch (const Exception& error) {
                throw Exception("COLLADA morph '" + morph.id + "': " + error.GetMessage());
            }
        }
    }
    return targets.Detach();
}

// ---- nodes -----------------------------------------------------------------------------------

SceneGraph::Node* SceneBuilder::Insert(SceneGraph::Node* parent, SceneGraph::Node* node, const char* message,
                                       int& depth)
{
    // The node is held from the start, before any check that may throw.
    Managed<SceneGraph::Node> owned(node);
    // The caller's depth grows by one: nodes nested inside take the new depth, while callers pass
    // a copy for leaves.
    if (++depth > MaxTreeDepth)
        throw Exception("Scene tree nests too deep");
    CountTreeNode();
    // The parent's Insert can refuse a node; the refusal becomes an exception with the caller's
    // message.
    if (!parent->Insert(node))
        throw Exception(message);
    return node;
}

void SceneBuilder::CountTreeNode()
{
    // Counts every scene-graph node and document node built, so that repeated instancing cannot
    // grow the tree without bound.
    if (++treeNodes > MaxTreeNodes)
        throw Exception(String::Format("Scene tree holds more than %lld nodes", static_cast<long long>(MaxTreeNodes)));
}

void SceneBuilder::BuildNode(const Node& node, SceneGraph::Node* parent, int depth)
{
    // A document node counts even when it adds no node of its own, so that instancing empty
    // nodes many times over ends as well.
    CountTreeNode();
    // The nodes currently being built, checked by instance_node to catch a node that would include
    // itself.
    building.push_back(&node);
    struct Popped {
        std::vector<const Node*>& stack;
        // Pops on every way out of BuildNode, throws included, so the stack matches the recursion.
        ~Popped() { stack.pop_back(); }
    } popped{building};
    SceneGraph::Node* current = parent;
    if (node.name.Length() > 0)
        current = Insert(current, new SceneGraph::NameNode(node.name), "Unable to insert name node", depth);
    for (const Managed<Transformation>& transformation : node.transformations) {
        const bool matrix = transformation->kind == Transformation::Matrix;
        // Each transformation nests under the previous one, so they apply in the order the file
        // lists them.
        Managed<SceneGraph::Controller> controller(ControllerFor(transformation->values, transformation->key, matrix));
        SceneGraph::Node* made = nullptr;
        switch (transformation->kind) {
        case Transformation::Matrix: made = new SceneGraph::MatrixNode(controller.Get()); break;
        case Transformation::Rotate: made = new SceneGraph::RotateNode(controller.Get()); break;
        case Transformation::Scale: made = new SceneGraph::ScaleNode(controller.Get()); break;
        case Transformation::Translate: made = new SceneGraph::TranslateNode(controller.Get()); break;
        default: throw Exception("Invalid transformation type enum");
        }
        current = Insert(current, made, "Unable to insert transformation node", depth);
    }
    // A joint's bone goes under its transforms, so everything below the node moves with it.
    if (skins.IsJoint(&node))
        if (SceneGraph::Node* bone = skins.TakeBone(&node))
            current = Insert(current, bone, "Unable to insert bone node", depth);
    for (const String& id : node.cameras) {
        const Camera* camera = document.cameras.Find(id);
        if (!camera) {
            parser.AddHint("camera '" + id + "' is not in the document, its instance skipped");
            continue;
        }
        Managed<SceneGraph::Camera> built(BuildCamera(*camera));
        // Cameras and lights are leaves, inserted with a copy of the depth.
        int leaf = depth;
        Insert(current, new SceneGraph::CameraNode(built.Get()), "Unable to insert camera node", leaf);
    }
    for (const String& id : node.lights) {
        const Light* light = document.lights.Find(id);
        if (!light) {
            parser.AddHint("light '" + id + "' is not in the document, its instance skipped");
            continue;
        }
        Managed<SceneGraph::Light> built(BuildLight(*light));
        int leaf = depth;
        Insert(current, new SceneGraph::LightNode(built.Get()), "Unable to insert light node", leaf);
    }
    for (const Managed<Batch>& batch : node.batches) {
        // A plain mesh draws directly under the node's transforms.
        if (document.meshes.Find(batch->url)) {
            DrawInstance(*batch, batch->url, current, depth);
            continue;
        }
        const Skin* morph = document.skins.Find(batch->url);
        if (morph && morph->morph && DrawMorph(*batch, *morph, current, depth))
            continue;
        // Skinned instances wait until Build has built every bone.
        if (skins.SkinOf(*batch)) {
            skinned.push_back(batch.Get());
            continue;
        }
        // A skin without joints or weights (or a morph of one) is drawn as the mesh it deforms, in the pose
        // the mesh was bound in.
        const Skin* skin = document.skins.Find(batch->url);
        String mesh;
        Math::Matrix4 bindShape;
        // Walks up to 8 controllers down the source chain. Each skin's bind-shape matrix,
        // transposed to column-major, multiplies on the left, and the mesh kept is the last one
        // any skin names.
        for (int hops = 0; skin && hops < 8; ++hops) {
            if (skin->bindShapeMatrix.Count() == 16) {
                Math::Matrix4 matrix;
                for (int k = 0; k < 16; ++k)
                    matrix[collada_builder_detail::TransposedIndex(k)] = skin->bindShapeMatrix[k];
                bindShape = matrix * bindShape;
            }
            if (document.meshes.Find(skin->source))
                mesh = skin->source;
            skin = document.skins.Find(skin->source);
        }
        if (mesh.Length() == 0) {
            parser.AddHint("instance of '" + batch->url + "' names no geometry or controller of one, skipped");
            continue;
        }
        // This hint is given once per load, however many instances fall back.
        if (!skinnedNoted) {
            parser.AddHint("skins without joints or weights, and morphs without targets or of skins, are drawn as "
                           "the mesh they deform");
            skinnedNoted = true;
        }
        SceneGraph::Node* holder = current;
        int leaf = depth;
        float values[16];
        bool identity = true;
        for (int k = 0; k < 16; ++k) {
            values[k] = bindShape[k];
            // Diagonal entries sit at 0, 5, 10 and 15; an identity bind shape adds no matrix node.
            identity = identity && values[k] == (k % 5 == 0 ? 1.0f : 0.0f);
        }
        if (!identity) {
            Managed<SceneGraph::Controller> constant(new SceneGraph::ConstantController(16, values));
            holder = Insert(holder, new SceneGraph::MatrixNode(constant.Get()), "Unable to insert transformation node", leaf);
        }
        DrawInstance(*batch, mesh, holder, leaf);
    }
    // Children take the depth this node's inserts reached.
    for (const Managed<Node>& child : node.children)
        BuildNode(*child, current, depth);
    // Nodes drawn again here, as exporters share hierarchies; one that is being built above
    // this point would draw itself without end.
    for (const String& id : node.instancedNodes) {
        const Node* instanced = document.nodes.Find(id);
        if (!instanced) {
            parser.AddHint("instance_node names node '" + id + "', which is not in the document, skipped");
            continue;
        }
        // A node already on the building stack would instance itself without end, so it is
        // skipped.
        if (std::find(building.begin(), building.end(), instanced) != building.end()) {
            parser.AddHint("instance_node of '" + id + "' would draw the node inside itself, skipped");
            continue;
        }
        BuildNode(*instanced, current, depth);
    }
}

// Each part of the mesh draws under the material its instance binds to the part's symbol. A
// mesh of one part whose symbol nothing binds takes the instance's last material, as files
// that leave the symbol out of their primitives mean it; a part left unbound draws without a
// material of its own.
void SceneBuilder::DrawInstance(const Batch& batch, const String& mesh, SceneGraph::Node* parent, int depth,
                                const String& geometry)
{
    // Skinned and morphed instances draw geometry under the controller's id, but material symbols
    // come from the source mesh's parts.
    const String& drawn = geometry.Length() > 0 ? geometry : mesh;
    Utils::Scene::GeometryResource whole = scene->GetGeometry(drawn);
    if (whole.IsEmpty())
        return;
    const MeshParts* meshParts = document.meshParts.Find(mesh);
    const auto found = parts.find(drawn);
    // Without stored parts the whole geometry is drawn once, as a single part.
    const int count = found == parts.end() ? 1 : int(found->second.size());
    for (int p = 0; p < count; ++p) {
        const String symbol = meshParts && p < meshParts->symbols.Count() ? meshParts->symbols[p] : String();
        String materialId = batch.MaterialFor(symbol);
        // Example: a one-part mesh whose symbol is unbound, with bindings for materials A then B,
        // draws with B.
        if (materialId.Length() == 0 && count == 1 && batch.bindings.Count() > 0)
            materialId = batch.bindings[batch.bindings.Count() - 1].material;
        else if (materialId.Length() == 0 && count > 1)
            parser.AddHint("part '" + symbol + "' of geometry '" + mesh + "' has no material bound, drawn without one");
        SceneGraph::Node* holder = parent;
        int leaf = depth;
        if (materialId.Length() > 0) {
            SceneGraph::Material* material = scene->GetMaterial(materialId);
            if (!material)
                parser.AddHint("material '" + materialId + "' is not in the document, '" + mesh + "' drawn without it");
            else
                holder = Insert(holder, new SceneGraph::ApplyMaterialNode(material), "Unable to insert apply_material node",
                            leaf);
        }
        // Each part gets its own material node and draw node, side by side under `parent`, using
        // copies of the depth.
        Insert(holder, new SceneGraph::DrawGeometryNode(count == 1 ? whole : found->second[size_t(p)]),
               "Unable to insert draw_geometry node", leaf);
    }
}

// The camera's znear and zfar as the file has them; its field of view from xfov and
// aspect_ratio, or from whichever two of xfov, yfov and aspect_ratio the file gives (a yfov
// alone keeps the camera's own aspect). Values the file states are animated through their
// channels; values worked out from others are constant. An orthographic camera keeps its
// magnification: xmag as the file has it, else ymag times the aspect (the file's or the
// camera's own); xmag and ymag without aspect_ratio give the aspect xmag / ymag.
SceneGraph::Camera* SceneBuilder::BuildCamera(const Camera& camera)
{
    Managed<SceneGraph::Camera> built(new SceneGraph::Camera());
    auto controller = [&](const char* name) -> SceneGraph::Controller* {
        Managed<Attribute> attribute;
        if (!camera.parameters.TryGet(name, attribute) || attribute->values.Count() == 0)
            return nullptr;
        return ControllerFor(attribute->values, attribute->key, false);
    };
    auto value = [&](const char* name, float& out) {
        Managed<Attribute> attribute;
        if (!camera.parameters.TryGet(name, attribute) || attribute->values.Count() == 0)
            return false;
        out = attribute->values[0];
        return true;
    };
    // Example: yfov 90 becomes 45 degrees in radians, the half-angle tan expects.
    constexpr float radians = 3.14159265f / 360.0f;  // half of an angle in degrees, in radians
    float xfov = 0, yfov = 0, aspect = 0;
    const bool hasX = value("xfov", xfov), hasY = value("yfov", yfov), hasAspect = value("aspect_ratio", aspect);
    if (hasX)
        built->SetXFov(Managed<SceneGraph::Controller>(controller("xfov")).Get());
    if (hasAspect)
        built->SetAspect(Managed<SceneGraph::Controller>(controller("aspect_ratio")).Get());
    if (hasY && !hasX) {
        float ratio = aspect;
        if (!hasAspect) {
            Utils::State state;
            // Without aspect_ratio the camera's own default aspect is read, evaluated once.
            built->GetAspect()->Evaluate(state, 1, &ratio);
        }
        // xfov = 2 * atan(aspect * tan(yfov / 2)) in degrees: yfov 90 with aspect 2 gives atan(2),
        // about 63.43, so xfov is about 126.87.
        xfov = std::atan(ratio * std::tan(yfov * radians)) / radians;
        built->SetXFov(Managed<SceneGraph::Controller>(new SceneGraph::ConstantController(xfov)).Get());
    } else if (hasX && hasY && !hasAspect && std::tan(yfov * radians) != 0) {
        // The aspect is tan of half xfov over tan of half yfov, skipped when the denominator is
        // zero.
        aspect = std::tan(xfov * radians) / std::tan(yfov * radians);
        built->SetAspect(Managed<SceneGraph::Controller>(new SceneGraph::ConstantController(aspect)).Get());
    }
    float xmag = 0, ymag = 0;
    const bool hasXMag = value("xmag", xmag), hasYMag = value("ymag", ymag);
    if (hasXMag) {
        built->SetXMag(Managed<SceneGraph::Controller>(controller("xmag")).Get());
        // xmag and ymag with no aspect_ratio set the aspect to their ratio, skipped when ymag is
        // zero.
        if (hasYMag && !hasAspect && ymag != 0)
            built->SetAspect(Managed<SceneGraph::Controller>(new SceneGraph::ConstantController(xmag / ymag)).Get());
    } else if (hasYMag) {
        float ratio = aspect;
        if (!hasAspect) {
            Utils::State state;
            built->GetAspect()->Evaluate(state, 1, &ratio);
        }
        // Only ymag: xmag is ymag times the file's aspect, or else the camera's default.
        built->SetXMag(Managed<SceneGraph::Controller>(new SceneGraph::ConstantController(ymag * ratio)).Get());
    }
    if (Managed<SceneGraph::Controller> znear(controller("znear")); znear)
        built->SetZNear(znear.Get());
    if (Managed<SceneGraph::Controller> zfar(controller("zfar")); zfar)
        built->SetZFar(zfar.Get());
    return built.Detach();
}

SceneGraph::Light* SceneBuilder::BuildLight(const Light& light)
{
    Managed<SceneGraph::Light> built(new SceneGraph::Light());
    built->SetLightType(light.type);
    // The light values read from the file and the engine value each one sets.
    static const struct {
        const char* name;
        SceneGraph::Light::Value value;
    } members[] = {
        {"color", SceneGraph::Light::Color},
        {"constant_attenuation", SceneGraph::Light::ConstantAttenuation},
        {"linear_attenuation", SceneGraph::Light::LinearAttenuation},
        {"quadratic_attenuation", SceneGraph::Light::QuadraticAttenuation},
        {"near_attenuation_start", SceneGraph::Light::NearAttenuationStart},
        {"far_attenuation_start", SceneGraph::Light::FarAttenuationStart},
        {"falloff_angle", SceneGraph::Light::FalloffAngle},
        {"falloff_exponent", SceneGraph::Light::FalloffExponent},
    };
    for (const auto& member : members) {
        Managed<Attribute> attribute;
        // Values the file leaves out keep the light's own defaults.
        if (!light.parameters.TryGet(member.name, attribute))
            continue;
        // Each value goes through ControllerFor, so a channel aimed at its key animates it.
        Managed<SceneGraph::Controller> controller(ControllerFor(attribute->values, attribute->key, false));
        built->Set(member.value, controller.Get());
    }
    return built.Detach();
}

}  // namespace Nimbrel::Utils::Loaders::COLLADA
