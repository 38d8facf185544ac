/*
 * Turns the attribute text of NSGML elements into values: a leading list of numbers, a controller
 * that is either a constant built from those numbers or a controller the scene names, and a
 * component count kept within bounds.
 */
#include "utils/loaders/NsgmlValues.h"

#include "core/Array.h"
#include "core/Exception.h"
#include "utils/loaders/Nsgml.h"
#include "utils/scenegraph/ConstantController.h"

namespace Nimbrel::Utils::Loaders::NsgmlValues {

void NumberList(const String& text, Array<float>& values)
{
    try {
        text.ToFloatArray(values);
    } catch (const Exception&) {
        // The list ends at the first piece that is no number; what came before it stays.
    }
}

// Numbers come before names: only when no number can be read from the text is it looked up as a
// controller id, and an unknown id throws. An absent attribute or a short list is padded with
// zeros up to count, so a list of the two numbers 1 and 2 with count 3 gives a constant of 1, 2,
// 0. A list longer than count keeps all its values.
Managed<SceneGraph::Controller> Controller(Xml::Element& element, const char* name, int count, const Scene& scene)
{
    Array<float> values;
    if (element.HasAttribute(name)) {
        const String text = element.GetAttribute(name);
        NumberList(text, values);
        if (values.IsEmpty()) {
            SceneGraph::Controller* named = scene.GetController(text);
            if (!named)
                throw Exception("Unknown controller '" + text + "'");
            return Share(named);
        }
    }
    while (values.Count() < count)
        values.Add(0.0f);
    return Managed<SceneGraph::Controller>(new SceneGraph::ConstantController(values.Count(), values.Data()));
}

int ComponentCount(Xml::Element& element, const char* name)
{
    // Any count below 0 or above Nsgml::MaxComponents throws, and the message names the element.
    const int count = element.GetAttribute(name).ToInt();
    if (count < 0 || count > Nsgml::MaxComponents)
        throw Exception(String::Format("'%s' components must be from 0 to %d, not %d", element.GetName().CStr(),
                                       Nsgml::MaxComponents, count));
    return count;
}

}  // namespace Nimbrel::Utils::Loaders::NsgmlValues
