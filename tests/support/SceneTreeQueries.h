#pragma once
// What the scene import tests read back from a built scene, whatever format it came from: a
// node found by type, the tree in one line, the world matrix a node's children see at a time,
// and one vertex attribute of a geometry.

#include "math/Matrix4.h"
#include "utils/Geometry.h"
#include "utils/Scene.h"
#include "utils/State.h"
#include "utils/scenegraph/NameNode.h"
#include "utils/scenegraph/Node.h"

#include <string>
#include <vector>

namespace Nimbrel::Testing {

// The first node below `node` (itself included) of the type, depth first.
inline Utils::SceneGraph::Node* Find(Utils::SceneGraph::Node* node, int type)
{
    if (node->GetType() == type)
        return node;
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (Utils::SceneGraph::Node* found = Find(node->GetChild(i), type))
            return found;
    return nullptr;
}

// The tree below `node` in one line: each node's kind, its children in braces.
inline std::string Outline(Utils::SceneGraph::Node* node)
{
    using namespace Utils::SceneGraph;
    std::string text;
    switch (node->GetType()) {
    case NodeTypeName: text = "name:" + std::string(static_cast<NameNode*>(node)->GetName().CStr()); break;
    case NodeTypeMatrix: text = "matrix"; break;
    case NodeTypeTranslate: text = "translate"; break;
    case NodeTypeRotate: text = "rotate"; break;
    case NodeTypeScale: text = "scale"; break;
    case NodeTypeCamera: text = "camera"; break;
    case NodeTypeLight: text = "light"; break;
    case NodeTypeDrawGeometry: text = "draw"; break;
    case NodeTypeApplyMaterial: text = "apply"; break;
    default: text = "?"; break;
    }
    if (node->GetChildCount() == 0)
        return text;
    text += "{";
    for (int i = 0; i < node->GetChildCount(); ++i)
        text += (i ? " " : "") + Outline(node->GetChild(i));
    return text + "}";
}

// The world matrix the children of the deepest node on the first path down see at `time`.
inline Math::Matrix4 WorldAt(Utils::Scene& scene, double time)
{
    Utils::SceneGraph::Node* holder = scene.GetRoot();
    while (holder->GetChildCount() > 0)
        holder = holder->GetChild(0);
    Math::Matrix4 seen;
    class Probe : public Utils::SceneGraph::Node {
    public:
        explicit Probe(Math::Matrix4& seen) : seen(seen) {}
        int GetType() override { return 0; }
        void Traverse(Utils::State& state) override { seen = state.worlds.Top(); }
        Math::Matrix4& seen;
    };
    Managed<Probe> probe(new Probe(seen));
    holder->AddChild(probe.Get());
    Utils::State state;
    state.times.Push(time);
    scene.GetRoot()->Traverse(state);
    holder->RemoveChild(probe.Get());
    return seen;
}

// The semantic's components of every vertex, one after another.
inline std::vector<float> AttributeOf(Utils::Geometry& geometry, int semantic, int components)
{
    std::vector<float> values;
    for (int v = 0; v < geometry.GetVertexCount(); ++v) {
        float vertex[4] = {};
        geometry.GetVertexAttribute(v, semantic, vertex);
        values.insert(values.end(), vertex, vertex + components);
    }
    return values;
}

}  // namespace Nimbrel::Testing
