/*
 * Links two translated Cg shaders into one OpenGL program and keeps the state needed to feed it.
 * The constructor runs Link, BuildParameters, AssignUnits and SetInitialValues in turn. Parameters
 * merge both stages' uniforms by name, are reached through a name-sorted list and are released in
 * DeleteObjects. The context's bound program is the shared state: Bind sets it and rebinds the
 * unit table, SetUnit binds at once only while this program is bound, and BeginUpdate and
 * EndUpdate make this program current for an update while another one is bound.
 */
#include "graphics/gl/CGNimbrelProgram.h"

#include "core/Exception.h"
#include "graphics/gl/CGShadingContext.h"
#include "graphics/gl/GLDevice.h"
#include "graphics/gl/GLFunctions.h"

#include <algorithm>
#include <string>

namespace Nimbrel::Graphics {

namespace cg_nimbrel_program_detail {

// The vertex stage as linked: the translation's text with the varyings only the pixel stage
// knows declared before main and every output given its default value first in main.
std::string ComposeVertexSource(const CGTranslator::Result& vertex, const CGTranslator::Result& pixel)
{
    // A varying that the pixel stage reads is matched by semantic against the vertex translation.
    // Each one the vertex stage lacks is declared there and given a default.
    std::string declarations;
    std::string defaults = vertex.outputDefaults;
    for (const CGTranslator::Varying& needed : pixel.varyings) {
        bool written = std::any_of(vertex.varyings.begin(), vertex.varyings.end(),
                                   [&](const CGTranslator::Varying& v) { return v.semantic == needed.semantic; });
        if (written)
            continue;
        std::string type = needed.type;
        std::string suffix;
        // An array type carries its size in the type, as in vec4[2]. It is split so the
        // declaration reads varying vec4 name[2], and such arrays get no default.
        size_t bracket = type.find('[');
        if (bracket != std::string::npos) {
            suffix = type.substr(bracket);
            type.resize(bracket);
        }
        declarations += "varying " + type + " " + needed.variable + suffix + ";\n";
        if (needed.widened)
            defaults += "    " + needed.variable + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
        else if (suffix.empty())
            defaults += "    " + needed.variable + " = " + type + "(0.0);\n";
    }
    const std::string& glsl = vertex.glsl;
    // mainOffset marks where main begins and bodyOffset where its body begins. The new
    // declarations therefore land before main, and the defaults run before the translation's own
    // writes, which then override them.
    return glsl.substr(0, vertex.mainOffset) + declarations + glsl.substr(vertex.mainOffset, vertex.bodyOffset - vertex.mainOffset) +
           defaults + glsl.substr(vertex.bodyOffset);
}

// Prefixes each line with its number from 1, so "a\nb" becomes "1: a\n2: b"; empty text gives an
// empty string.
std::string NumberedLines(const std::string& text)
{
    std::string numbered;
    int line = 1;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        numbered += std::to_string(line++) + ": " + text.substr(start, end - start);
        start = end;
    }
    return numbered;
}

// A shader's or a program's info log, read through its pair of GL queries.
std::string InfoLog(GLuint object, PFNGLGETSHADERIVPROC getValue, PFNGLGETSHADERINFOLOGPROC getLog)
{
    GLint length = 0;
    getValue(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating null and may be 0. The buffer always has at least
    // one byte to write into, and the string is then cut to the count GL reports written.
    std::string log(size_t(std::max(length, 1)), '\0');
    GLsizei written = 0;
    getLog(object, GLsizei(log.size()), &written, log.data());
    log.resize(size_t(std::max(written, 0)));
    return log;
}

}  // namespace cg_nimbrel_program_detail

// Checks both shaders' types and keeps shared references to them. The setup steps then run in the
// order each one needs: locations exist only after Link, units follow the name order that
// BuildParameters makes, and defaults need the parameters. A constructor that throws runs no
// destructor, so the catch frees what was made before rethrowing.
CGNimbrelProgram::CGNimbrelProgram(CGShadingContext* context, CGShader* vertexShader, CGShader* pixelShader)
    : GLProgram(context->GetDevice()), context(context)
{
    if (!vertexShader || vertexShader->GetType() != ShaderTypeVertex)
        throw Exception("CreateProgram(): The vertex shader is missing or not a vertex shader");
    if (!pixelShader || pixelShader->GetType() != ShaderTypePixel)
        throw Exception("CreateProgram(): The pixel shader is missing or not a pixel shader");
    vertex = Share(vertexShader);
    pixel = Share(pixelShader);
    try {
        Link(*vertexShader, *pixelShader);
        BuildParameters(*vertexShader, *pixelShader);
        AssignUnits();
        SetInitialValues(*vertexShader, *pixelShader);
    } catch (...) {
        DeleteObjects();
        throw;
    }
}

CGNimbrelProgram::~CGNimbrelProgram()
{
    DeleteObjects();
}

// Releases every parameter in the map, then deletes the GL objects. It may run twice: after the
// first call the map is empty and the names are zero, so a second call, such as the constructor's
// catch after a failed Link, returns at the early check.
void CGNimbrelProgram::DeleteObjects()
{
    Managed<Iterator<Pair<String, CGParameter*>>> iterator = parameters.GetIterator();
    while (iterator->MoveNext())
        iterator->Current().Value->Release();
    parameters.Clear();
    ordered.Clear();
    if (!programName && !vertexObject && !pixelObject)
        return;
    GLFunctions& gl = GetGL();
    // The context must not keep pointing at a program that is being deleted.
    if (context->GetBoundProgram() == this) {
        gl.UseProgram(0);
        context->SetBoundProgram(nullptr);
    }
    if (programName)
        gl.DeleteProgram(programName);
    if (vertexObject)
        gl.DeleteShader(vertexObject);
    if (pixelObject)
        gl.DeleteShader(pixelObject);
    programName = vertexObject = pixelObject = 0;
}

// All GL use by this class and its parameters goes through here, so the device is made current
// before each use.
GLFunctions& CGNimbrelProgram::GetGL()
{
    context->GetDevice()->MakeCurrent();
    return context->GetDevice()->GetGL();
}

void CGNimbrelProgram::Link(const CGShader& vertexShader, const CGShader& pixelShader)
{
    using namespace cg_nimbrel_program_detail;
    GLFunctions& gl = GetGL();
    const CGTranslator::Result& vertexCode = vertexShader.GetTranslation();
    const CGTranslator::Result& pixelCode = pixelShader.GetTranslation();
    std::string sources[2] = {ComposeVertexSource(vertexCode, pixelCode), pixelCode.glsl};
    GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    // Pointers to the members let the loop record each shader object as soon as it exists, so
    // DeleteObjects can free it if a later step fails.
    unsigned int* objects[2] = {&vertexObject, &pixelObject};
    for (int stage = 0; stage < 2; ++stage) {
        GLuint object = gl.CreateShader(kinds[stage]);
        *objects[stage] = object;
        const GLchar* text = sources[stage].c_str();
        GLint length = GLint(sources[stage].size());
        gl.ShaderSource(object, 1, &text, &length);
        gl.CompileShader(object);
        GLint compiled = GL_FALSE;
        gl.GetShaderiv(object, GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE) {
            // The listing holds the driver's log followed by the source exactly as compiled,
            // numbered by NumberedLines.
            std::string listing = std::string(stage == 0 ? "vertex" : "pixel") +
                                  " stage, as OpenGL received it:\n" + InfoLog(object, gl.GetShaderiv, gl.GetShaderInfoLog) + "\n" + NumberedLines(sources[stage]);
            DeleteObjects();
            CGShadingContext::Fail("The compile returned an error.", listing);
        }
    }
    programName = gl.CreateProgram();
    gl.AttachShader(programName, vertexObject);
    gl.AttachShader(programName, pixelObject);
    // Attribute bindings take effect at link time, so they are set before LinkProgram.
    for (const CGTranslator::Attribute& attribute : vertexCode.attributes)
        gl.BindAttribLocation(programName, GLuint(attribute.index), attribute.variable.c_str());
    gl.LinkProgram(programName);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(programName, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        std::string listing = InfoLog(programName, gl.GetProgramiv, gl.GetProgramInfoLog);
        DeleteObjects();
        CGShadingContext::Fail("The program could not be linked.", listing);
    }
}

void CGNimbrelProgram::BuildParameters(const CGShader& vertexShader, const CGShader& pixelShader)
{
    GLFunctions& gl = GetGL();
    const CGTranslator::Result* codes[2] = {&vertexShader.GetTranslation(), &pixelShader.GetTranslation()};
    for (int stage = 0; stage < 2; ++stage) {
        // A name used in both stages becomes one parameter with a handle per stage.
        // GetUniformLocation gives -1 for a uniform the linker dropped, and the setters skip such
        // handles.
        for (const CGTranslator::Uniform& uniform : codes[stage]->uniforms) {
            String name(uniform.name.c_str());
            CGParameter* parameter = nullptr;
            if (!parameters.TryGet(name, parameter)) {
                parameter = new CGParameter(this, name);
                parameters.Add(name, parameter);
            }
            CGParameter::Handle handle;
            handle.present = true;
            handle.location = gl.GetUniformLocation(programName, uniform.variable.c_str());
            handle.type = uniform.type;
            handle.arraySize = uniform.arraySize;
            handle.sampler = uniform.sampler;
            handle.typeName = uniform.typeName;
            handle.rows = uniform.rows;
            handle.columns = uniform.columns;
            parameter->SetHandle(CGParameter::Stage(stage), handle);
            // A sampler claims at least one unit, and more if it is an array.
            if (uniform.sampler)
                parameter->SetSamplerTarget(uniform.samplerTarget, std::max(uniform.arraySize, 1));
        }
    }
    // The map's iteration order is not relied on. ordered lists the parameters by name;
    // GetParameter(int) indexes it and AssignUnits follows it.
    std::vector<CGParameter*> sorted;
    Managed<Iterator<Pair<String, CGParameter*>>> iterator = parameters.GetIterator();
    while (iterator->MoveNext())
        sorted.push_back(iterator->Current().Value);
    std::sort(sorted.begin(), sorted.end(), [](CGParameter* a, CGParameter* b) { return a->GetName() < b->GetName(); });
    ordered.Reserve(int(sorted.size()));
    for (CGParameter* parameter : sorted)
        ordered.Add(parameter);
}

void CGNimbrelProgram::AssignUnits()
{
    // Unit 0 stays free (see CGParameter); samplers take units from 1 in name order.
    GLFunctions& gl = GetGL();
    GLint available = 0;
    gl.GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &available);
    int next = 1;
    for (int i = 0; i < ordered.Count(); ++i) {
        CGParameter* parameter = ordered[i];
        int count = parameter->GetUnitCount();
        if (count == 0)
            continue;
        // Units 1 to available - 1 can be used. With 16 available and next at 13, a sampler array
        // of 4 would end at unit 16, so this fails, reporting 16 needed and 15 offered.
        if (next + count > available)
            CGShadingContext::Fail("The program could not be linked.",
                                   "Its samplers need " + std::to_string(next - 1 + count) +
                                       " texture units; OpenGL offers " + std::to_string(int(available) - 1) +
                                       " (unit 0 is kept free).");
        const CGParameter::Handle& vertexHandle = parameter->GetHandle(CGParameter::StageVertex);
        const CGParameter::Handle& pixelHandle = parameter->GetHandle(CGParameter::StagePixel);
        int location = -1;
        // Either stage's sampler location will do; when both have one, the pixel handle is checked
        // last and its location is used.
        for (const CGParameter::Handle* handle : {&vertexHandle, &pixelHandle})
            if (handle->present && handle->sampler && handle->location >= 0)
                location = handle->location;
        parameter->SetFirstUnit(next);
        // count is at most MaxSamplers, because SetSamplerTarget clamps it.
        GLint firstUnits[CGParameter::MaxSamplers];
        for (int element = 0; element < count; ++element)
            firstUnits[element] = next + element;
        if (location >= 0)
            Update([&](GLFunctions& functions) { functions.Uniform1iv(location, count, firstUnits); });
        next += count;
    }
    // The table is indexed by unit number. Slot 0 stays unused, and every slot up to the last
    // assigned unit starts with target 0, meaning nothing to bind.
    units.assign(size_t(next), Unit());
}

// Applies each stage's declared defaults to that stage's handle. Uniforms without defaults, and
// names with no parameter, are skipped.
void CGNimbrelProgram::SetInitialValues(const CGShader& vertexShader, const CGShader& pixelShader)
{
    const CGTranslator::Result* codes[2] = {&vertexShader.GetTranslation(), &pixelShader.GetTranslation()};
    for (int stage = 0; stage < 2; ++stage) {
        for (const CGTranslator::Uniform& uniform : codes[stage]->uniforms) {
            CGParameter* parameter = nullptr;
            if (!uniform.defaults.empty() && parameters.TryGet(String(uniform.name.c_str()), parameter))
                parameter->SetInitialValue(CGParameter::Stage(stage), uniform.defaults);
        }
    }
}

// Unknown names still get a parameter with no handles, so float and sampler setters on it do
// nothing. It lives only in the map, not in ordered, so index lookup never reaches it;
// DeleteObjects releases it.
Parameter* CGNimbrelProgram::GetParameter(const String& name)
{
    CGParameter* parameter = nullptr;
    if (parameters.TryGet(name, parameter))
        return parameter;
    parameter = new CGParameter(this, name);
    parameters.Add(name, parameter);
    return parameter;
}

// Looks the input name up among the vertex translation's attributes, returning -1 when none
// matches.
int CGNimbrelProgram::GetAttributeIndex(const String& input) const
{
    for (const CGTranslator::Attribute& attribute : vertex->GetTranslation().attributes)
        if (attribute.name == input.CStr())
            return attribute.index;
    return -1;
}

// Indexes the name-sorted list; valid indices run from 0 to one less than its count.
Parameter* CGNimbrelProgram::GetParameter(int index)
{
    return ordered[index];
}

// Makes this program current, records it in the context and rebinds the texture SetUnit stored for
// every unit whose target is set. Unit 0 is made active again when any other unit was touched.
void CGNimbrelProgram::Bind()
{
    GLFunctions& gl = GetGL();
    gl.UseProgram(programName);
    context->SetBoundProgram(this);
    bool touched = false;
    for (size_t unit = 1; unit < units.size(); ++unit) {
        if (!units[unit].target)
            continue;
        gl.ActiveTexture(GLenum(GL_TEXTURE0 + unit));
        gl.BindTexture(units[unit].target, units[unit].texture);
        touched = true;
    }
    if (touched)
        gl.ActiveTexture(GL_TEXTURE0);
}

// Unit 0 and numbers past the table are ignored. The binding is stored for Bind and applied at
// once only while this program is bound. Unit 0 is then made active again, which SetSamplers
// relies on when it binds textures there.
void CGNimbrelProgram::SetUnit(int unit, unsigned int target, unsigned int texture)
{
    if (unit <= 0 || size_t(unit) >= units.size())
        return;
    units[size_t(unit)] = {target, texture};
    if (context->GetBoundProgram() != this)
        return;
    GLFunctions& gl = GetGL();
    gl.ActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl.BindTexture(target, texture);
    gl.ActiveTexture(GL_TEXTURE0);
}

// When another program, or none, is bound, this one is made current for the update, and switched
// records that EndUpdate must undo it.
GLFunctions& CGNimbrelProgram::BeginUpdate()
{
    GLFunctions& gl = GetGL();
    switched = context->GetBoundProgram() != this;
    if (switched)
        gl.UseProgram(programName);
    return gl;
}

void CGNimbrelProgram::EndUpdate(GLFunctions& gl)
{
    if (switched) {
        CGNimbrelProgram* bound = context->GetBoundProgram();
        // Restores whatever the context records as bound; BeginUpdate does not change that record.
        gl.UseProgram(bound ? bound->programName : 0);
        switched = false;
    }
}

}  // namespace Nimbrel::Graphics
