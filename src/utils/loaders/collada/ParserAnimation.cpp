// Animations (samplers and channels) and controllers (skins).

#include "utils/loaders/collada/Parser.h"
#include "utils/loaders/collada/ParserGuard.h"

namespace Nimbrel::Utils::Loaders::COLLADA {

// Resolves an input's source reference through LocalId against the document's source table, and
// passes an unknown one to Fail with the input element. Only sources already read are found, so a
// reference to a source written later in the file counts as unknown.
Source* Parser::InputSource(Xml::Element* input, const String& reference)
{
    Source* source = document->sources.Find(LocalId(reference));
    if (!source)
        Fail("Unknown source '" + reference + "'", input);
    return source;
}

// Nested animation elements are read by recursion into the same document tables, so a sampler or
// channel is stored the same way at any depth; Enter and Leave bracket each level.
void Parser::ParseAnimation(Xml::Element* animation)
{
    Enter(animation);
    for (Xml::Element* child = animation->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "animation")
            ParseAnimation(child);
        else if (name == "source")
            ParseSource(child);
        else if (name == "sampler")
            ParseAnimationSampler(child);
        else if (name == "channel")
            ParseChannel(child);
        else
            Ignore(child);
    }
    Leave();
}

void Parser::ParseAnimationSampler(Xml::Element* element)
{
    // Each input child fills the sampler field named by its semantic. A repeated semantic replaces
    // the earlier source, and an unknown one is resolved and then dropped.
    Managed<AnimationSampler> sampler(new AnimationSampler());
    sampler->id = element->GetAttribute("id");
    for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!(child->GetName() == "input")) {
            Ignore(child);
            continue;
        }
        if (!child->HasAttribute("semantic") || !child->HasAttribute("source"))
            Fail("animation input missing semantic or source", child);
        String semantic = child->GetAttribute("semantic");
        // The source is resolved before the semantic is looked at, so even an input with an
        // unknown semantic reaches Fail when its reference names no source.
        Source* source = InputSource(child, child->GetAttribute("source"));
        if (semantic == "INPUT")
            sampler->input = source;
        else if (semantic == "OUTPUT")
            sampler->output = source;
        else if (semantic == "IN_TANGENT")
            sampler->inTangent = source;
        else if (semantic == "OUT_TANGENT")
            sampler->outTangent = source;
        else if (semantic == "INTERPOLATION")
            sampler->interpolation = source;
    }
    // Channels name samplers by id, so a sampler without one is read for its errors only and then
    // dropped.
    if (sampler->id.Length() > 0) {
        // The key is read through a raw pointer because the order in which Keep's arguments are
        // built is unspecified, and sampler is empty once its Managed argument has been moved
        // into.
        AnimationSampler* kept = sampler.Get();
        Keep(document->samplers, kept->id, std::move(sampler), element);
    }
}

// Records which sampler drives which target. The sampler reference is only stored as a local id
// and is not checked against the sampler table here. Channels are appended to a list in file
// order.
void Parser::ParseChannel(Xml::Element* element)
{
    String source = Require(element, "source", "channel missing required attribute 'source'");
    String target = Require(element, "target", "channel missing required attribute 'target'");
    Managed<Channel> channel(new Channel());
    channel->sampler = LocalId(source);
    // The target is split at its first '.', or failing that at its first '('. "Cube/translate.X"
    // gives the target "Cube/translate" and the selector "X", while "Cube/matrix(3)" gives
    // "Cube/matrix" and "3)".
    int split = target.IndexOf('.');
    if (split < 0)
        split = target.IndexOf('(');
    // A target with neither separator addresses the whole value and leaves component as the
    // Channel constructor set it.
    if (split < 0) {
        channel->target = target;
    } else {
        channel->target = target.SubString(0, split);
        String selector = target.SubString(split + 1, target.Length() - split - 1);
        // TargetComponent maps the selector to a component; a negative result means none matched,
        // and the channel is dropped with a hint instead of failing the file.
        channel->component = TargetComponent(selector);
        if (channel->component < 0) {
            AddHint("channel target '" + target + "' selects no component the engine knows, channel skipped", element);
            return;
        }
    }
    document->channels.Add(channel);
}

// The controller's id is handed to each skin or morph child, and both store into the skins table
// under it. A named controller holding two of them therefore hints the later one as a duplicate.
void Parser::ParseController(Xml::Element* controller)
{
    String id = controller->GetAttribute("id");
    for (Xml::Element* child = controller->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "skin")
            ParseSkin(child, id);
        else if (name == "morph")
            ParseMorph(child, id);
        else
            Ignore(child);
    }
}

// A morph keeps its targets and weights as sources; the builder reads the target meshes. One
// without <targets> is drawn as its base. Refused: no source mesh, a method other than
// NORMALIZED and RELATIVE, no MORPH_TARGET or MORPH_WEIGHT input, and as many weights as
// targets not given.
void Parser::ParseMorph(Xml::Element* element, const String& id)
{
    const String source = Require(element, "source", "morph missing required attribute 'source'");
    // A morph is kept as a Skin flagged morph, sharing the skins table and the controller's id
    // with skins.
    Managed<Skin> morph(new Skin());
    morph->id = id;
    morph->source = LocalId(source);
    morph->morph = true;
    // An absent method attribute counts as NORMALIZED; any value other than the two known ones
    // goes to Fail.
    const String method = element->HasAttribute("method") ? element->GetAttribute("method") : String("NORMALIZED");
    if (method == "RELATIVE")
        morph->relative = true;
    else if (!(method == "NORMALIZED"))
        Fail("morph method '" + method + "' is neither NORMALIZED nor RELATIVE", element);
    // Only the last targets element is used, since each one found replaces the pointer.
    Xml::Element* targets = nullptr;
    for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "source")
            ParseSource(child);
        else if (name == "targets")
            targets = child;
        else
            Ignore(child);
    }
    // A morph without targets is still stored, with no target or weight source resolved.
    if (!targets) {
        AddHint("morph has no targets, drawn as its base mesh", element);
        if (id.Length() > 0)
            Keep(document->skins, id, std::move(morph), element);
        return;
    }
    // Targets are resolved only after the whole child loop. A morph's own sources are therefore in
    // the table even when written after the targets element, which is not so for a skin.
    for (Xml::Element* input = targets->GetFirstChild(); input; input = input->GetNextSibling()) {
        if (!(input->GetName() == "input")) {
            Ignore(input);
            continue;
        }
        if (!input->HasAttribute("semantic") || !input->HasAttribute("source"))
            Fail("morph input missing semantic or source", input);
        String semantic = input->GetAttribute("semantic");
        if (semantic == "MORPH_TARGET")
            morph->morphTargets = InputSource(input, input->GetAttribute("source"));
        else if (semantic == "MORPH_WEIGHT")
            morph->morphWeights = InputSource(input, input->GetAttribute("source"));
    }
    // Both inputs are needed. The message names the missing one, and when both are missing it
    // names MORPH_TARGET.
    if (!morph->morphTargets || !morph->morphWeights)
        Fail(String("morph has no ") + (morph->morphTargets ? "MORPH_WEIGHT" : "MORPH_TARGET") + " input", targets);
    // Targets are counted by their name array and weights by their float array. Three target names
    // need exactly three weights, and zero names goes to Fail.
    const int targetCount = morph->morphTargets->names.Count();
    if (targetCount == 0)
        Fail("morph targets name no geometry", targets);
    if (morph->morphWeights->floats.Count() != targetCount)
        Fail(String::Format("morph has %d weights for %d targets", morph->morphWeights->floats.Count(), targetCount),
             targets);
    if (id.Length() > 0)
        Keep(document->skins, id, std::move(morph), element);
}

void Parser::ParseSkin(Xml::Element* element, const String& id)
{
    // Children are read in file order, so an input under joints or vertex_weights can only name a
    // source that appears before it.
    Managed<Skin> skin(new Skin());
    skin->id = id;
    // The source attribute is read without Require, so a skin missing it is not refused here.
    skin->source = LocalId(element->GetAttribute("source"));
    for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "bind_shape_matrix") {
            // The bind shape matrix is read as written, with no count check and no transposition
            // here, unlike a node's matrix.
            Floats(child, skin->bindShapeMatrix);
        } else if (name == "source") {
            ParseSource(child);
        } else if (name == "joints") {
            for (Xml::Element* input = child->GetFirstChild(); input; input = input->GetNextSibling()) {
                if (!(input->GetName() == "input")) {
                    Ignore(input);
                    continue;
                }
                if (!input->HasAttribute("semantic") || !input->HasAttribute("source"))
                    Fail("skin input missing semantic or source", input);
                String semantic = input->GetAttribute("semantic");
                Source* source = InputSource(input, input->GetAttribute("source"));
                // JOINT under joints fills joints, whereas JOINT under vertex_weights fills
                // jointInput together with its offset; the two are kept apart.
                if (semantic == "JOINT")
                    skin->joints = source;
                else if (semantic == "INV_BIND_MATRIX")
                    skin->inverseBindMatrices = source;
            }
        } else if (name == "vertex_weights") {
            for (Xml::Element* part = child->GetFirstChild(); part; part = part->GetNextSibling()) {
                String partName = part->GetName();
                if (partName == "input") {
                    // Vertex weight inputs also need an offset, which is kept next to the source
                    // for reading v.
                    if (!part->HasAttribute("semantic") || !part->HasAttribute("source") || !part->HasAttribute("offset"))
                        Fail("skin vertex weight input missing required attribute(s)", part);
                    String semantic = part->GetAttribute("semantic");
                    Source* source = InputSource(part, part->GetAttribute("source"));
                    int offset = IntAttribute(part, "offset", 0);
                    if (semantic == "JOINT") {
                        skin->jointInput = source;
                        skin->jointOffset = offset;
                    } else if (semantic == "WEIGHT") {
                        skin->weightInput = source;
                        skin->weightOffset = offset;
                    } else {
                        Ignore(part);
                    }
                } else if (partName == "vcount") {
                    // vcount and v are stored as raw integers, with no check here against each
                    // other or against the inputs.
                    Ints(part, skin->vcount);
                } else if (partName == "v") {
                    Ints(part, skin->v);
                } else {
                    Ignore(part);
                }
            }
        } else {
            Ignore(child);
        }
    }
    // An unnamed skin is dropped. The key is read through kept for the same argument-order reason
    // as in ParseAnimationSampler.
    if (id.Length() > 0) {
        Skin* kept = skin.Get();
        Keep(document->skins, kept->id, std::move(skin), element);
    }
}

}  // namespace Nimbrel::Utils::Loaders::COLLADA
