/*
 * Compiles a Cg translation request to SPIR-V through glslang's HLSL front end. Compile first runs
 * FindDefaults, a preprocess-only pass over the same source and prelude. CGUniformDefaults scans
 * that pass's output for uniform initial values, which are stored under demangled names. Compile
 * then parses, checks that an entry point was found, links a one-shader program and converts the
 * result to SPIR-V. Each step's log is appended to listing, and Compile returns false at the first
 * failure. Initialize runs glslang's process setup, which must happen before any compile.
 */
#include "graphics/gl/CGSpirvCompiler.h"

#include "graphics/gl/CGPrelude.h"
#include "graphics/gl/CGUniformDefaults.h"

#ifndef ENABLE_HLSL
#define ENABLE_HLSL 1  // glslang's header hides its HLSL entry points without it
#endif
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <algorithm>
#include <climits>

namespace Nimbrel::Graphics {

namespace cg_spirv_compiler_detail {

// The same flags drive the preprocess and the compile, so both passes read the source alike.
const auto Messages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslDX9Compatible);

// The text through the preprocessor alone, for the uniforms' initial values. Done before the
// compile and on its own: glslang's objects share per-thread state while they work.
void FindDefaults(const CGTranslator::Request& request, const std::string& prelude, EShLanguage language,
                  std::map<std::string, std::vector<float>>& defaults)
{
    const char* strings[] = {request.source.c_str()};
    // glslang takes int lengths, so the length is clamped to INT32_MAX.
    const int lengths[] = {int(std::min<size_t>(request.source.size(), INT32_MAX))};
    glslang::TShader preprocessor(language);
    preprocessor.setStringsWithLengths(strings, lengths, 1);
    preprocessor.setPreamble(prelude.c_str());
    preprocessor.setEntryPoint(request.entryPoint.c_str());
    preprocessor.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    glslang::TShader::ForbidIncluder includer;
    std::string preprocessed;
    // If preprocessing fails, no defaults are recorded and the full compile reports the error.
    // Demangling maps a renamed uniform such as nbl_kw_texture back to "texture".
    if (preprocessor.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, Messages, &preprocessed,
                                includer))
        for (auto& [name, values] : CGUniformDefaults::Find(preprocessed))
            defaults[CGPrelude::Demangle(name)] = values;
}

}  // namespace cg_spirv_compiler_detail

void CGSpirvCompiler::Initialize()
{
    glslang::InitializeProcess();
}

bool CGSpirvCompiler::Compile(const CGTranslator::Request& request, const std::string& prelude, Output& output,
                              std::string& listing)
{
    using namespace cg_spirv_compiler_detail;
    // Any stage other than vertex is compiled as a fragment shader.
    EShLanguage language = request.stage == CGTranslator::StageVertex ? EShLangVertex : EShLangFragment;
    // Runs before the compiling TShader below exists, in keeping with FindDefaults' note on shared
    // state.
    FindDefaults(request, prelude, language, output.defaults);

    const char* strings[] = {request.source.c_str()};
    const int lengths[] = {int(std::min<size_t>(request.source.size(), INT32_MAX))};
    glslang::TShader shader(language);
    shader.setStringsWithLengths(strings, lengths, 1);
    shader.setPreamble(prelude.c_str());
    shader.setEntryPoint(request.entryPoint.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    // Locations and bindings are assigned automatically, because the source declares none for
    // Vulkan rules.
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);

    bool parsed = shader.parse(GetDefaultResources(), 100, false, Messages);
    // The info log is appended whether or not parsing succeeded, so warnings reach the listing
    // too.
    listing += shader.getInfoLog();
    if (!parsed)
        return false;
    // A parse can succeed without finding the named entry point, so that case is reported as an
    // error here.
    if (shader.getIntermediate()->getNumEntryPoints() == 0) {
        listing += "ERROR: entry point \"" + request.entryPoint + "\" not found\n";
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    bool linked = program.link(Messages);
    listing += program.getInfoLog();
    if (!linked)
        return false;

    spv::SpvBuildLogger logger;
    glslang::SpvOptions options;
    options.disableOptimizer = false;  // HLSL needs legalising (samplers passed to functions, ...)
    glslang::GlslangToSpv(*program.getIntermediate(language), output.spirv, &logger, &options);
    listing += logger.getAllMessages();
    // An empty SPIR-V buffer after conversion is treated as a failure, even if the logger reported
    // nothing.
    if (output.spirv.empty()) {
        listing += "ERROR: no code generated\n";
        return false;
    }
    return true;
}

}  // namespace Nimbrel::Graphics
