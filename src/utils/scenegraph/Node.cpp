/*
 * Maintains the tree's links: children are held through counted references, with a back pointer to
 * the last parent. Insert places a node using the acceptance queries, depth first, and traversal
 * visits children in the order they were added.
 */
#include "utils/scenegraph/Node.h"

#include "core/Exception.h"

namespace Nimbrel::Utils::SceneGraph {

Node::~Node()
{
    // Each pass drops one entry and releases its reference, until no entries remain.
    while (!children.IsEmpty())
        RemoveChild(children[children.Count() - 1].Get());
}

bool Node::AcceptsParent(Node*)
{
    return true;
}

bool Node::AcceptsChild(Node*)
{
    return true;
}

bool Node::AcceptsDescendant(Node*)
{
    return true;
}

bool Node::AcceptsAncestor(Node*)
{
    return true;
}

bool Node::Insert(Node* node)
{
    // A refused descendant or ancestor ends the search for this whole subtree before any child is
    // tried.
    if (!AcceptsDescendant(node) || !node->AcceptsAncestor(this))
        return false;
    if (AcceptsChild(node) && node->AcceptsParent(this)) {
        AddChild(node);
        return true;
    }
    // The search runs depth first in child order, so the first child subtree that takes the node
    // gets it.
    for (const Managed<Node>& child : children)
        if (child->Insert(node))
            return true;
    return false;
}

void Node::AddChild(Node* node)
{
    if (!node)
        throw Exception("Node::AddChild(): no node given");
    // If the node already contains this one, adding it would form a cycle that Traverse would
    // never leave.
    if (node == this || node->Contains(this))
        throw Exception("Node::AddChild(): a node cannot be placed below itself");
    node->parent = this;
    children.Add(Share(node));
}

bool Node::RemoveChild(Node* node)
{
    for (int i = 0; i < children.Count(); ++i) {
        if (children[i].Get() != node)
            continue;
        // The back pointer is cleared only if it still names this node; a node that is also under
        // another parent keeps whichever pointer was set last.
        if (node->parent == this)
            node->parent = nullptr;
        children.RemoveAt(i);  // releases the entry's reference
        return true;
    }
    return false;
}

bool Node::RemoveDescendant(Node* node)
{
    if (RemoveChild(node))
        return true;
    for (const Managed<Node>& child : children)
        if (child->RemoveDescendant(node))
            return true;
    return false;
}

bool Node::Contains(Node* node) const
{
    for (const Managed<Node>& child : children)
        if (child.Get() == node || child->Contains(node))
            return true;
    return false;
}

void Node::TraverseChildren(State& state)
{
    for (int i = 0; i < children.Count(); ++i)
        children[i]->Traverse(state);
}

}  // namespace Nimbrel::Utils::SceneGraph
