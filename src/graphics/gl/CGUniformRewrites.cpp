/*
 * Rewrites Cg source text so that the compile after it accepts three things: sampler parameters of
 * the entry point, globals that functions write or that stand for other samplers, and OpenGL state
 * matrix references. Each public function tokenizes the source with CGSourceTokens and collects
 * changes as offsets in a CGSourceEdits. It returns the source unchanged when nothing applies.
 * Text that goes is replaced by CGBlankedOut of the same span, and insertions add no line breaks.
 * SamplerAliases, FindStructs, SplitParameters, IsWritten and ParseStateMatrix are shared helpers.
 * Unsupported input is refused with a std::runtime_error that names the source line.
 */
#include "graphics/gl/CGUniformRewrites.h"

#include "graphics/gl/CGPrelude.h"
#include "graphics/gl/CGSourceTokens.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace Nimbrel::Graphics {

namespace cg_uniform_rewrites_detail {

// Other names for sampler types: "typedef sampler2D Map;" and "#define MAP sampler2D".
std::set<std::string> SamplerAliases(const std::string& source, const CGSourceTokens& tokens)
{
    std::set<std::string> aliases;
    // The bound keeps i + 3 valid. Only the exact four-token form "typedef TYPE NAME ;" counts,
    // and the aliased word must pass CGIsSamplerType, so a typedef of an alias is not followed.
    for (size_t i = 0; i + 3 < tokens.Count(); ++i)
        if (tokens[i].text == "typedef" && CGIsSamplerType(tokens[i + 1].text) && tokens[i + 2].identifier &&
            tokens[i + 3].text == ";")
            aliases.insert(tokens[i + 2].text);
    // Directives are read line by line from the raw text. The last line may lack a newline, and
    // then start passes source.size() and the loop ends.
    for (size_t start = 0; start < source.size();) {
        size_t end = source.find('\n', start);
        end = end == std::string::npos ? source.size() : end;
        std::string line = source.substr(start, end - start);
        start = end + 1;
        size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line[hash] != '#')
            continue;
        // The directive's words, without the '#'.
        CGSourceTokens directive(line.substr(hash + 1));
        // Exactly three words are required, so a macro with parameters or a longer body is never
        // taken as an alias. A space after the '#' ("# define") still matches, because only the
        // text after the hash is tokenized.
        if (directive.Count() == 3 && directive[0].text == "define" && directive[1].identifier &&
            CGIsSamplerType(directive[2].text))
            aliases.insert(directive[1].text);
    }
    return aliases;
}

// The struct types that hold a sampler, themselves or in a struct member; and those whose
// members carry semantics (varyings).
void FindStructs(const CGSourceTokens& tokens, const std::set<std::string>& samplerAliases,
                 std::set<std::string>& withSamplers, std::set<std::string>& withSemantics)
{
    // For each struct, the first identifier of each member declaration, skipping const and
    // uniform, which is taken as the member's type. memberStart resets after every ';'. Any ':'
    // inside the body, Closing's matching brace excluded, marks the struct as carrying semantics.
    std::map<std::string, std::vector<std::string>> memberTypes;
    for (size_t i = 0; i + 2 < tokens.Count(); ++i) {
        if (tokens[i].text != "struct" || !tokens[i + 1].identifier || tokens[i + 2].text != "{")
            continue;
        const std::string& name = tokens[i + 1].text;
        size_t end = tokens.Closing(i + 2);
        bool memberStart = true;
        for (size_t j = i + 3; j < end && j < tokens.Count(); ++j) {
            const std::string& text = tokens[j].text;
            if (memberStart && tokens[j].identifier && text != "const" && text != "uniform") {
                memberTypes[name].push_back(text);
                memberStart = false;
            }
            if (text == ":")
                withSemantics.insert(name);
            if (text == ";")
                memberStart = true;
        }
    }
    // A struct holds a sampler when one of its member types is one or holds one.
    for (bool changed = true; changed;) {
        // This repeats until a pass adds nothing, so nesting resolves whatever the declaration
        // order. Example: "struct A {B b;}; struct B {sampler2D s;};". The map visits A first and
        // B is not yet known, so only B is added. The second pass adds A, and the third pass
        // changes nothing.
        changed = false;
        for (const auto& [name, types] : memberTypes) {
            if (withSamplers.count(name))
                continue;
            for (const std::string& type : types)
                if (CGIsSamplerType(type) || samplerAliases.count(type) || withSamplers.count(type)) {
                    withSamplers.insert(name);
                    changed = true;
                    break;
                }
        }
    }
}

// One parameter of a list: its tokens from first to last (inclusive) and the comma after it.
struct ParameterSpan {
    size_t first = 0;
    size_t last = 0;
    // Index 0 can never be a comma after a parameter, because the list's "(" comes before any
    // parameter.
    size_t comma = 0;  // 0 when no comma follows
};

// Walks from open + 1 to close inclusive and splits at commas outside nested brackets and at close
// itself. The closing parenthesis at close is not counted, so nesting stays balanced. Empty
// segments are dropped, so "()" yields no spans. Example: "(float a, sampler2D s)" with "(" at o
// gives {o+1, o+2, o+3} and {o+4, o+5, 0}.
std::vector<ParameterSpan> SplitParameters(const CGSourceTokens& tokens, size_t open, size_t close)
{
    std::vector<ParameterSpan> parameters;
    size_t start = open + 1;
    int nesting = 0;
    for (size_t i = open + 1; i <= close && i < tokens.Count(); ++i) {
        const std::string& text = tokens[i].text;
        if (text == "(" || text == "[" || text == "{")
            ++nesting;
        else if ((text == ")" || text == "]" || text == "}") && i != close)
            --nesting;
        if ((text == "," && nesting == 0) || i == close) {
            if (i > start)
                parameters.push_back({start, i - 1, text == "," ? i : 0});
            start = i + 1;
        }
    }
    return parameters;
}

bool IsAssignment(const std::string& text)
{
    // "++" and "--" are here so that a postfix step found after the variable counts as a write.
    // "==" is absent, so a comparison never does.
    static const std::set<std::string> operators = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "++", "--"};
    return operators.count(text) > 0;
}

// Whether the token at index, a use of a variable, is written: assigned to directly, through a
// swizzle or member (".xy =", ".color +="), through an element ("[i] ="), or stepped.
bool IsWritten(const CGSourceTokens& tokens, size_t index)
{
    // A prefix step, as in "++g".
    if (index > 0 && (tokens[index - 1].text == "++" || tokens[index - 1].text == "--"))
        return true;
    size_t at = index + 1;
    // Skips member or swizzle names and whole bracketed indices, so "g[i].x +=" reaches the "+="
    // and counts.
    while (at < tokens.Count()) {
        if (tokens[at].text == "." && at + 1 < tokens.Count() && tokens[at + 1].identifier)
            at += 2;
        else if (tokens[at].text == "[")
            at = tokens.Closing(at) + 1;
        else
            break;
    }
    return at < tokens.Count() && IsAssignment(tokens[at].text);
}

// A reference to an OpenGL state matrix: the expression that reads the engine's automatic
// parameter of the same meaning, that parameter (empty when the reference names no matrix the
// engine has), the reference as written and the token after it.
struct StateMatrix {
    std::string expression;
    std::string uniform;
    std::string written;
    // Index of the first token after the reference. Callers replace up to the token before it and
    // continue from there.
    size_t end = 0;
};

// Reads "glstate.matrix.[FORM.]NAME" (code) or "state.matrix.NAME[.FORM]" (a semantic) from
// the token at first on; NAME is mvp, modelview[0] or projection (a semantic may leave the
// [0] out), FORM inverse, transpose or invtrans. Brackets after another matrix index its rows
// and are not part of the reference.
StateMatrix ParseStateMatrix(const CGSourceTokens& tokens, size_t first, bool code)
{
    // Cg's matrix names mapped to the engine's parameter names, to which "Inverse" may be
    // appended.
    static const std::map<std::string, std::string> matrices = {
        {"mvp", "WorldViewProjection"}, {"modelview", "WorldView"}, {"projection", "Projection"}};
    auto word = [&](size_t at) { return at < tokens.Count() ? tokens[at].text : std::string(); };
    StateMatrix matrix;
    matrix.written = tokens[first].text;
    std::vector<std::string> words;
    bool indexed = false;
    bool badIndex = false;
    size_t at = first + 1;
    // Collects the dot-separated words after the first token. "modelview[k]" is consumed only when
    // k is a single token; any k other than "0" makes the reference unknown.
    while (word(at) == "." && at + 1 < tokens.Count() && tokens[at + 1].identifier) {
        words.push_back(word(at + 1));
        matrix.written += "." + words.back();
        at += 2;
        if (words.back() == "modelview" && word(at) == "[" && word(at + 2) == "]") {
            matrix.written += "[" + word(at + 1) + "]";
            indexed = true;
            badIndex = word(at + 1) != "0";
            at += 3;
        }
    }
    matrix.end = at;
    std::string name, form;
    // The first word must be "matrix", followed by one or two words: at most one matrix name and
    // at most one form, in either order here. The order is checked below.
    bool known = words.size() >= 2 && words.size() <= 3 && words[0] == "matrix" && !badIndex;
    for (size_t i = 1; known && i < words.size(); ++i) {
        if (matrices.count(words[i]) && name.empty())
            name = words[i];
        else if ((words[i] == "inverse" || words[i] == "transpose" || words[i] == "invtrans") && form.empty())
            form = words[i];
        else
            known = false;
    }
    // Code names the form first, a semantic after the matrix; modelview is an array in code.
    if (!known || name.empty() || (words.size() == 3 && (words[1] == name) == code) ||
        (code && name == "modelview" && !indexed))
        return matrix;
    // With three words, code must put the form second and a semantic must put the name second.
    // Code must also index modelview. Example: state.matrix.modelview.invtrans gives uniform
    // "WorldViewInverse" and expression "transpose(WorldViewInverse)".
    matrix.uniform = matrices.at(name) + (form == "inverse" || form == "invtrans" ? "Inverse" : "");
    matrix.expression = form == "transpose" || form == "invtrans" ? "transpose(" + matrix.uniform + ")" : matrix.uniform;
    return matrix;
}

}  // namespace cg_uniform_rewrites_detail

// Each function named entryPoint loses its sampler parameters and its parameters of struct types
// that hold samplers. These become uniform declarations inserted on one line in front of the
// function, so later lines keep their numbers.
std::string CGUniformRewrites::HoistEntrySamplers(const std::string& source, const std::string& entryPoint)
{
    using namespace cg_uniform_rewrites_detail;
    CGSourceTokens tokens(source);
    std::set<std::string> withSamplers, withSemantics;
    const std::set<std::string> aliases = SamplerAliases(source, tokens);
    FindStructs(tokens, aliases, withSamplers, withSemantics);
    CGSourceEdits edits;
    for (const CGSourceFunction& function : CGSourceFunctions(tokens)) {
        if (function.name != entryPoint)
            continue;
        size_t close = tokens.Closing(function.open);
        std::string declarations;
        for (const ParameterSpan& parameter : SplitParameters(tokens, function.open, close)) {
            bool uniform = false;
            size_t at = parameter.first;
            // Leading qualifiers are skipped while at least one more token remains. Only "uniform"
            // is remembered.
            while (at < parameter.last && (tokens[at].text == "uniform" || tokens[at].text == "in" ||
                                           tokens[at].text == "const")) {
                uniform |= tokens[at].text == "uniform";
                ++at;
            }
            const CGSourceTokens::Token& type = tokens[at];
            // A parameter without an identifier name after its type is left alone.
            if (at + 1 > parameter.last || !tokens[at + 1].identifier)
                continue;
            const std::string& name = tokens[at + 1].text;
            bool sampler = CGIsSamplerType(type.text) || aliases.count(type.text) > 0;
            bool holdsSamplers = withSamplers.count(type.text) > 0;
            if (!sampler && !holdsSamplers)
                continue;
            // A non-uniform struct parameter with semantics is varying input. Its samplers cannot
            // be hoisted without also hoisting the varyings, so the source is refused.
            if (holdsSamplers && !uniform && withSemantics.count(type.text))
                throw std::runtime_error("line " + std::to_string(type.line) + ": the parameter \"" + name +
                                         "\" of type " + type.text +
                                         " holds both varyings and samplers, which cannot be split into inputs and uniforms");
            // The declaration: type, name and array sizes, without semantic or initial value.
            std::string declaration = "uniform " + type.text + " " + name;
            // The remaining tokens up to a semantic or initial value are joined without spaces.
            // Example: "s[4] : TEXUNIT0" gives "uniform sampler2D s[4]".
            for (size_t i = at + 2; i <= parameter.last && tokens[i].text != ":" && tokens[i].text != "="; ++i)
                declaration += tokens[i].text;
            declarations += declaration + "; ";
            // The parameter goes, with one comma beside it.
            size_t from = tokens[parameter.first].offset;
            size_t to = tokens[parameter.last].offset + tokens[parameter.last].text.size();
            // One comma goes with the parameter: the one after it, or for the last parameter the
            // one before it. Example: "(float4 p, sampler2D s)" keeps "(float4 p".
            if (parameter.comma)
                to = tokens[parameter.comma].offset + 1;
            else if (parameter.first > function.open + 1 && tokens[parameter.first - 1].text == ",")
                from = tokens[parameter.first - 1].offset;
            edits.Replace(from, to - from, CGBlankedOut(source.substr(from, to - from)));
        }
        if (!declarations.empty())
            edits.Insert(tokens[function.first].offset, declarations);
    }
    return edits.Empty() ? source : edits.Apply(source);
}

// Each top-level global that a function writes is renamed with CGPrelude::Mangle. Right after its
// ';' comes a static of the original name and type, initialised from the mangled one, so the
// function bodies write the static copy.
std::string CGUniformRewrites::PrivateCopiesOfWrittenGlobals(const std::string& source)
{
    using namespace cg_uniform_rewrites_detail;
    CGSourceTokens tokens(source);
    std::vector<CGSourceFunction> functions = CGSourceFunctions(tokens);
    // Top-level declarations outside functions: "TYPE NAME ... ;" without storage words.
    struct Global {
        size_t nameToken;
        size_t end;  // its ';'
        std::string type;
    };
    std::map<std::string, Global> globals;
    size_t nextFunction = 0;
    for (size_t i = 0; i < tokens.Count();) {
        // A whole function is skipped once i reaches its first token. nextFunction then points at
        // the next function.
        if (nextFunction < functions.size() && i >= functions[nextFunction].first) {
            i = functions[nextFunction++].end + 1;
            continue;
        }
        size_t end = i;
        // Finds the top-level ';' that ends this declaration. It jumps over brace blocks such as
        // initialiser lists and stops early at the next function's start.
        while (end < tokens.Count() && !(tokens[end].depth == 0 && tokens[end].text == ";") &&
               !(nextFunction < functions.size() && end >= functions[nextFunction].first))
            end = tokens[end].text == "{" ? tokens.Closing(end) : end + 1;
        // No ';' was found before a function or the end, so scanning resumes there.
        if (end >= tokens.Count() || tokens[end].text != ";") {
            i = end;
            continue;
        }
        // A candidate starts with TYPE NAME. Storage words and sampler types are excluded, and so
        // is "NAME (" (a prototype). Example: "float4 tint = {1,0,0,1};" records tint with type
        // float4 and its ';'.
        bool plain = i + 1 < end && tokens[i].identifier && tokens[i + 1].identifier;
        static const std::set<std::string> storage = {"uniform", "static", "const", "extern", "struct",
                                                      "typedef", "shared", "volatile", "in", "out"};
        if (plain && !storage.count(tokens[i].text) && !CGIsSamplerType(tokens[i].text) &&
            (i + 2 >= end || tokens[i + 2].text != "("))
            globals[tokens[i + 1].text] = {i + 1, end, tokens[i].text};
        i = end + 1;
    }
    std::set<std::string> written;
    // A use counts when it is not a member after '.' and not preceded by an identifier. The second
    // rule excludes a local declaration reusing the name, as in "float4 tint = ...".
    for (const CGSourceFunction& function : functions)
        for (size_t i = function.body; i < function.end && i < tokens.Count(); ++i)
            if (tokens[i].identifier && globals.count(tokens[i].text) && tokens[i - 1].text != "." &&
                !tokens[i - 1].identifier && IsWritten(tokens, i))
                written.insert(tokens[i].text);
    CGSourceEdits edits;
    for (const std::string& name : written) {
        const Global& global = globals[name];
        std::string mangled = CGPrelude::Mangle(name);
        edits.Replace(tokens[global.nameToken].offset, name.size(), mangled);
        // The array sizes are kept and the semantic and initial value are dropped. For "float4
        // tint[2] : C0 = ...;" the suffix is "[2]".
        std::string suffix;
        for (size_t i = global.nameToken + 1; i < global.end && tokens[i].text != "=" && tokens[i].text != ":"; ++i)
            suffix += tokens[i].text;
        // Inserted after the ';' on the same line, so no line numbers shift.
        edits.Insert(tokens[global.end].offset + 1, " static " + global.type + " " + name + suffix + " = " + mangled + ";");
    }
    return edits.Empty() ? source : edits.Apply(source);
}

// A sampler global whose only writes are plain "NAME = OTHER;" statements from a single other
// sampler global is replaced by that sampler. Its assignments and declaration go, and the sampler
// it stands for is declared at the earliest position among them.
std::string CGUniformRewrites::AssignedSamplerGlobals(const std::string& source)
{
    using namespace cg_uniform_rewrites_detail;
    CGSourceTokens tokens(source);
    const std::set<std::string> aliases = SamplerAliases(source, tokens);
    // Top-level sampler declarations, "[uniform] TYPE NAME [: SEMANTIC];": each one's tokens.
    struct Declaration {
        size_t first;
        size_t end;  // its ';'
    };
    std::map<std::string, Declaration> samplers;
    for (size_t i = 0; i + 2 < tokens.Count(); ++i) {
        // i must begin a top-level declaration. At top level, the token before it must be ';' or
        // '}', or i must be the first token.
        if (tokens[i].depth != 0 || (i > 0 && tokens[i - 1].depth == 0 && tokens[i - 1].text != ";" &&
                                     tokens[i - 1].text != "}"))
            continue;
        size_t at = tokens[i].text == "uniform" ? i + 1 : i;
        if (at + 2 >= tokens.Count() || !(CGIsSamplerType(tokens[at].text) || aliases.count(tokens[at].text)) ||
            !tokens[at + 1].identifier)
            continue;
        size_t end = at + 2;
        // An optional ": SEMANTIC" is two tokens. A ';' must follow, so array sizes and initial
        // values exclude a declaration.
        if (tokens[end].text == ":" && end + 2 < tokens.Count() && tokens[end + 1].identifier)
            end += 2;
        if (tokens[end].text == ";")
            samplers[tokens[at + 1].text] = {i, end};
    }
    // In function bodies: "NAME = SOURCE;" statements by global, and writes of any other form.
    std::map<std::string, std::set<std::string>> sources;
    std::map<std::string, std::vector<size_t>> statements;
    std::set<std::string> otherwiseWritten;
    const std::vector<CGSourceFunction> functions = CGSourceFunctions(tokens);
    for (const CGSourceFunction& function : functions)
        for (size_t i = function.body + 1; i < function.end; ++i) {
            if (!tokens[i].identifier || !samplers.count(tokens[i].text) || tokens[i - 1].text == "." ||
                !IsWritten(tokens, i))
                continue;
            // Plain means exactly "NAME = OTHER ;" as a whole statement, where OTHER is also a
            // top-level sampler. Compound, indexed or member writes go to otherwiseWritten and
            // disqualify NAME.
            const bool plain = i + 3 <= function.end && tokens[i + 1].text == "=" && samplers.count(tokens[i + 2].text) &&
                               tokens[i + 3].text == ";" && (tokens[i - 1].text == ";" || tokens[i - 1].text == "{" ||
                                                             tokens[i - 1].text == "}" || tokens[i - 1].text == ")");
            if (!plain) {
                otherwiseWritten.insert(tokens[i].text);
                continue;
            }
            sources[tokens[i].text].insert(tokens[i + 2].text);
            statements[tokens[i].text].push_back(i);
        }
    // The globals that stand for one sampler, followed through chains ("a = b; b = decal;").
    std::map<std::string, std::string> target;
    for (const auto& [name, from] : sources)
        if (from.size() == 1 && !otherwiseWritten.count(name))
            target[name] = *from.begin();
    // Chains are followed for up to 64 steps, so with "a = b; b = decal;" a resolves to decal. A
    // name still mapped afterwards, or one leading back to itself, is part of a cycle and is
    // cleared.
    for (auto& [name, to] : target) {
        for (int steps = 0; target.count(to) && steps < 64; ++steps)
            to = target[to];
        if (target.count(to) || to == name)
            to.clear();  // a cycle: left as it is
    }
    // Cleared entries are dropped. With none left, the source is returned unchanged.
    std::erase_if(target, [](const auto& entry) { return entry.second.empty(); });
    if (target.empty())
        return source;

    CGSourceEdits edits;
    auto blank = [&](size_t from, size_t to) { edits.Replace(from, to - from, CGBlankedOut(source.substr(from, to - from))); };
    // The four tokens of each removed assignment are recorded so that the renaming pass below
    // leaves them alone.
    std::set<size_t> gone;  // the tokens of the assignments that go
    for (const auto& [name, indices] : statements)
        if (target.count(name))
            for (size_t i : indices) {
                // An empty statement in its place: it may be the body of an if or a loop.
                const size_t from = tokens[i].offset, to = tokens[i + 3].offset + 1;
                edits.Replace(from, to - from, ";" + CGBlankedOut(source.substr(from + 1, to - from - 1)));
                gone.insert({i, i + 1, i + 2, i + 3});
            }
    for (const CGSourceFunction& function : functions)
        for (size_t i = function.open; i < function.end; ++i) {
            auto found = target.find(tokens[i].text);
            if (tokens[i].identifier && found != target.end() && tokens[i - 1].text != "." && !gone.count(i))
                edits.Replace(tokens[i].offset, tokens[i].text.size(), found->second);
        }
    // Each assigned sampler is declared where the first of it and its stand-ins was.
    std::map<std::string, size_t> firstDeclared;
    // Example: "uniform sampler2D a; uniform sampler2D decal;" with a standing for decal gives at
    // = first(a). decal's declaration then moves to where a was, so code between the two that used
    // a sees decal declared.
    for (const auto& [name, to] : target) {
        size_t at = std::min(samplers[name].first, samplers[to].first);
        firstDeclared[to] = firstDeclared.count(to) ? std::min(firstDeclared[to], at) : at;
    }
    for (const auto& [name, to] : target) {
        const Declaration& declaration = samplers[name];
        blank(tokens[declaration.first].offset, tokens[declaration.end].offset + 1);
    }
    // A target already declared first stays put. Otherwise its original text is copied in front of
    // token at and its own span is blanked.
    for (const auto& [to, at] : firstDeclared) {
        const Declaration& own = samplers[to];
        if (own.first == at)
            continue;
        const size_t from = tokens[own.first].offset, end = tokens[own.end].offset + 1;
        blank(from, end);
        edits.Insert(tokens[at].offset, source.substr(from, end - from) + " ");
    }
    // target is not empty here, so there is always at least one edit to apply.
    return edits.Apply(source);
}

// Both reference forms are rewritten to read the engine's parameters. Every parameter used goes
// into declarations unless the source already declares it at top level; the caller places
// declarations after the prelude.
std::string CGUniformRewrites::StateMatrices(const std::string& source, const std::string& entryPoint,
                                             std::string& declarations)
{
    using namespace cg_uniform_rewrites_detail;
    CGSourceTokens tokens(source);
    CGSourceEdits edits;
    std::set<std::string> used;
    auto refuse = [](const CGSourceTokens::Token& at, const std::string& what) {
        return std::runtime_error("line " + std::to_string(at.line) + ": " + what +
                                  " is not supported; the matrices mvp, modelview[0] and projection are, also"
                                  " as inverse, transpose and invtrans");
    };
    // References in code: glstate.matrix.[FORM.]NAME.
    for (size_t i = 0; i < tokens.Count(); ++i) {
        // Only the start of a chain counts, never a member named glstate.
        if (tokens[i].text != "glstate" || (i > 0 && tokens[i - 1].text == "."))
            continue;
        StateMatrix matrix = ParseStateMatrix(tokens, i, true);
        if (matrix.uniform.empty())
            throw refuse(tokens[i], matrix.written);
        used.insert(matrix.uniform);
        size_t from = tokens[i].offset;
        size_t to = tokens[matrix.end - 1].offset + tokens[matrix.end - 1].text.size();
        edits.Replace(from, to - from, matrix.expression);
        // Scanning resumes after the reference, so its words are not examined again.
        i = matrix.end - 1;
    }
    // Uniforms bound by semantic: "uniform float4x4 mvp : state.matrix.mvp" as a parameter of
    // the entry point (it becomes a local of the body) or as a global (a static copy).
    std::vector<CGSourceFunction> functions = CGSourceFunctions(tokens);
    // Only the first function named entryPoint gets its state parameters turned into locals.
    const CGSourceFunction* entry = nullptr;
    for (const CGSourceFunction& function : functions)
        if (function.name == entryPoint && !entry)
            entry = &function;
    // Starting at 3 keeps tokens[i - 3] valid.
    for (size_t i = 3; i + 1 < tokens.Count(); ++i) {
        // "TYPE NAME : state." (not "case LABEL: state.x", nor "c ? a : state.x" in code).
        if (tokens[i].text != "state" || tokens[i - 1].text != ":" || tokens[i + 1].text != "." ||
            !tokens[i - 2].identifier || !tokens[i - 3].identifier || tokens[i - 3].text == "case" ||
            tokens[i - 3].text == "return")
            continue;
        StateMatrix matrix = ParseStateMatrix(tokens, i, false);
        if (matrix.uniform.empty())
            throw refuse(tokens[i], matrix.written);
        const CGSourceTokens::Token& name = tokens[i - 2];
        const CGSourceTokens::Token& type = tokens[i - 3];
        used.insert(matrix.uniform);
        std::string local = type.text + " " + name.text + " = " + matrix.expression + ";";
        bool parameter = false;
        // A binding inside some function's parentheses is a parameter. In another function it is
        // left as written. In the entry point the parameter is removed, and the local is inserted
        // just after the body's '{', on the same line.
        for (const CGSourceFunction& function : functions) {
            size_t close = tokens.Closing(function.open);
            if (i <= function.open || i >= close)
                continue;
            parameter = true;
            if (&function != entry)
                break;
            for (const ParameterSpan& span : SplitParameters(tokens, function.open, close)) {
                if (i < span.first || i > span.last)
                    continue;
                size_t from = tokens[span.first].offset;
                size_t to = tokens[span.last].offset + tokens[span.last].text.size();
                if (span.comma)
                    to = tokens[span.comma].offset + 1;
                else if (span.first > function.open + 1 && tokens[span.first - 1].text == ",")
                    from = tokens[span.first - 1].offset;
                edits.Replace(from, to - from, CGBlankedOut(source.substr(from, to - from)));
                edits.Insert(tokens[function.body].offset + 1, " " + local);
            }
            break;
        }
        // Bindings that are neither parameters nor at top level are not rewritten.
        if (parameter || tokens[i].depth != 0)
            continue;
        // A global: the declaration from its first word to its ';' becomes the static copy.
        size_t first = i - 2;
        // Walks back to the declaration's first word, so "uniform" and any other leading words are
        // replaced too.
        while (first > 0 && !(tokens[first - 1].depth == 0 &&
                              (tokens[first - 1].text == ";" || tokens[first - 1].text == "}" || tokens[first - 1].text == "{")))
            --first;
        if (matrix.end >= tokens.Count() || tokens[matrix.end].text != ";")
            throw refuse(tokens[i], "a state binding with an initial value");
        size_t from = tokens[first].offset;
        size_t to = tokens[matrix.end].offset + 1;
        // The declaration's line breaks stay, so the lines after it keep their numbers.
        const std::string replaced = source.substr(from, to - from);
        // Example: "uniform float4x4 mvp : state.matrix.mvp;" becomes "static float4x4 mvp =
        // WorldViewProjection;" followed by as many newlines as the original span held.
        edits.Replace(from, to - from, "static " + local + std::string(size_t(std::count(replaced.begin(), replaced.end(), '\n')), '\n'));
    }
    for (const std::string& uniform : used) {
        bool declared = false;
        // A top-level use of the name after an identifier, such as "float4x4
        // WorldViewProjection;", counts as the source's own declaration. It is checked against the
        // unedited tokens.
        for (size_t i = 1; i < tokens.Count() && !declared; ++i)
            declared = tokens[i].depth == 0 && tokens[i].text == uniform && tokens[i - 1].identifier;
        if (!declared)
            declarations += "uniform float4x4 " + uniform + ";\n";
    }
    return edits.Empty() ? source : edits.Apply(source);
}

}  // namespace Nimbrel::Graphics
