/*
 * A light tokenizer for Cg source, plus the helpers built on its tokens. The constructor scans
 * once and skips blanks, comments, string literals and whole preprocessor lines. For each
 * remaining token it records the byte offset, line, brace depth and whether it is a word, then
 * pairs brackets so that Closing is a plain lookup. CGSourceFunctions finds top-level function
 * definitions from those tokens. CGSourceEdits collects replacements at original offsets and
 * applies them from the back. CGBlankedOut blanks text while keeping directive lines and newlines.
 */
#include "graphics/gl/CGSourceTokens.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace Nimbrel::Graphics {

namespace cg_source_tokens_detail {

bool IsWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The first token of the top-level declaration that holds the token at index.
size_t DeclarationStart(const CGSourceTokens& tokens, size_t index)
{
    // Walks back until the token before is a top-level ";", "{" or "}". After a previous function,
    // "static float4 f(" therefore starts at "static"; index 0 stays 0.
    while (index > 0) {
        const CGSourceTokens::Token& before = tokens[index - 1];
        if (before.depth == 0 && (before.text == ";" || before.text == "}" || before.text == "{"))
            break;
        --index;
    }
    return index;
}

}  // namespace cg_source_tokens_detail

CGSourceTokens::CGSourceTokens(const std::string& source)
{
    using cg_source_tokens_detail::IsWordCharacter;
    int line = 1;
    int depth = 0;
    // True while only blanks have been seen on the current line, so "#" counts as a directive only
    // in that position.
    bool lineStart = true;
    size_t at = 0;
    const size_t size = source.size();
    while (at < size) {
        char c = source[at];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++at;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
            continue;
        }
        if (c == '/' && at + 1 < size && source[at + 1] == '/') {
            while (at < size && source[at] != '\n')
                ++at;
            continue;
        }
        // An unclosed block comment runs to the end, and min keeps at from passing size. Newlines
        // inside are counted so that later tokens keep correct line numbers.
        if (c == '/' && at + 1 < size && source[at + 1] == '*') {
            at += 2;
            while (at < size && !(source[at] == '*' && at + 1 < size && source[at + 1] == '/')) {
                line += source[at] == '\n';
                ++at;
            }
            at = std::min(size, at + 2);
            continue;
        }
        if (c == '#' && lineStart) {
            // The directive and its continuation lines.
            while (at < size && source[at] != '\n') {
                // An escaped newline extends the directive. The line count advances and the
                // newline is stepped over, so the loop ends only at an unescaped one.
                if (source[at] == '\\' && at + 1 < size && source[at + 1] == '\n') {
                    ++line;
                    ++at;
                }
                ++at;
            }
            continue;
        }
        lineStart = false;
        // String literals are skipped rather than tokenized. A backslash skips the next character,
        // and an unterminated literal stops at the end of its line.
        if (c == '"') {
            ++at;
            while (at < size && source[at] != '"' && source[at] != '\n')
                at += source[at] == '\\' ? 2 : 1;
            at = std::min(size, at + 1);
            continue;
        }
        Token token;
        token.offset = at;
        token.line = line;
        if (IsWordCharacter(c)) {
            size_t end = at;
            // A word starting with a digit is a number, and it also takes in dots and a sign
            // directly after e or E. "1.5e-3f" is one token; "x-1" still splits at the minus.
            bool number = std::isdigit(static_cast<unsigned char>(c));
            while (end < size && (IsWordCharacter(source[end]) ||
                                  (number && (source[end] == '.' ||
                                              ((source[end] == '+' || source[end] == '-') &&
                                               (source[end - 1] == 'e' || source[end - 1] == 'E'))))))
                ++end;
            token.text = source.substr(at, end - at);
            token.identifier = !number;
            at = end;
        } else if (c == '.' && at + 1 < size && std::isdigit(static_cast<unsigned char>(source[at + 1]))) {
            size_t end = at + 1;
            while (end < size && (IsWordCharacter(source[end]) || source[end] == '.'))
                ++end;
            token.text = source.substr(at, end - at);
            at = end;
        } else {
            // Two-character operators are matched as one token; any other character becomes a
            // single-character token.
            static const char* const pairs[] = {"==", "!=", "<=", ">=", "+=", "-=", "*=", "/=", "%=", "&=", "|=",
                                                "^=", "++", "--", "&&", "||", "<<", ">>", "::"};
            token.text = std::string(1, c);
            for (const char* pair : pairs)
                if (source.compare(at, 2, pair) == 0)
                    token.text = pair;
            at += token.text.size();
        }
        // "}" is given the depth outside its block, the same as its "{". Depth never drops below
        // zero on unmatched braces. In "void f() { x; }", both braces have depth 0 and x has 1.
        if (token.text == "}")
            depth = std::max(depth - 1, 0);
        token.depth = depth;
        if (token.text == "{")
            ++depth;
        tokens.push_back(std::move(token));
    }
    // Each bracket's partner, found once so that asking is cheap however often it is asked.
    closing.assign(tokens.size(), tokens.size());
    // One stack per kind, so "(", "[" and "{" are paired independently. An opener with no partner
    // keeps tokens.size().
    std::vector<size_t> open[3];
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& text = tokens[i].text;
        if (text.size() != 1)
            continue;
        for (int kind = 0; kind < 3; ++kind) {
            if (text[0] == "([{"[kind]) {
                open[kind].push_back(i);
            } else if (text[0] == ")]}"[kind] && !open[kind].empty()) {
                closing[open[kind].back()] = i;
                open[kind].pop_back();
            }
        }
    }
}

size_t CGSourceTokens::Closing(size_t index) const
{
    // Out-of-range indices and unmatched openers both give Count(), so callers detect failure by
    // comparing against Count().
    return index < closing.size() ? closing[index] : tokens.size();
}

void CGSourceEdits::Replace(size_t offset, size_t length, std::string text)
{
    // Edits are only recorded here; their offsets refer to the unedited source.
    edits.push_back({offset, length, std::move(text)});
}

std::string CGSourceEdits::Apply(const std::string& source) const
{
    std::vector<Edit> ordered = edits;
    // Applying from the highest offset down keeps earlier offsets valid. stable_sort keeps edits
    // at one offset in recording order, so of two inserts there the later-recorded text ends up in
    // front. Offsets past the end are skipped, and lengths are clipped to the text.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Edit& a, const Edit& b) { return a.offset > b.offset; });
    std::string text = source;
    for (const Edit& edit : ordered)
        if (edit.offset <= text.size())
            text.replace(edit.offset, std::min(edit.length, text.size() - edit.offset), edit.text);
    return text;
}

bool CGIsSamplerType(const std::string& word)
{
    static const std::set<std::string> samplers = {"sampler",     "sampler1D",   "sampler2D",   "sampler3D",
                                                   "samplerCUBE", "samplerRECT", "sampler1DARRAY",
                                                   "sampler2DARRAY"};
    return samplers.count(word) > 0;
}

std::vector<CGSourceFunction> CGSourceFunctions(const CGSourceTokens& tokens)
{
    std::vector<CGSourceFunction> functions;
    for (size_t i = 0; i + 1 < tokens.Count(); ++i) {
        // Each top-level word directly followed by "(" is a candidate.
        if (!tokens[i].identifier || tokens[i].depth != 0 || tokens[i + 1].text != "(")
            continue;
        size_t close = tokens.Closing(i + 1);
        // After the list: an optional ": SEMANTIC", then the body.
        size_t next = close + 1;
        // Scanning past the list stops at "{" for a definition, or at ";", "(" or "=", which mark
        // something else; only "{" is kept. "float4 main(float2 uv : TEXCOORD0) : COLOR {" reaches
        // "{" past ": COLOR". An unmatched "(" puts next past Count and is skipped.
        while (next < tokens.Count() && tokens[next].text != "{" && tokens[next].text != ";" &&
               tokens[next].text != "(" && tokens[next].text != "=")
            ++next;
        if (next >= tokens.Count() || tokens[next].text != "{")
            continue;
        CGSourceFunction function;
        function.name = tokens[i].text;
        function.nameToken = i;
        function.open = i + 1;
        function.body = next;
        function.end = tokens.Closing(next);
        function.first = cg_source_tokens_detail::DeclarationStart(tokens, i);
        functions.push_back(function);
        // Scanning resumes after the body, so words inside it are never taken as definitions. An
        // unclosed body ends the scan.
        i = function.end < tokens.Count() ? function.end : tokens.Count();
    }
    return functions;
}

std::string CGBlankedOut(const std::string& text)
{
    // Preprocessor lines stay, so that conditionals keep their pairs.
    std::string blank = text;
    // directive turns on at a "#" that is the first non-blank character of a line and lasts until
    // the newline. Every other non-newline character becomes a space, so length and line breaks
    // stay.
    bool directive = false;
    bool lineStart = true;
    for (char& c : blank) {
        if (c == '\n') {
            directive = false;
            lineStart = true;
            continue;
        }
        if (lineStart && c == '#')
            directive = true;
        if (!std::isspace(static_cast<unsigned char>(c)))
            lineStart = false;
        if (!directive)
            c = ' ';
    }
    return blank;
}

}  // namespace Nimbrel::Graphics
