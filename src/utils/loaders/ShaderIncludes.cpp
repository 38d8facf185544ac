/*
 * Expands #include lines in shader source by loading each named file through the resource proxy
 * and splicing it in recursively. #line directives keep each file's own line numbers in compiler
 * messages. A chain of the files being expanded guards against include cycles and against nesting
 * deeper than MaxDepth, and every failure names the file and line.
 */
#include "utils/loaders/ShaderIncludes.h"

#include "core/Exception.h"
#include "utils/Resource.h"

#include <string>
#include <vector>

namespace Nimbrel::Utils::Loaders {

namespace shader_includes_detail {

constexpr int MaxDepth = 32;

// The folder part of a descriptor, with its trailing '/' ("" for none).
std::string FolderOf(const std::string& descriptor)
{
    size_t slash = descriptor.rfind('/');
    return slash == std::string::npos ? std::string() : descriptor.substr(0, slash + 1);
}

// The name of an include line ("" when the line is no include); malformed set when the line
// is one but its name is not quoted.
std::string IncludedName(const std::string& line, bool& malformed)
{
    // The word must follow '#', with only spaces or tabs before and between them. The name sits in
    // quotes or angle brackets and must not be empty, so "#include <>" counts as malformed.
    malformed = false;
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return std::string();
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0)
        return std::string();
    at = line.find_first_not_of(" \t", at + 7);
    char close = at == std::string::npos ? 0 : line[at] == '"' ? '"' : line[at] == '<' ? '>' : 0;
    size_t end = close ? line.find(close, at + 1) : std::string::npos;
    if (end == std::string::npos || end == at + 1) {
        malformed = true;
        return std::string();
    }
    return line.substr(at + 1, end - at - 1);
}

void Expand(const std::string& text, const std::string& descriptor, ResourceProxy* proxy,
            std::vector<std::string>& chain, std::string& output)
{
    // The chain holds the top file too, so a file 32 includes deep is refused.
    if (int(chain.size()) > MaxDepth)
        throw Exception(String((descriptor + ": includes are nested more than " + std::to_string(MaxDepth) +
                                " levels deep").c_str()));
    int line = 0;
    // The <= lets the text after the last newline count as a line. For text ending in a newline
    // that line is empty and adds nothing, so the output keeps the input's line breaks.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        std::string current = text.substr(start, end - start);
        start = end + 1;
        ++line;
        bool malformed = false;
        std::string name = IncludedName(current, malformed);
        std::string where = descriptor + "(" + std::to_string(line) + "): ";
        if (malformed)
            throw Exception(String((where + "#include needs a file name in quotes").c_str()));
        if (name.empty()) {
            output += current;
            if (end < text.size())
                output += '\n';
            continue;
        }
        // A leading '/' resolves from the resource root; any other name resolves from the
        // including file's folder, so "common/light.glsl" in "shaders/lit.frag" becomes
        // "shaders/common/light.glsl".
        std::string included = name[0] == '/' ? name.substr(1) : FolderOf(descriptor) + name;
        for (const std::string& open : chain)
            if (open == included)
                throw Exception(String((where + "\"" + name + "\" includes itself").c_str()));
        std::string body;
        try {
            Resource<String, ResourceType::String> source(proxy, String(included.c_str()));
            body = source->CStr();
        } catch (const Exception& error) {
            throw Exception(String((where + "\"" + name + "\" could not be included: " + error.GetMessage().CStr()).c_str()));
        }
        chain.push_back(included);
        output += "#line 1\n";
        Expand(body, included, proxy, chain, output);
        chain.pop_back();
        if (output.empty() || output.back() != '\n')
            output += '\n';
        output += "#line " + std::to_string(line + 1) + "\n";
    }
}

}  // namespace shader_includes_detail

String ShaderIncludes::Expand(const String& text, const String& descriptor, ResourceProxy* proxy)
{
    std::string source(text.CStr(), size_t(text.Length()));
    // Text that never contains the word is returned unchanged, without copying.
    if (source.find("include") == std::string::npos)
        return text;
    std::vector<std::string> chain = {descriptor.CStr()};
    std::string output;
    output.reserve(source.size());
    shader_includes_detail::Expand(source, descriptor.CStr(), proxy, chain, output);
    return String(output.c_str(), int(output.size()));
}

}  // namespace Nimbrel::Utils::Loaders
