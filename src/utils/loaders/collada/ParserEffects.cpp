// Materials, effects and images.

#include "utils/loaders/collada/Parser.h"
#include "utils/loaders/collada/ParserGuard.h"

namespace Nimbrel::Utils::Loaders::COLLADA {

namespace collada_effects_detail {

// Returns the first direct child with the given name, or null; grandchildren are not searched.
Xml::Element* FindChild(Xml::Element* element, const char* name)
{
    for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->GetName() == name)
            return child;
    return nullptr;
}

}  // namespace collada_effects_detail

// Each instance_effect child must have a url, even when the material has no id. With an id, each
// one adds a material under that id, so a second instance_effect is hinted as a duplicate.
void Parser::ParseMaterial(Xml::Element* material)
{
    String id = material->GetAttribute("id");
    for (Xml::Element* child = material->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "instance_effect") {
            String url = Require(child, "url", "instance_effect missing required attribute 'url'");
            if (id.Length() > 0) {
                Managed<Material> entry(new Material());
                entry->id = id;
                entry->effect = LocalId(url);
                Keep(document->materials, id, std::move(entry), material);
            }
        } else {
            Ignore(child);
        }
    }
}

void Parser::ParseEffect(Xml::Element* element)
{
    // The effect is filled by its profile and newparam children before Keep is called, and Keep is
    // called even when its id is empty.
    Managed<Effect> effect(new Effect());
    effect->id = element->GetAttribute("id");
    for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        // newparam may sit directly under the effect or inside profile_COMMON. Both write under
        // the same effect id, so one sid used for the same kind in both places is hinted as a
        // duplicate.
        if (name == "profile_COMMON")
            ParseProfileCommon(child, *effect);
        else if (name == "image")
            ParseImage(child);
        else if (name == "newparam")
            ParseNewParam(child, *effect);
        else
            Ignore(child);
    }
    Effect* kept = effect.Get();
    Keep(document->effects, kept->id, std::move(effect), element);
}

void Parser::ParseProfileCommon(Xml::Element* profile, Effect& effect)
{
    for (Xml::Element* child = profile->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "technique")
            ParseEffectTechnique(child, effect);
        else if (name == "image")
            ParseImage(child);
        else if (name == "newparam")
            ParseNewParam(child, effect);
        else
            Ignore(child);
    }
}

// Shading models are taken from the technique and, by recursion, from any extra inside it. A
// nested technique element is itself read as a shading model, so its parameters join the effect's.
void Parser::ParseEffectTechnique(Xml::Element* technique, Effect& effect)
{
    Enter(technique);
    for (Xml::Element* child = technique->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "constant" || name == "lambert" || name == "phong" || name == "blinn" || name == "technique")
            ParseShading(child, effect);
        else if (name == "extra")
            ParseEffectTechnique(child, effect);
        else if (name == "image")
            ParseImage(child);
        else
            Ignore(child);
    }
    Leave();
}

void Parser::ParseShading(Xml::Element* model, Effect& effect)
{
    // Each child of the model is a parameter such as diffuse, and each of its value children is
    // checked. A texture fills textures and a color or float fills colors, so one parameter can
    // end up in both maps.
    for (Xml::Element* parameter = model->GetFirstChild(); parameter; parameter = parameter->GetNextSibling()) {
        String name = parameter->GetName();
        for (Xml::Element* value = parameter->GetFirstChild(); value; value = value->GetNextSibling()) {
            String kind = value->GetName();
            if (kind == "texture") {
                // A texture without its texture attribute only gives a hint. With one, its value
                // replaces any earlier texture of that parameter.
                if (!value->HasAttribute("texture"))
                    AddHint("'texture' misses required attribute 'texture', skipped", value);
                else if (HasRoom(effect.textures, name, parameter))
                    effect.textures[name] = value->GetAttribute("texture");
            } else if ((kind == "color" || kind == "float") && HasRoom(effect.colors, name, parameter)) {
                // A float's sid keys it like a colour's, so channels animate both alike.
                Managed<Attribute> color(new Attribute());
                Floats(value, color->values);
                // A value with no numbers is skipped whole. It neither sets opaque nor gets a key,
                // and an earlier value of the parameter stays.
                if (color->values.Count() == 0)
                    continue;
                // opaque is taken only from a transparent parameter whose color or float holds at
                // least one number.
                if (name == "transparent" && parameter->HasAttribute("opaque"))
                    effect.opaque = parameter->GetAttribute("opaque");
                String sid = value->GetAttribute("sid");
                if (effect.id.Length() > 0 && sid.Length() > 0) {
                    // The key joins effect id, "common" and sid, e.g.
                    // "Wood-fx/common/diffuse-color". A value without a sid, or in an unnamed
                    // effect, is still used but gets no key.
                    color->key = effect.id + "/common/" + sid;
                    Keep(document->attributes, color->key, color, value);
                }
                effect.colors[name] = color;
            }
        }
    }
}

void Parser::ParseNewParam(Xml::Element* newparam, Effect& effect)
{
    // The key is effect id and sid, e.g. "Wood-fx/tex-surface". A surface and a sampler2D under
    // that key go to separate tables, so they never clash.
    String sid = Require(newparam, "sid", "'newparam' misses required attribute 'sid'");
    // An effect without an id cannot be used, so its parameters are read for their errors only.
    String key = effect.id.Length() > 0 ? effect.id + "/" + sid : String();
    for (Xml::Element* child = newparam->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "surface") {
            String type = child->GetAttribute("type");
            Xml::Element* from = collada_effects_detail::FindChild(child, "init_from");
            // A surface that is not 2D or has no init_from is skipped with a hint; otherwise the
            // image is kept as init_from's text.
            if (!(type == "2D") || !from) {
                AddHint("only 2D surfaces made from an image are read, skipped", child);
                continue;
            }
            Managed<Surface> surface(new Surface());
            surface->image = from->GetInnerText();
            if (key.Length() > 0)
                Keep(document->surfaces, key, std::move(surface), child);
        } else if (name == "sampler2D") {
            Xml::Element* source = collada_effects_detail::FindChild(child, "source");
            if (!source) {
                AddHint("a sampler2D without a source is skipped", child);
                continue;
            }
            Managed<Sampler2D> sampler(new Sampler2D());
            // The sampler's source is kept as the text written and is not resolved here.
            sampler->source = source->GetInnerText();
            if (key.Length() > 0)
                Keep(document->samplers2D, key, std::move(sampler), child);
        } else {
            Ignore(child);
        }
    }
}

// Reached from effects, profiles and techniques alike, all storing into the one images table under
// the required id. With several init_from children the last path wins.
void Parser::ParseImage(Xml::Element* element)
{
    Managed<Image> image(new Image());
    image->id = Require(element, "id", "image missing required attribute 'id'");
    for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "init_from") {
            image->file = child->GetInnerText();
            // The later schema wraps the path in a ref element.
            if (image->file.Length() == 0)
                if (Xml::Element* ref = collada_effects_detail::FindChild(child, "ref"))
                    image->file = ref->GetInnerText();
        } else if (name == "data") {
            AddHint("embedded image data is not read, image skipped", child);
        } else {
            Ignore(child);
        }
    }
    Image* kept = image.Get();
    Keep(document->images, kept->id, std::move(image), element);
}

}  // namespace Nimbrel::Utils::Loaders::COLLADA
