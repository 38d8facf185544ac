/*
 * Source-to-source rewrites on Cg text, each returning a new string. LenientDirectives works line
 * by line on the raw text and drops stray words after conditional directives. The other two
 * rewrites tokenize with CGSourceTokens and record CGSourceEdits at byte offsets into the original
 * source. Those edits are applied together at the end, so recording one never moves another; when
 * nothing was recorded the source is returned as is. CLikeInitialisers turns array constructors
 * and flat vector-array lists into brace form. UnreachableFunctionsRemoved blanks out functions
 * the entry point cannot reach by name.
 */
#include "graphics/gl/CGSourceRewrites.h"

#include "graphics/gl/CGSourceTokens.h"

#include <cctype>
#include <map>
#include <set>
#include <vector>

namespace Nimbrel::Graphics {

namespace cg_source_rewrites_detail {

// The numeric width of a float, half, fixed or int vector or matrix type word (float3 is 3,
// float2x3 is 6); 0 for anything else.
int ComponentCount(const std::string& type)
{
    // Bases are tried in order, and a prefix match with an unusable rest falls through to the next
    // base. "float2x3" leaves rest "2x3" and gives 6, "vec3" gives 3, and "float" or "float5" give
    // 0.
    for (const char* base : {"float", "half", "fixed", "int", "double", "bool", "vec"}) {
        size_t length = std::string(base).size();
        if (type.compare(0, length, base) != 0)
            continue;
        std::string rest = type.substr(length);
        if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4')
            return rest[0] - '0';
        if (rest.size() == 3 && rest[1] == 'x' && rest[0] >= '1' && rest[0] <= '4' && rest[2] >= '1' && rest[2] <= '4')
            return (rest[0] - '0') * (rest[2] - '0');
    }
    return 0;
}

}  // namespace cg_source_rewrites_detail

std::string CGSourceRewrites::LenientDirectives(const std::string& source)
{
    std::string text;
    text.reserve(source.size());
    // Each line is copied back with its newline, and a last line without one stays without one.
    // Text therefore changes only where directive words are dropped.
    for (size_t start = 0; start < source.size();) {
        size_t end = source.find('\n', start);
        end = end == std::string::npos ? source.size() : end;
        std::string line = source.substr(start, end - start);
        size_t at = line.find_first_not_of(" \t");
        if (at != std::string::npos && line[at] == '#') {
            size_t word = line.find_first_not_of(" \t", at + 1);
            // The directive word ends at a blank or a slash, so "#endif//x" reads as "endif" with
            // wordEnd at the slash.
            size_t wordEnd = word == std::string::npos ? std::string::npos : line.find_first_of(" \t/", word);
            std::string directive =
                word == std::string::npos ? std::string() : line.substr(word, wordEnd == std::string::npos ? std::string::npos : wordEnd - word);
            size_t keep = std::string::npos;  // where the words to drop start
            // For #ifdef and #ifndef, the kept part runs through the macro name, so "#ifdef FOO
            // bar" loses " bar". With no name after the word, keep stays npos and the line is
            // untouched.
            if ((directive == "ifdef" || directive == "ifndef") && wordEnd != std::string::npos) {
                size_t name = line.find_first_not_of(" \t", wordEnd);
                if (name != std::string::npos) {
                    size_t nameEnd = name;
                    while (nameEnd < line.size() &&
                           (std::isalnum(static_cast<unsigned char>(line[nameEnd])) || line[nameEnd] == '_'))
                        ++nameEnd;
                    keep = nameEnd;
                }
            } else if ((directive == "else" || directive == "endif") && wordEnd != std::string::npos) {
                // For #else and #endif everything after the word goes, so "#endif FOO" becomes
                // "#endif".
                keep = wordEnd;
            }
            // A line ending in a backslash continues onto the next one and is left whole. A line
            // with nothing after the kept part is also left as it is.
            if (keep != std::string::npos && keep < line.size() && line.back() != '\\') {
                // A block comment that starts on the line may go on past it: keep it.
                size_t comment = line.find("/*", keep);
                line = line.substr(0, keep) + (comment == std::string::npos ? std::string() : " " + line.substr(comment));
            }
        }
        text += line;
        if (end < source.size())
            text += '\n';
        // end + 1 steps past the newline; on the last line it reaches or passes size and the loop
        // stops.
        start = end + 1;
    }
    return text;
}

std::string CGSourceRewrites::CLikeInitialisers(const std::string& source)
{
    using namespace cg_source_rewrites_detail;
    CGSourceTokens tokens(source);
    CGSourceEdits edits;
    // Both patterns look at up to four tokens from i, so the loop stops while four remain.
    for (size_t i = 0; i + 3 < tokens.Count(); ++i) {
        // TYPE [ N? ] ( ... ): the constructor becomes a brace list.
        if (tokens[i].identifier && tokens[i + 1].text == "[") {
            size_t close = tokens.Closing(i + 1);
            // The brackets may hold at most one token ("[]" or "[N]") and must be followed by "(".
            // The type must open an initialiser: it comes first, or after "=", "," or "{". "=
            // float3[2](a, b)" matches; a plain declaration does not.
            if (close + 1 < tokens.Count() && close <= i + 3 && tokens[close + 1].text == "(" &&
                (i == 0 || tokens[i - 1].text == "=" || tokens[i - 1].text == "," || tokens[i - 1].text == "{")) {
                size_t end = tokens.Closing(close + 1);
                if (end < tokens.Count()) {
                    size_t from = tokens[i].offset;
                    size_t to = tokens[close + 1].offset + 1;
                    // Everything from the type through "(" becomes spaces ending in "{", so
                    // lengths, offsets and line numbers stay. "float3[2](" (10 characters) becomes
                    // nine spaces and "{".
                    edits.Replace(from, to - from, std::string(to - from - 1, ' ') + "{");
                    // The matching ")" becomes "}", giving "{a, b}".
                    edits.Replace(tokens[end].offset, 1, "}");
                    // Resuming just after the "(" lets nested constructors inside the list be
                    // rewritten too.
                    i = close + 1;
                    continue;
                }
            }
        }
        // TYPE NAME [ N ] = { flat list }: the elements of a vector type get their own braces.
        if (!tokens[i].identifier || !tokens[i + 1].identifier || tokens[i + 2].text != "[")
            continue;
        // Only element types of width 2 or more are grouped. "float" gives 0 and "float1" gives 1,
        // so their lists stay flat.
        int width = ComponentCount(tokens[i].text);
        size_t sizeClose = tokens.Closing(i + 2);
        if (width < 2 || sizeClose + 2 >= tokens.Count() || tokens[sizeClose + 1].text != "=" ||
            tokens[sizeClose + 2].text != "{")
            continue;
        size_t open = sizeClose + 2;
        size_t close = tokens.Closing(open);
        if (close >= tokens.Count())
            continue;
        // The top-level items of the list, which must all be plain values.
        std::vector<std::pair<size_t, size_t>> items;
        size_t start = open + 1;
        int nesting = 0;
        bool flat = true;
        // j runs through the closing brace so the last item is closed there. Brackets and
        // parentheses raise the nesting, so commas inside calls or indices do not split items. Any
        // inner "{" marks the list as already structured.
        for (size_t j = open + 1; j <= close; ++j) {
            const std::string& text = tokens[j].text;
            if (text == "{")
                flat = false;
            if (text == "(" || text == "[")
                ++nesting;
            else if (text == ")" || text == "]")
                --nesting;
            if ((text == "," && nesting == 0) || j == close) {
                // An empty item, such as after a trailing comma, has j == start and is not
                // recorded.
                if (j > start)
                    items.emplace_back(start, j - 1);
                start = j + 1;
            }
        }
        // Groups are made only from more than one item in a whole number of groups. "float3 v[2] =
        // {1,2,3,4,5,6}" has six items and becomes "{{1,2,3},{4,5,6}}". Five items would be left
        // as written.
        if (!flat || items.size() <= 1 || items.size() % size_t(width) != 0)
            continue;
        for (size_t item = 0; item < items.size(); item += size_t(width)) {
            // Braces go before the group's first token and right after its last token's text, at
            // original offsets.
            edits.Insert(tokens[items[item].first].offset, "{");
            const CGSourceTokens::Token& last = tokens[items[item + size_t(width) - 1].second];
            edits.Insert(last.offset + last.text.size(), "}");
        }
        // Scanning resumes after the list, so its contents are not matched again.
        i = close;
    }
    return edits.Empty() ? source : edits.Apply(source);
}

std::string CGSourceRewrites::UnreachableFunctionsRemoved(const std::string& source, const std::string& entryPoint)
{
    using namespace cg_source_rewrites_detail;
    CGSourceTokens tokens(source);
    std::vector<CGSourceFunction> functions = CGSourceFunctions(tokens);
    // Overloads share a name, so they are reached and kept together.
    std::map<std::string, std::vector<const CGSourceFunction*>> byName;
    for (const CGSourceFunction& function : functions)
        byName[function.name].push_back(&function);
    std::set<std::string> reached;
    // A worklist walk from the entry point, with each name handled once through reached. A name
    // with no definition is marked reached but has no body to scan.
    std::vector<std::string> pending = {entryPoint};
    while (!pending.empty()) {
        std::string name = pending.back();
        pending.pop_back();
        if (!reached.insert(name).second)
            continue;
        auto found = byName.find(name);
        if (found == byName.end())
            continue;
        for (const CGSourceFunction* function : found->second)
            for (size_t i = function->open; i < function->end && i < tokens.Count(); ++i)
                if (tokens[i].identifier && byName.count(tokens[i].text) && !reached.count(tokens[i].text))
                    pending.push_back(tokens[i].text);
    }
    CGSourceEdits edits;
    for (const CGSourceFunction& function : functions) {
        // A function stays if it was reached, or if its body has no closing brace (end equals
        // Count).
        if (reached.count(function.name) || function.end >= tokens.Count())
            continue;
        // The span runs from the declaration's first token through its closing brace. CGBlankedOut
        // keeps the span's length and newlines, so later offsets and line numbers do not move.
        size_t from = tokens[function.first].offset;
        size_t to = tokens[function.end].offset + 1;
        edits.Replace(from, to - from, CGBlankedOut(source.substr(from, to - from)));
    }
    return edits.Empty() ? source : edits.Apply(source);
}

}  // namespace Nimbrel::Graphics
