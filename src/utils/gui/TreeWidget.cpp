/*
 * Builds one node of a tree view: a label at the top, a +/- button shown only when the node has
 * nodes, and the nodes stacked below it with an indent while it is expanded. Nodes are tracked in
 * their own list, apart from the widget's children, which also hold the button and the label.
 * Changes only set dirty. Draw then calls UpdateLayout, which lays out nested trees first, stacks
 * the nodes, sets its own height to the stack, and tells its parent if its size changed.
 */
#include "utils/gui/TreeWidget.h"

#include "utils/gui/Button.h"
#include "utils/gui/Label.h"
#include "utils/gui/Skin.h"

namespace Nimbrel::Utils::GUI {

namespace tree_widget_detail {
// This is the x of every node.
constexpr int TreeIndent = 25;
// This is the label's x while the button is shown.
constexpr int TreeLabelIndent = 15;
constexpr int TreeGap = 2;
}  // namespace tree_widget_detail

using namespace tree_widget_detail;

TreeWidget::TreeWidget(Skin* skin, const String& text) : Widget(skin->GetPainter())
{
    expandButton = skin->CreateButton();
    expandButton->SetText("+");
    expandButton->SetSize(12, 12);
    expandButton->SetVisible(false);
    Widget::AddChild(expandButton);
    label = new Label(GetPainter(), text);
    Widget::AddChild(label);
    SetClipping(true);
}

TreeWidget::~TreeWidget() = default;

void TreeWidget::AddChild(Widget* widget)
{
    // Null widgets and duplicates are ignored.
    if (!widget || nodes.Contains(widget))
        return;
    Widget::AddChild(widget);
    nodes.Add(widget);
    dirty = true;
}

void TreeWidget::RemoveChild(Widget* widget)
{
    const int index = nodes.IndexOf(widget);
    if (index >= 0) {
        nodes.RemoveAt(index);
        dirty = true;
    }
    // This runs for any widget, so the button or the label can be detached too.
    Widget::RemoveChild(widget);
}

void TreeWidget::SetLabelWidget(Widget* widget)
{
    if (label) {
        Widget* old = label;
        label = nullptr;
        // The label is cleared before Close, so any call that Close triggers sees no label.
        old->Close();
    }
    label = widget;
    if (label) {
        Widget::AddChild(label);
        label->SetPosition(TreeLabelIndent, 0);
    }
    dirty = true;
}

void TreeWidget::SetExpanded(bool value)
{
    if (value == expanded)
        return;
    expanded = value;
    expandButton->SetText(expanded ? "-" : "+");
    // The node's height is about to change, so its parent lays out again.
    if (GetParent())
        GetParent()->OnLayout(this);
    dirty = true;
}

// Buttons and nodes are shown with SetVisible, not Show: laying out must not move the
// activation.
void TreeWidget::UpdateLayout()
{
    if (!dirty)
        return;
    const bool hasNodes = !nodes.IsEmpty();
    if (label)
        label->SetPosition(hasNodes ? TreeLabelIndent : 0, 0);
    expandButton->SetVisible(hasNodes);
    // A label 20 high puts the first node at y 25.
    int y = (label ? label->GetSize().y : 0) + 5;
    for (int i = 0; i < nodes.Count(); ++i) {
        Widget* node = nodes[i];
        node->SetVisible(expanded);
        if (!expanded)
            continue;
        // Nested trees are laid out first, so the height used for stacking is current.
        if (TreeWidget* subtree = dynamic_cast<TreeWidget*>(node))
            subtree->UpdateLayout();
        node->SetPosition(TreeIndent, y);
        // Two nodes 20 high go at y 25 and 47, and the node ends 69 high.
        y += node->GetSize().y + TreeGap;
    }
    const Point old = GetSize();
    SetSize(old.x, y);
    dirty = false;
    // The parent hears only of a real change, which ends the chain of layouts.
    if (GetSize() != old && GetParent())
        GetParent()->OnLayout(this);
}

void TreeWidget::Draw(Widget* widget)
{
    if (widget == this)
        UpdateLayout();
}

void TreeWidget::OnLayout(Widget*)
{
    dirty = true;
}

void TreeWidget::OnClick(Widget* sender, const Input::MouseEvent& event)
{
    // The parent hears the click before the node toggles.
    Widget::OnClick(sender, event);
    if (sender == expandButton)
        SetExpanded(!expanded);
}

}  // namespace Nimbrel::Utils::GUI
