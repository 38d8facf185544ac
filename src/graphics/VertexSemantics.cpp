/*
 * Converts between vertex semantics and their text forms, and parses buffer-mode words.
 * GetStandardSemanticName indexes a fixed table of "N_" names by slot. SemanticFromString scans a
 * word table for a case-sensitive match of the whole string and returns the first entry that
 * matches. BufferModeFromString turns a word's position in its list into the enum value. Any input
 * these functions do not know throws an Exception.
 */
#include "graphics/VertexSemantics.h"

#include "core/Exception.h"

#include <cstring>

namespace Nimbrel::Graphics {

namespace vertex_semantics_detail {

// Indexed by semantic slot, so the order of names follows the slot numbers.
const char* const standardNames[SemanticSlotCount] = {
    "N_POSITION",  "N_BLENDWEIGHTS", "N_BLENDINDICES", "N_COLOR",     "N_NORMAL",    "N_TANGENT",
    "N_BINORMAL",  "N_INSTANCE",     "N_TEXCOORD0",    "N_TEXCOORD1", "N_TEXCOORD2", "N_TEXCOORD3",
    "N_TEXCOORD4", "N_TEXCOORD5",    "N_TEXCOORD6",    "N_TEXCOORD7",
};

struct Word {
    const char* text;
    VertexSemantic semantic;
};

// Several words can lead to one semantic. Bare "TEXCOORD" means slot 0. "TEXTANGENT" and
// "TEXBINORMAL" land on texture coordinates 4 and 5, while "N_TEXTANGENT" and "N_TEXBINORMAL" land
// on Tangent and Binormal.
const Word words[] = {
    {"POSITION", SemanticPosition},       {"NORMAL", SemanticNormal},
    {"COLOR", SemanticColor},             {"TEXCOORD", SemanticTexCoord0},
    {"TEXCOORD0", SemanticTexCoord0},     {"TEXCOORD1", SemanticTexCoord1},
    {"TEXCOORD2", SemanticTexCoord2},     {"TEXCOORD3", SemanticTexCoord3},
    {"TEXCOORD4", SemanticTexCoord4},     {"TEXCOORD5", SemanticTexCoord5},
    {"TEXCOORD6", SemanticTexCoord6},     {"TEXCOORD7", SemanticTexCoord7},
    {"TEXTANGENT", SemanticTexCoord4},    {"TEXBINORMAL", SemanticTexCoord5},
    {"N_POSITION", SemanticPosition},     {"N_BLENDWEIGHTS", SemanticBlendWeights},
    {"N_BLENDINDICES", SemanticBlendIndices}, {"N_COLOR", SemanticColor},
    {"N_NORMAL", SemanticNormal},         {"N_TANGENT", SemanticTangent},
    {"N_BINORMAL", SemanticBinormal},     {"N_INSTANCE", SemanticInstance},
    {"N_TEXCOORD", SemanticTexCoord0},    {"N_TEXCOORD0", SemanticTexCoord0},
    {"N_TEXCOORD1", SemanticTexCoord1},   {"N_TEXCOORD2", SemanticTexCoord2},
    {"N_TEXCOORD3", SemanticTexCoord3},   {"N_TEXCOORD4", SemanticTexCoord4},
    {"N_TEXCOORD5", SemanticTexCoord5},   {"N_TEXCOORD6", SemanticTexCoord6},
    {"N_TEXCOORD7", SemanticTexCoord7},   {"N_TEXTANGENT", SemanticTangent},
    {"N_TEXBINORMAL", SemanticBinormal},
};

}  // namespace vertex_semantics_detail

const char* GetStandardSemanticName(int index)
{
    // Accepts 0 up to SemanticSlotCount - 1; the count itself is rejected.
    if (index < 0 || index >= SemanticSlotCount)
        throw Exception("GetStandardSemanticName(): Semantic index out of range");
    return vertex_semantics_detail::standardNames[index];
}

VertexSemantic SemanticFromString(const String& word)
{
    // Compared over the whole string so that an embedded zero byte never matches.
    for (const vertex_semantics_detail::Word& entry : vertex_semantics_detail::words)
        if (static_cast<size_t>(word.Length()) == std::strlen(entry.text) &&
            std::memcmp(word.CStr(), entry.text, word.Length()) == 0)
            return entry.semantic;
    throw Exception("NGMLoader: unsupported semantic enum");
}

BufferMode BufferModeFromString(const String& word)
{
    const char* modes[] = {"static", "dynamic", "volatile"};
    // The matched index is cast straight to BufferMode, so this list's order must follow the
    // enum's: "dynamic" gives 1.
    for (int i = 0; i < 3; ++i)
        if (static_cast<size_t>(word.Length()) == std::strlen(modes[i]) &&
            std::memcmp(word.CStr(), modes[i], word.Length()) == 0)
            return static_cast<BufferMode>(i);
    throw Exception(String("Unsupported Buffer Mode: ") + word);
}

}  // namespace Nimbrel::Graphics
