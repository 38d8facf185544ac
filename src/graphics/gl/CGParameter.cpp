/*
 * A named uniform of a linked program, holding one handle per stage with the location, type, shape
 * and sampler flag that BuildParameters set. Setters take a mask of stages, bit 1 << stage. They
 * write each selected stage whose handle is present and has a location, through the program's
 * Update. Non-square matrices go up as rows through SetRowMajor, square ones go up transposed, and
 * vectors are widened or narrowed to the declared width. Samplers record textures in the program's
 * unit table from firstUnit on, setting each texture's filtering and wrapping on the way; the
 * integer and boolean setters throw.
 */
#include "graphics/gl/CGParameter.h"

#include "core/Exception.h"
#include "graphics/gl/CGNimbrelProgram.h"
#include "graphics/gl/GLFunctions.h"
#include "graphics/gl/GLSamplerState.h"
#include "graphics/gl/GLTexture2D.h"
#include "graphics/gl/GLTextureCube.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace Nimbrel::Graphics {

namespace cg_parameter_detail {

// Components of a float parameter type, 0 for any other type.
int FloatComponents(int type)
{
    switch (type) {
    case ParameterTypeFloat:
        return 1;
    case ParameterTypeFloat2:
        return 2;
    case ParameterTypeFloat3:
        return 3;
    case ParameterTypeFloat4:
        return 4;
    default:
        return 0;
    }
}

// Gives the binding query for a target, used to save and restore a texture binding; every target
// other than the cube map is queried as 2D.
GLenum BindingOf(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_CUBE_MAP:
        return GL_TEXTURE_BINDING_CUBE_MAP;
    default:
        return GL_TEXTURE_BINDING_2D;
    }
}

}  // namespace cg_parameter_detail

CGParameter::CGParameter(CGNimbrelProgram* program, const String& name) : program(program), name(name) {}

// Stages may declare different lengths, and the larger one wins, clamped to 0 to MaxSamplers. A
// vertex array of 3 and a pixel array of 2 give 3 units.
void CGParameter::SetSamplerTarget(unsigned int target, int count)
{
    samplerTarget = target;
    unitCount = std::clamp(std::max(count, unitCount), 0, int(MaxSamplers));
}

// The pixel handle is preferred when both stages declare the parameter; the result is null when
// neither does.
const CGParameter::Handle* CGParameter::GetTypedHandle() const
{
    if (handles[StagePixel].present)
        return &handles[StagePixel];
    if (handles[StageVertex].present)
        return &handles[StageVertex];
    return nullptr;
}

const std::string& CGParameter::GetTypeName() const
{
    // A reference is returned, so the empty fallback must outlive the call.
    static const std::string none;
    const Handle* handle = GetTypedHandle();
    return handle ? handle->typeName : none;
}

ParameterType CGParameter::GetParameterType()
{
    const Handle* handle = GetTypedHandle();
    if (!handle)
        throw Exception("GetParameterType(): Parameter is not valid");
    // Type 0 marks a uniform to which the translation gave no parameter type.
    if (handle->type == 0)
        throw Exception("GetParameterType(): Data type not supported by Nimbrel 2");
    return ParameterType(handle->type);
}

int CGParameter::GetArraySize()
{
    const Handle* handle = GetTypedHandle();
    if (!handle)
        return 0;
    // A non-array handle has arraySize 0 and reports 1.
    return handle->arraySize > 0 ? handle->arraySize : 1;
}

// Handles non-square matrices given as rows of width floats, where count is the number of rows.
// For a 3x4 handle and width 4, count 6 gives 2 elements, capped by the array length, which is 1
// for a non-array. The result is true once any selected stage matches, even if no element is
// written, so SetFloats does not then treat the rows as vectors.
bool CGParameter::SetMatrixRows(int width, int count, const float* values, int stages)
{
    bool taken = false;
    for (int stage = StageVertex; stage <= StagePixel; ++stage) {
        const Handle& handle = handles[stage];
        if (!(stages & (1 << stage)) || !handle.present || handle.location < 0 || handle.rows == 0 ||
            handle.rows == handle.columns || handle.columns != width)
            continue;
        taken = true;
        int elements = std::min(count / handle.rows, std::max(handle.arraySize, 1));
        if (elements > 0)
            SetRowMajor(handle, elements, values);
    }
    return taken;
}

void CGParameter::SetRowMajor(const Handle& handle, int elements, const float* rows)
{
    // The translated code holds a Cg matrix's rows as its GLSL columns: rows given one after
    // the other are the GLSL matrix in its own column order.
    program->Update([&](GLFunctions& gl) {
        // rows * 10 + columns picks the call: a 3x4 handle gives 34 and UniformMatrix3x4fv, whose
        // three GLSL columns hold the four-wide rows. Square shapes match no case and are ignored.
        switch (handle.rows * 10 + handle.columns) {
        case 23:
            gl.UniformMatrix2x3fv(handle.location, elements, GL_FALSE, rows);
            break;
        case 24:
            gl.UniformMatrix2x4fv(handle.location, elements, GL_FALSE, rows);
            break;
        case 32:
            gl.UniformMatrix3x2fv(handle.location, elements, GL_FALSE, rows);
            break;
        case 34:
            gl.UniformMatrix3x4fv(handle.location, elements, GL_FALSE, rows);
            break;
        case 42:
            gl.UniformMatrix4x2fv(handle.location, elements, GL_FALSE, rows);
            break;
        case 43:
            gl.UniformMatrix4x3fv(handle.location, elements, GL_FALSE, rows);
            break;
        default:
            break;
        }
    });
}

void CGParameter::SetFloats(int width, int count, const float* values, int stages)
{
    using namespace cg_parameter_detail;
    // Non-square matrix handles take the values as rows first; only when none does are the values
    // treated as vectors.
    if (!values)
        return;
    if (SetMatrixRows(width, count, values, stages))
        return;
    for (int stage = StageVertex; stage <= StagePixel; ++stage) {
        const Handle& handle = handles[stage];
        int components = FloatComponents(handle.type);
        if (!(stages & (1 << stage)) || !handle.present || handle.location < 0 || components == 0)
            continue;
        // Each stage's own array flag and length decide; nothing past the length is written.
        int elements = handle.arraySize > 0 ? std::clamp(count, 0, handle.arraySize) : 1;
        if (elements == 0)
            continue;
        const float* source = values;
        // A vector of another width goes up as the common components, the rest 0. Short ones
        // (every single value a frame sets) are widened on the stack, not the heap.
        float small[64];
        std::vector<float> large;
        // Width 3 into a float4 array of 2 gives a total of 8, with each element getting x, y, z
        // and a w of 0. Width 4 into float2 copies only x and y of each vector. small holds 64
        // floats, which is 16 four-wide elements.
        if (width != components) {
            const size_t total = size_t(elements) * size_t(components);
            float* converted = small;
            if (total > std::size(small)) {
                large.resize(total);
                converted = large.data();
            }
            std::fill_n(converted, total, 0.0f);
            int common = std::min(width, components);
            for (int element = 0; element < elements; ++element)
                std::copy_n(values + element * width, common, converted + element * components);
            source = converted;
        }
        program->Update([&](GLFunctions& gl) {
            switch (components) {
            case 1:
                gl.Uniform1fv(handle.location, elements, source);
                break;
            case 2:
                gl.Uniform2fv(handle.location, elements, source);
                break;
            case 3:
                gl.Uniform3fv(handle.location, elements, source);
                break;
            default:
                gl.Uniform4fv(handle.location, elements, source);
                break;
            }
        });
    }
}

void CGParameter::SetMatrices(int size, int count, const float* values, int stages)
{
    if (!values)
        return;
    // Relies on the square matrix types following each other from ParameterTypeFloat2x2, so size 3
    // gives the 3x3 type.
    int type = ParameterTypeFloat2x2 + size - 2;
    for (int stage = StageVertex; stage <= StagePixel; ++stage) {
        const Handle& handle = handles[stage];
        // Non-matrix handles have rows equal to columns (both 0), as do square matrices, so only
        // non-square handles that fit inside the given size take this branch.
        if ((stages & (1 << stage)) && handle.present && handle.location >= 0 && handle.rows != handle.columns &&
            handle.rows <= size && handle.columns <= size) {
            // The corner of each column-major matrix, row by row.
            int elements = handle.arraySize > 0 ? std::clamp(count, 0, handle.arraySize) : std::min(count, 1);
            // scratch is a member buffer reused across calls.
            std::vector<float>& rows = scratch;
            rows.resize(size_t(elements * handle.rows * handle.columns));
            // Element e, row r, column c comes from values[e*size*size + c*size + r]; with size 4,
            // row 1 column 2 of element 0 is values[9].
            for (int element = 0; element < elements; ++element)
                for (int row = 0; row < handle.rows; ++row)
                    for (int column = 0; column < handle.columns; ++column)
                        rows[size_t((element * handle.rows + row) * handle.columns + column)] =
                            values[element * size * size + column * size + row];
            if (elements > 0)
                SetRowMajor(handle, elements, rows.data());
            continue;
        }
        // A square handle is written only by a setter of its exact size, so 4x4 values never reach
        // a 3x3 handle.
        if (!(stages & (1 << stage)) || !handle.present || handle.location < 0 || handle.type != type)
            continue;
        int elements = handle.arraySize > 0 ? std::clamp(count, 0, handle.arraySize) : 1;
        if (elements == 0)
            continue;
        // The translated code holds a Cg matrix's rows as its GLSL columns (mul(M, v) is
        // v * M there), so the column-major values go up transposed.
        program->Update([&](GLFunctions& gl) {
            if (size == 2)
                gl.UniformMatrix2fv(handle.location, elements, GL_TRUE, values);
            else if (size == 3)
                gl.UniformMatrix3fv(handle.location, elements, GL_TRUE, values);
            else
                gl.UniformMatrix4fv(handle.location, elements, GL_TRUE, values);
        });
    }
}

void CGParameter::SetInitialValue(Stage stage, const std::vector<float>& values)
{
    using namespace cg_parameter_detail;
    const Handle& handle = handles[stage];
    int components = FloatComponents(handle.type);
    // matrix is the side length of a square matrix type, such as 3 for 3x3, and 0 otherwise.
    // perElement is then rows*columns, matrix squared, or the vector's component count.
    int matrix = handle.type >= ParameterTypeFloat2x2 && handle.type <= ParameterTypeFloat4x4
                     ? handle.type - ParameterTypeFloat2x2 + 2
                     : 0;
    bool nonSquare = handle.rows > 0 && handle.rows != handle.columns;
    int perElement = nonSquare ? handle.rows * handle.columns : matrix ? matrix * matrix : components;
    if (!handle.present || handle.location < 0 || perElement == 0 || values.empty())
        return;
    int elements = std::max(handle.arraySize, 1);
    size_t total = size_t(elements) * size_t(perElement);
    std::vector<float> data;
    // A single value fills every component, and a full list must match the total exactly; any
    // other count is ignored. For a float3 array of 4, the total is 12.
    if (values.size() == 1)
        data.assign(total, values[0]);
    else if (values.size() == total)
        data = values;
    else
        return;
    // Defaults are written row by row, which is already the order SetRowMajor takes.
    if (nonSquare) {
        SetRowMajor(handle, elements, data.data());
        return;
    }
    if (matrix) {
        // Written row by row; uploaded column by column.
        std::vector<float> rows = data;
        // For a 2x2 default a b c d, with rows (a b) and (c d), data becomes a c b d, the
        // column-major order SetMatrices expects.
        for (int element = 0; element < elements; ++element)
            for (int row = 0; row < matrix; ++row)
                for (int column = 0; column < matrix; ++column)
                    data[size_t(element * perElement + column * matrix + row)] =
                        rows[size_t(element * perElement + row * matrix + column)];
        SetMatrices(matrix, elements, data.data(), 1 << stage);
        return;
    }
    // width equals components, so SetFloats copies without widening, and the mask 1 << stage
    // limits the write to this stage.
    SetFloats(components, elements, data.data(), 1 << stage);
}

// The Int and Bool setters all throw, whatever their arguments.
void CGParameter::SetInt(int, const int*)
{
    throw Exception("Integer parameters not supported by the CG backend");
}

void CGParameter::SetInt2(int, const int*)
{
    throw Exception("Integer parameters not supported by the CG backend");
}

void CGParameter::SetInt3(int, const int*)
{
    throw Exception("Integer parameters not supported by the CG backend");
}

void CGParameter::SetInt4(int, const int*)
{
    throw Exception("Integer parameters not supported by the CG backend");
}

void CGParameter::SetBool(int, const bool*)
{
    throw Exception("Boolean parameters not supported by CG");
}

void CGParameter::SetBool2(int, const bool*)
{
    throw Exception("Boolean parameters not supported by CG");
}

void CGParameter::SetBool3(int, const bool*)
{
    throw Exception("Boolean parameters not supported by CG");
}

void CGParameter::SetBool4(int, const bool*)
{
    throw Exception("Boolean parameters not supported by CG");
}

// Every overload funnels into SetSamplers. The single-texture overloads pass the address of their
// argument as a one-element array, and those without states pass null states.
void CGParameter::SetSampler(int count, Texture* const* textures, SamplerState* const* states)
{
    SetSamplers(count, textures, states);
}

void CGParameter::SetSampler(int count, Texture* const* textures)
{
    SetSamplers(count, textures, nullptr);
}

void CGParameter::SetSampler(Texture* texture, SamplerState* state)
{
    SetSamplers(1, &texture, &state);
}

void CGParameter::SetSampler(Texture* texture)
{
    SetSamplers(1, &texture, nullptr);
}

void CGParameter::SetSamplers(int count, Texture* const* textures, SamplerState* const* states)
{
    using namespace cg_parameter_detail;
    // unitCount is 0 for a parameter that no stage declared as a sampler, so the call does
    // nothing.
    if (unitCount == 0 || !textures)
        return;
    bool array = handles[StageVertex].arraySize > 0 || handles[StagePixel].arraySize > 0;
    // Never more elements than the caller gave, nor than the sampler has units.
    int elements = std::clamp(count, 0, array ? unitCount : 1);
    for (int element = 0; element < elements; ++element) {
        Texture* texture = textures[element];
        SamplerState* state = states ? states[element] : nullptr;
        // The cache is per element: an element given the same texture and state as last time is
        // skipped without touching GL.
        CacheEntry& entry = cache[element];
        if (entry.set && entry.texture.Get() == texture && entry.state.Get() == state)
            continue;

        // A null texture binds name 0 on the sampler's declared target, or on GL_TEXTURE_2D when
        // none was declared.
        GLenum target = samplerTarget ? samplerTarget : GL_TEXTURE_2D;
        GLuint name = 0;
        if (texture) {
            switch (texture->GetTextureType()) {
            case TextureType2D: {
                auto* texture2D = dynamic_cast<GLTexture2D*>(texture);
                if (!texture2D)
                    throw Exception("SetSampler(): The texture was not made by this backend");
                name = texture2D->GetTextureName();
                target = texture2D->GetTarget();
                break;
            }
            case TextureTypeCube: {
                auto* cube = dynamic_cast<GLTextureCube*>(texture);
                if (!cube)
                    throw Exception("SetSampler(): The texture was not made by this backend");
                name = cube->GetTextureName();
                target = GL_TEXTURE_CUBE_MAP;
                break;
            }
            case TextureType3D:
                throw Exception("SetSampler(): 3D textures not supported by this device (yet)");
            default:
                throw Exception("SetSampler(): Invalid texture type enum");
            }
        }
        // dynamic_cast of a null state gives null, which is accepted and selects the defaults
        // below.
        auto* glState = dynamic_cast<GLSamplerState*>(state);
        if (state && !glState)
            throw Exception("SetSampler(): The sampler state was not made by this backend");

        if (texture) {
            // Sampler state lives in the texture object; it is set on the free unit 0 and
            // the binding found there is put back.
            GLFunctions& gl = program->GetGL();
            GLint previous = 0;
            // The query reads the active unit, which Bind and SetUnit leave at 0, so the program's
            // own unit bindings stay as they were.
            gl.GetIntegerv(BindingOf(target), &previous);
            gl.BindTexture(target, name);
            // Without a state, the texture gets linear filtering and repeat wrapping.
            gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(glState ? glState->GetMagFilter() : GL_LINEAR));
            gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(glState ? glState->GetMinFilter() : GL_LINEAR));
            gl.TexParameteri(target, GL_TEXTURE_WRAP_S, GLint(glState ? glState->GetWrapS() : GL_REPEAT));
            gl.TexParameteri(target, GL_TEXTURE_WRAP_T, GLint(glState ? glState->GetWrapT() : GL_REPEAT));
            gl.BindTexture(target, GLuint(previous));
        }
        // Element i uses unit firstUnit + i, as AssignUnits numbered them; the binding takes
        // effect now or at the next Bind.
        program->SetUnit(firstUnit + element, target, name);
        // The entry keeps both through Share, and the check at the top of the loop compares their
        // pointers.
        entry.texture = Share(texture);
        entry.state = Share(state);
        entry.set = true;
    }
}

}  // namespace Nimbrel::Graphics
