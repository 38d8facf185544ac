/*
 * Holds a vertex input layout of up to 16 elements and applies it to the device. The constructor
 * validates each element and copies it, translating its data type to a GL code once. Apply binds
 * each element's stream buffer as the array buffer and enables the attribute at the element's
 * semantic index through the device's shading context. Remove disables those attributes again. The
 * layout keeps a counted reference to its device and reports its own destruction to it.
 */
#include "graphics/gl/GLInputLayout.h"

#include "core/Exception.h"
#include "graphics/gl/GLBuffer.h"
#include "graphics/gl/GLDevice.h"
#include "graphics/gl/GLShadingContext.h"
#include "graphics/gl/GLStateObjects.h"

#include <algorithm>

namespace Nimbrel::Graphics {

GLInputLayout::GLInputLayout(GLDevice* owner, const InputElement* source, int elementCount) : device(Share(owner))
{
    // Checked first because elements and types are fixed arrays of MaxElements.
    if (elementCount < 0 || elementCount > MaxElements)
        throw Exception("CreateInputLayout(): An input layout holds 0 to 16 elements");
    if (elementCount > 0 && !source)
        throw Exception("CreateInputLayout(): No elements given");
    for (int i = 0; i < elementCount; ++i) {
        const InputElement& e = source[i];
        // The translation runs before the range checks, so an invalid type throws from
        // DataTypeCode.
        types[i] = GLTranslate::DataTypeCode(static_cast<DataType>(e.type));
        if (e.semantic < 0 || e.semantic >= MaxElements)
            throw Exception("CreateInputLayout(): Semantic index out of range");
        if (e.stream < 0 || e.stream >= MaxElements)
            throw Exception("CreateInputLayout(): Stream index out of range");
        if (e.components < 1 || e.components > 4)
            throw Exception("CreateInputLayout(): An element has 1 to 4 components");
        if (e.offset < 0)
            throw Exception("CreateInputLayout(): Negative element offset");
        elements[i] = e;
    }
    count = elementCount;
}

GLInputLayout::~GLInputLayout()
{
    device->OnInputLayoutDestroyed(this);
}

int GLInputLayout::GetElements(int maxCount, InputElement* out)
{
    // Clamps to the range 0 to count, e.g. maxCount 20 with 3 elements gives 3, and a negative
    // maxCount gives 0.
    const int n = std::max(0, std::min(maxCount, count));
    if (n > 0 && !out)
        throw Exception("InputLayout::GetElements(): No output given");
    // With n of 0, nothing is copied, so a null out is accepted.
    std::copy(elements, elements + n, out);
    return n;
}

int GLInputLayout::GetElementSize(int index) const
{
    // Indexed by the type's value, e.g. 3 components of a type whose entry is 4 need 12 bytes.
    static const int componentBytes[] = {1, 1, 2, 2, 4};
    const InputElement& e = elements[index];
    return e.components * componentBytes[e.type];
}

void GLInputLayout::Apply()
{
    GLShadingContext* shading = device->GetShadingContext();
    if (!shading)
        throw Exception("GLDevice: No shading context set");
    GLFunctions& gl = device->GetGL();
    // Counts the attributes enabled so far, so the handler below disables exactly those.
    int enabled = 0;
    try {
        for (; enabled < count; ++enabled) {
            const InputElement& e = elements[enabled];
            auto* buffer = static_cast<GLVertexBuffer*>(device->GetVertexBuffer(e.stream));
            if (!buffer)
                throw Exception("The current InputLayout reads from stream which has no bound VertexBuffer.");
            // Bound before EnableAttribute so the attribute is set up while this element's buffer
            // is the array buffer.
            gl.BindBuffer(GL_ARRAY_BUFFER, buffer->GetName());
            shading->EnableAttribute(e.semantic, e.components, types[enabled], buffer->GetStride(), e.IsNormalized(),
                                     e.offset);
        }
    } catch (...) {
        for (int i = 0; i < enabled; ++i)
            shading->DisableAttribute(elements[i].semantic);
        // Rethrows the original exception once the partial setup is undone.
        throw;
    }
}

void GLInputLayout::Remove()
{
    GLShadingContext* shading = device->GetShadingContext();
    // Without a shading context there is nothing to disable, so this returns quietly where Apply
    // throws.
    if (!shading)
        return;
    for (int i = 0; i < count; ++i)
        shading->DisableAttribute(elements[i].semantic);
}

}  // namespace Nimbrel::Graphics
