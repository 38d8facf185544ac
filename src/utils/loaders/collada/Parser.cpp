/*
 * Reads the root of a COLLADA element tree into the parser's Document and keeps the import log
 * that every Parse method writes to. The constructor walks the root's children and hands each
 * library's items to their Parse method through ParseLibrary. It also records the asset's up axis
 * and unit and the scene chosen to be shown. Every error goes through Fail, which sets the failing
 * flag and throws the whole log as one Exception. BuildScene reads that flag to pass such an error
 * on unchanged, and turns any other exception from the builder into a last error line.
 */
#include "utils/loaders/collada/Parser.h"

#include "core/Exception.h"
#include "utils/loaders/collada/NumberText.h"
#include "utils/loaders/collada/ParserGuard.h"
#include "utils/loaders/collada/SceneBuilder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Nimbrel::Utils::Loaders::COLLADA {

Parser::Parser(Xml::Element* root) : document(new Document())
{
    if (!root)
        Fail("Document has no root element");
    ParseRoot(root);
}

Utils::Scene* Parser::BuildScene(ResourceProxy* proxy, const String& folder)
{
    Managed<Utils::Scene> scene;
    try {
        // The Managed takes the builder's result only after Build returns, so a throw leaves
        // nothing to release here.
        scene.Set(SceneBuilder(*this, proxy, folder).Build());
    } catch (const Exception& error) {
        // When failing is set, the error was already logged and thrown by Fail, possibly called by
        // the builder through this parser, so it is rethrown as it is and not logged twice.
        if (failing)
            throw;
        // Any other exception becomes a final "Error: " line without a path and is thrown with the
        // whole log.
        Fail(error.GetMessage());
    }
    scene->SetImportLog(log);
    // Detach hands the Managed's reference to the caller.
    return scene.Detach();
}

// ---- log and errors --------------------------------------------------------------------------

String Parser::PathOf(Xml::Element* element)
{
    Array<String> names;
    // The walk stops after 4 * MaxDepth = 512 names, nearest first, so a deeper element loses the
    // top of its path. For elements a > b > c, names holds c, b, a and the loop below joins them
    // as "a/b/c".
    for (Xml::Element* at = element; at && names.Count() < 4 * MaxDepth; at = at->GetParent())
        names.Add(at->GetName());
    String path;
    for (int i = names.Count() - 1; i >= 0; --i) {
        path += names[i];
        if (i > 0)
            path += "/";
    }
    return path;
}

void Parser::AddHint(const String& message)
{
    log.Add("Hint: " + message);
}

void Parser::AddHint(const String& message, Xml::Element* element)
{
    log.Add("Hint: " + message + ". In " + PathOf(element));
}

void Parser::Fail(const String& message, Xml::Element* element)
{
    log.Add("Error: " + message + ". In " + PathOf(element));
    // The error line is already in the log, so the empty message only sets the flag and throws.
    Fail(String());
}

void Parser::Fail(const String& message)
{
    // An empty message adds no line. The element overload relies on this to avoid a second error
    // line.
    if (message.Length() > 0)
        log.Add("Error: " + message);
    // Set before the throw, so BuildScene can tell this error from one that has not been logged
    // yet.
    failing = true;
    String text;
    for (const String& line : log)
        text += line + "\n";
    throw Exception(text);
}

void Parser::Ignore(Xml::Element* element)
{
    log.Add("Element ignored: " + PathOf(element));
}

void Parser::NotSupported(Xml::Element* element)
{
    log.Add("Element not supported, ignored: " + PathOf(element));
}

String Parser::Require(Xml::Element* element, const char* attribute, const char* message)
{
    if (!element->HasAttribute(attribute))
        Fail(message, element);
    // Fail does not return, so the attribute is read only when it exists.
    return element->GetAttribute(attribute);
}

int Parser::IntAttribute(Xml::Element* element, const char* name, int fallback)
{
    if (!element->HasAttribute(name))
        return fallback;
    Array<int> values;
    Guard(element, [&] { ReadInts(element->GetAttribute(name), values); });
    // Both "1 2" and a text without numbers fail here. A malformed token has already failed inside
    // Guard.
    if (values.Count() != 1)
        Fail(String("attribute '") + name + "' is not one integer", element);
    return values[0];
}

namespace collada_parser_detail {

// Room for `expected` more numbers, when a text of `length` characters can hold that many
// (each takes a character and a separator but the last): a count that lies costs nothing.
template <class T>
void MakeRoom(Array<T>& out, int64_t expected, int length)
{
    // A count is trusted only when the text could hold it and the total fits an int. Expected 1000
    // with length 1500 gives 1500 / 2 + 1 = 751, so nothing is reserved; with length 1999 the
    // limit is 1000, so room is made.
    if (expected > 0 && expected <= int64_t(length) / 2 + 1 && out.Count() + expected <= INT32_MAX)
        out.Reserve(out.Count() + int(expected));
}

}  // namespace collada_parser_detail

int64_t Parser::CountHint(Xml::Element* array)
{
    if (!array->HasAttribute("count"))
        return -1;
    Array<int> values;
    try {
        ReadInts(array->GetAttribute("count"), values);
    } catch (const Exception&) {
        return -1;
    }
    // A count of "3 4" gives -1. A negative count comes back as it is, and MakeRoom ignores it
    // because it wants expected > 0.
    return values.Count() == 1 ? values[0] : -1;
}

void Parser::Floats(Xml::Element* element, Array<float>& out, int64_t expected)
{
    Guard(element, [&] {
        int length = 0;
        const char* text = element->GetRawText(length);
        collada_parser_detail::MakeRoom(out, expected, length);
        ReadFloats(text, length, out);
    });
}

void Parser::Ints(Xml::Element* element, Array<int>& out, int64_t expected)
{
    Guard(element, [&] {
        int length = 0;
        const char* text = element->GetRawText(length);
        collada_parser_detail::MakeRoom(out, expected, length);
        ReadInts(text, length, out);
    });
}

void Parser::Enter(Xml::Element* element)
{
    // Each Enter must be paired with a Leave. A failure is not undone here because Fail throws and
    // ends the parse.
    if (++depth > MaxDepth)
        Fail("Elements nested too deep", element);
}

// ---- the root and its libraries --------------------------------------------------------------

template <class Each>
void Parser::ParseLibrary(Xml::Element* library, const char* item, Each each)
{
    for (Xml::Element* child = library->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        // Only children named `item` reach `each`; any other child is logged as ignored.
        if (name == item)
            each(child);
        else
            Ignore(child);
    }
}

void Parser::ParseRoot(Xml::Element* root)
{
    for (Xml::Element* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "library_animations")
            ParseLibrary(child, "animation", [this](Xml::Element* e) { ParseAnimation(e); });
        else if (name == "library_cameras")
            ParseLibrary(child, "camera", [this](Xml::Element* e) { ParseCamera(e); });
        else if (name == "library_controllers")
            ParseLibrary(child, "controller", [this](Xml::Element* e) { ParseController(e); });
        else if (name == "library_effects")
            ParseLibrary(child, "effect", [this](Xml::Element* e) { ParseEffect(e); });
        else if (name == "library_geometries")
            ParseLibrary(child, "geometry", [this](Xml::Element* e) { ParseGeometry(e); });
        else if (name == "library_images")
            ParseLibrary(child, "image", [this](Xml::Element* e) { ParseImage(e); });
        else if (name == "library_lights")
            ParseLibrary(child, "light", [this](Xml::Element* e) { ParseLight(e); });
        else if (name == "library_materials")
            ParseLibrary(child, "material", [this](Xml::Element* e) { ParseMaterial(e); });
        else if (name == "library_visual_scenes")
            ParseLibrary(child, "visual_scene", [this](Xml::Element* e) { ParseVisualScene(e); });
        else if (name == "asset") {
            ParseAsset(child);
            // The asset's settings are read, and the element is still logged as ignored.
            Ignore(child);
        } else if (name == "library_nodes") {
            // The reference ParseNode returns is taken by a Managed and released when the lambda
            // ends.
            ParseLibrary(child, "node", [this](Xml::Element* e) { Managed<Node> node(ParseNode(e)); });
        } else if (name == "scene") {
            ParseSceneInstance(child);
        } else {
            Ignore(child);
        }
    }
}

// The visual scene the document shows; without one the first in the file is shown.
void Parser::ParseSceneInstance(Xml::Element* scene)
{
    // A later instance_visual_scene replaces an earlier one. Children without a url are logged as
    // ignored.
    for (Xml::Element* child = scene->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->GetName() == "instance_visual_scene" && child->HasAttribute("url"))
            document->shownScene = LocalId(child->GetAttribute("url"));
        else
            Ignore(child);
}

// The up axis and unit are kept for the demo to read; they change nothing in the geometry.
void Parser::ParseAsset(Xml::Element* asset)
{
    for (Xml::Element* child = asset->GetFirstChild(); child; child = child->GetNextSibling()) {
        String name = child->GetName();
        if (name == "up_axis") {
            String axis = child->GetInnerText();
            // Any other value leaves upAxis as it was and adds a hint.
            if (axis == "X_UP" || axis == "Y_UP" || axis == "Z_UP")
                document->upAxis = axis;
            else
                AddHint("unknown up axis '" + axis + "' ignored", child);
        } else if (name == "unit") {
            String meter = child->GetAttribute("meter");
            char* end = nullptr;
            float value = std::strtof(meter.CStr(), &end);
            // The whole attribute must parse as a positive number: "0.01" is kept, "1m" is
            // rejected because end stops at 'm', and "0" is rejected.
            if (meter.Length() > 0 && end && *end == 0 && value > 0.0f)
                document->unitMeter = value;
            if (child->HasAttribute("name"))
                document->unitName = child->GetAttribute("name");
        }
    }
}

// ---- channel targets -------------------------------------------------------------------------

int Parser::TargetComponent(const String& selector)
{
    // Each row lists the selectors for one component and ends at nullptr. "0)(2)" names row 0,
    // column 2 of a matrix, which is component 2.
    static const char* const named[4][7] = {
        {"X", "R", "S", "U", "0)", "0)(0)", nullptr},
        {"Y", "G", "T", "V", "1)", "0)(1)", nullptr},
        {"Z", "B", "2)", "0)(2)", nullptr, nullptr, nullptr},
        {"W", "A", "3)", "0)(3)", "ANGLE", nullptr, nullptr},
    };
    for (int component = 0; component < 4; ++component)
        for (const char* const* word = named[component]; *word; ++word)
            if (selector == *word)
                return component;
    // "n)" or "r)(c)", with numbers of at most three digits. "n)" reaches past a matrix's 16
    // values, to the 256 weights of a morph.
    const char* text = selector.CStr();
    // Reads at most three digits and advances `at` past them. It returns -1 when no digit is
    // found, so "1234)" reads 123 and then fails on '4'.
    auto number = [](const char*& at) {
        int value = -1;
        for (int digits = 0; digits < 3 && *at >= '0' && *at <= '9'; ++digits)
            value = (value < 0 ? 0 : value * 10) + (*at++ - '0');
        return value;
    };
    // "300)" gives 300, which is above 255, so -1.
    int first = number(text);
    if (first < 0 || *text++ != ')')
        return -1;
    if (*text == 0)
        return first <= 255 ? first : -1;
    if (*text++ != '(')
        return -1;
    int second = number(text);
    if (second < 0 || second > 3 || std::strcmp(text, ")") != 0)
        return -1;
    // "1)(3)" gives 4 * 1 + 3 = 7. "4)(0)" gives 16, which lies outside a 4x4 matrix, so -1.
    int component = 4 * first + second;
    return component <= 15 ? component : -1;
}

}  // namespace Nimbrel::Utils::Loaders::COLLADA
