/*
 * Shows a vertical list of item widgets inside a clipped content widget, with a scroll bar on the
 * right. Items go into both the content widget and the items list, and the selection is an index
 * into that list, with -1 meaning none. Draw redoes the whole layout on every call: it sums the
 * item heights, sets the scroll range, places and hides items by the scroll offset, and moves the
 * highlight under the selected item. Mouse presses and the wheel change the selection and the
 * scroll position, and the next draw shows the result.
 */
#include "utils/gui/ListBox.h"

#include "utils/gui/Label.h"
#include "utils/gui/Panel.h"
#include "utils/gui/ScrollBar.h"
#include "utils/gui/Skin.h"

#include <algorithm>

namespace Nimbrel::Utils::GUI {

namespace list_box_detail {
// The content area sits this far inside the list on every side but the scroll bar's.
constexpr int ListInset = 2;
// Width of the scroll bar along the list's right edge.
constexpr int ListScrollBarWidth = 10;
}  // namespace list_box_detail

using namespace list_box_detail;

ListBox::ListBox(Skin* skin) : Widget(skin->GetPainter())
{
    // The parts are added with the base AddChild, since ListBox's own AddChild turns a widget into
    // an item.
    background = skin->CreatePanel();
    Widget::AddChild(background);
    highlight = skin->CreatePanel();
    highlight->SetColor(Color(51, 102, 166, 255));
    Widget::AddChild(highlight);
    content = new Widget(GetPainter());
    content->SetClipping(true);
    Widget::AddChild(content);
    scrollBar = skin->CreateScrollBar();
    Widget::AddChild(scrollBar);
    SetClipping(true);
}

ListBox::~ListBox() = default;

void ListBox::AddChild(Widget* widget)
{
    // A null widget or one that is already an item is ignored.
    if (!widget || items.Contains(widget))
        return;
    content->AddChild(widget);
    items.Add(widget);
    // This running total is recomputed from the content's children in every Draw anyway.
    totalHeight += widget->GetSize().y;
    dirty = true;
}

void ListBox::RemoveChild(Widget* widget)
{
    const int index = items.IndexOf(widget);
    // A widget that is not an item, such as one of the list's own parts, goes to the base removal.
    if (index < 0) {
        Widget::RemoveChild(widget);
        return;
    }
    items.RemoveAt(index);
    content->RemoveChild(widget);
    totalHeight -= widget->GetSize().y;
    // The selection follows its item: with item 3 selected, removing item 1 makes the selection 2.
    if (selected == index)
        selected = -1;
    else if (selected > index)
        --selected;
    dirty = true;
}

Label* ListBox::AddItem(const String& text)
{
    Label* label = new Label(GetPainter(), text);
    AddChild(label);
    return label;
}

void ListBox::Clear()
{
    // The items list is emptied first; the loop then closes the content's children from the last
    // one, and it ends only once Close takes each child out of the content.
    items.Clear();
    while (content->GetChildCount() > 0)
        content->GetChild(content->GetChildCount() - 1)->Close();
    totalHeight = 0;
    selected = -1;
    dirty = true;
}

void ListBox::SetSelectedIndex(int index)
{
    // An index outside the items gives -1, meaning no selection.
    selected = index >= 0 && index < items.Count() ? index : -1;
    dirty = true;
}

Widget* ListBox::GetSelectedItem() const
{
    return selected >= 0 && selected < items.Count() ? items[selected] : nullptr;
}

void ListBox::SetSelectedItem(Widget* widget)
{
    // A widget that is not an item gives IndexOf's -1, meaning no selection.
    selected = items.IndexOf(widget);
    dirty = true;
}

void ListBox::Draw(Widget* widget)
{
    if (widget != this)
        return;
    const Point size = GetSize();
    // The visible height inside the top and bottom insets.
    const int view = size.y - 2 * ListInset;
    totalHeight = 0;
    for (int i = 0; i < content->GetChildCount(); ++i)
        totalHeight += content->GetChild(i)->GetSize().y;
    content->SetPosition(ListInset, ListInset);
    content->SetSize(size.x - 2 * ListInset - ListScrollBarWidth, view);
    scrollBar->SetPosition(size.x - ListScrollBarWidth, 0);
    scrollBar->SetSize(ListScrollBarWidth, size.y);
    // The range is the overflow plus one: 150 of content in a 96-high view gives 55, and content
    // that fits gives 1.
    scrollBar->SetRange(std::max(totalHeight - view, 0) + 1);
    scrollBar->SetPageSize(view);
    // The offset is read back from the bar, so drags on the bar and wheel steps both take effect
    // here.
    scrollOffset = scrollBar->GetScrollPosition();
    background->SetSize(size);
    bool highlighted = false;
    int y = -scrollOffset;
    for (int i = 0; i < items.Count(); ++i) {
        Widget* item = items[i];
        const int height = item->GetSize().y;
        // An item shows if any part of it overlaps 0 to view; one at y = -10 that is 15 high
        // shows.
        const bool shows = y + height > 0 && y < view;
        item->SetVisible(shows);
        // A hidden item keeps its last position.
        if (shows)
            item->SetPosition(ListInset, y);
        if (i == selected && shows) {
            // The highlight is a child of the list, not of the content, so the content's offset is
            // added to the item's position.
            highlight->SetPosition(content->GetPosition() + item->GetPosition());
            highlight->SetSize(item->GetSize());
            highlighted = true;
        }
        y += height;
    }
    highlight->SetVisible(highlighted);
    dirty = false;
}

void ListBox::OnLayout(Widget*)
{
    dirty = true;
}

// Items are found in the content's coordinates, as they are drawn; presses on the scroll bar
// are its own.
void ListBox::OnMouseDown(Widget* sender, const Input::MouseEvent& event)
{
    Widget::OnMouseDown(sender, event);
    if (sender->IsWithin(scrollBar))
        return;
    // The press point is turned into content coordinates, the same ones Draw uses to place items.
    const Point local = Point(event.x, event.y) - GetScreenPosition() - content->GetPosition();
    int y = -scrollOffset;
    for (int i = 0; i < items.Count(); ++i) {
        const int height = items[i]->GetSize().y;
        // The bounds are strict, so a press exactly on the line between two items selects neither.
        if (y < local.y && local.y < y + height) {
            SetSelectedIndex(i);
            break;
        }
        y += height;
    }
}

void ListBox::OnWheel(Widget* sender, const Input::MouseEvent& event)
{
    Widget::OnWheel(sender, event);
    // The wheel is scaled by 0.1 and truncated: from a position of 40, a wheel value of 120 gives
    // 28.
    scrollBar->SetScrollPosition(static_cast<int>(scrollBar->GetScrollPosition() - event.wheel * 0.1));
}

}  // namespace Nimbrel::Utils::GUI
