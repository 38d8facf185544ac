/*
 * Loads OpenGL entry points through a caller-given resolver. Load reads the context's version and
 * extension list, then hands them to Resolve. For each feature, Resolve decides whether the core
 * version or one of its extensions supplies it and under which name suffix, and then resolves
 * every function of the NIMBREL_GL_FUNCTIONS list under its feature's suffix. Names that cannot be
 * resolved are gathered and thrown together after every function has been tried, and capability
 * flags are set from the version and extension list.
 */
#include "graphics/gl/GLFunctions.h"

#include "core/Exception.h"
#include "core/String.h"

#include <cstdio>
#include <cstring>

namespace Nimbrel::Graphics {

namespace gl_functions_detail {

// Core version that has the feature, and the extensions that give it otherwise with the
// suffix of their entry points.
struct FeatureSource {
    // Version from which the feature is core; a context at or above it resolves the feature's
    // functions with no suffix.
    int major;
    int minor;
    // Up to three, ending early at the first null; suffixes pair with extensions by index, and an
    // empty suffix means the extension's entry points carry the core names.
    const char* extensions[3];
    const char* suffixes[3];
};

// One row per GLFeature, indexed by the feature's value, so the rows must follow the enumeration's
// order.
const FeatureSource featureSources[GLFeatureCount] = {
    {1, 1, {}, {}},
    {1, 3, {"GL_ARB_multitexture"}, {"ARB"}},
    {1, 3, {"GL_ARB_texture_compression"}, {"ARB"}},
    {1, 4, {"GL_EXT_blend_func_separate"}, {"EXT"}},
    {1, 5, {"GL_ARB_vertex_buffer_object"}, {"ARB"}},
    {2, 0, {}, {}},
    {2, 0, {"GL_ARB_draw_buffers"}, {"ARB"}},
    {3, 0, {"GL_ARB_framebuffer_object", "GL_EXT_framebuffer_object"}, {"", "EXT"}},
    {3, 0, {"GL_ARB_framebuffer_object", "GL_EXT_framebuffer_blit"}, {"", "EXT"}},
    {3, 0, {"GL_ARB_framebuffer_object", "GL_EXT_framebuffer_multisample"}, {"", "EXT"}},
    {2, 1, {}, {}},
};

// For example, 2.1 against 1.5 holds because 2 > 1, while 1.4 against 1.5 fails on the minor
// number.
bool AtLeast(int major, int minor, int wantMajor, int wantMinor)
{
    return major > wantMajor || (major == wantMajor && minor >= wantMinor);
}

}  // namespace gl_functions_detail

bool GLFunctions::HasExtension(const std::string& extensions, const char* name)
{
    const size_t length = std::strlen(name);
    // An empty name would be found at every position.
    if (length == 0)
        return false;
    size_t at = 0;
    // Only a whole space-separated name counts: searching "GL_ARB_texture_float" in
    // "GL_ARB_texture_float_x" fails endsWord and the search moves on past that hit.
    while ((at = extensions.find(name, at)) != std::string::npos) {
        const bool startsWord = at == 0 || extensions[at - 1] == ' ';
        const bool endsWord = at + length == extensions.size() || extensions[at + length] == ' ';
        if (startsWord && endsWord)
            return true;
        at += length;
    }
    return false;
}

void GLFunctions::ParseVersion(const char* text, int& major, int& minor)
{
    major = 0;
    minor = 0;
    // "2.1.2 extra" gives 2 and 1, while text without a leading "number.number", or with a
    // negative part, gives 0.0, which meets no feature's version.
    if (!text || std::sscanf(text, "%d.%d", &major, &minor) != 2 || major < 0 || minor < 0) {
        major = 0;
        minor = 0;
    }
}

void GLFunctions::Load(Resolver resolve)
{
    GetString = reinterpret_cast<decltype(GetString)>(resolve("glGetString"));
    // GetIntegerv may stay null; it is used only when present.
    GetIntegerv = reinterpret_cast<decltype(GetIntegerv)>(resolve("glGetIntegerv"));
    if (!GetString)
        throw Exception("The following extensions were not detected: glGetString ");
    int major = 0;
    int minor = 0;
    ParseVersion(reinterpret_cast<const char*>(GetString(GL_VERSION)), major, minor);

    std::string extensions;
    // Core profiles return null for GL_EXTENSIONS here, which leads to the indexed query below.
    if (const GLubyte* list = GetString(GL_EXTENSIONS)) {
        extensions = reinterpret_cast<const char*>(list);
    } else if (auto getStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(resolve("glGetStringi"));
               getStringi && GetIntegerv && major >= 3) {
        // Core profiles list their extensions one by one.
        GLint count = 0;
        GetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            if (const GLubyte* name = getStringi(GL_EXTENSIONS, static_cast<GLuint>(i))) {
                extensions += reinterpret_cast<const char*>(name);
                // The separating space is what HasExtension's word-boundary checks rely on.
                extensions += ' ';
            }
        }
    }
    // When neither query gives a list, the string stays empty and only the core version decides
    // each feature.
    Resolve(resolve, major, minor, extensions);
}

void GLFunctions::Resolve(Resolver resolve, int major, int minor, const std::string& extensions)
{
    using namespace gl_functions_detail;
    majorVersion = major;
    minorVersion = minor;

    // The suffix each feature is resolved under, or null when the context lacks it.
    const char* suffix[GLFeatureCount];
    for (int f = 0; f < GLFeatureCount; ++f) {
        const FeatureSource& source = featureSources[f];
        suffix[f] = nullptr;
        // The core version wins even when an extension for the feature is also listed.
        if (AtLeast(major, minor, source.major, source.minor)) {
            suffix[f] = "";
            continue;
        }
        // The first extension listed that the context has wins, so the order of a row sets the
        // preference.
        for (int e = 0; e < 3 && source.extensions[e]; ++e) {
            if (HasExtension(extensions, source.extensions[e])) {
                suffix[f] = source.suffixes[e];
                break;
            }
        }
    }

    std::string missing;
    // Returns null instead of throwing so every missing name is gathered. A feature the context
    // lacks records the bare name; a feature present whose function does not resolve records the
    // suffixed name.
    auto resolveOne = [&](GLFeature feature, const char* name) -> void* {
        if (!suffix[feature]) {
            missing += name;
            missing += ' ';
            return nullptr;
        }
        const std::string full = std::string(name) + suffix[feature];
        void* address = resolve(full.c_str());
        if (!address) {
            missing += full;
            missing += ' ';
        }
        return address;
    };
// Each entry of the function list becomes one assignment of its member from resolveOne.
#define NIMBREL_GL_RESOLVE(feature, member, name, type) \
    member = reinterpret_cast<decltype(member)>(resolveOne(feature, #name));
    NIMBREL_GL_FUNCTIONS(NIMBREL_GL_RESOLVE)
#undef NIMBREL_GL_RESOLVE

    hasNVFloatBuffer = HasExtension(extensions, "GL_NV_float_buffer");
    // Float textures come from 3.0 or from the extension.
    hasFloatTextures = AtLeast(major, minor, 3, 0) || HasExtension(extensions, "GL_ARB_texture_float");
    hasRedTextures = AtLeast(major, minor, 3, 0) || HasExtension(extensions, "GL_ARB_texture_rg");
    // One float channel on a 2D texture: red where the driver has red textures, luminance
    // (which samples as red too) where it has only the float formats.
    hasSingleChannelFloat = hasFloatTextures;
    // S3TC comes only from the extension, whatever the version.
    hasS3TC = HasExtension(extensions, "GL_EXT_texture_compression_s3tc");

    // Thrown after all flags are set; the members that did resolve keep their addresses.
    if (!missing.empty())
        throw Exception(String("The following extensions were not detected: ") + missing.c_str());
}

}  // namespace Nimbrel::Graphics
