/*
 * A pop-up list of MenuItems held in a container over a skin panel. It is placed in the given
 * parent and starts hidden. Layout stacks the items top to bottom and makes each as wide as the
 * widest non-separator item. Draw sizes the parts after changes and hides the menu once its parent
 * is active while neither this menu nor any of its open sub-menus is. Clicks are passed on to the
 * receiver, and hiding or closing the menu closes its items' sub-menus.
 */
#include "utils/gui/Menu.h"

#include "core/Exception.h"
#include "utils/gui/MenuItem.h"
#include "utils/gui/Panel.h"
#include "utils/gui/Skin.h"

#include <algorithm>

namespace Nimbrel::Utils::GUI {

Menu::Menu(Skin* menuSkin, Widget* parent, Widget* receiver) : Widget(menuSkin->GetPainter()), receiver(receiver)
{
    skin = Share(menuSkin);
    // The parent is set directly, and the menu is hidden at once until it is shown.
    SetParent(parent);
    background = skin->CreatePanel();
    Widget::AddChild(background);
    container = new Widget(GetPainter());
    Widget::AddChild(container);
    background->SetPosition(0, 0);
    container->SetPosition(0, 0);
    Hide();
    SetRaiseOnActivate(true);
}

Menu::~Menu() = default;

MenuItem* Menu::AddItem(const String& text)
{
    MenuItem* item = new MenuItem(skin.Get());
    item->SetText(text);
    container->AddChild(item);
    item->SetMenu(this);
    dirty = true;
    return item;
}

MenuItem* Menu::AddSeparator()
{
    // A separator is an item with empty text and the separator kind.
    MenuItem* item = AddItem(String());
    item->SetKind(MenuItem::KindSeparator);
    return item;
}

void Menu::RemoveItem(MenuItem* item)
{
    // Items not held in this menu's container are ignored.
    if (!item || item->GetParent() != container)
        return;
    // The open item is forgotten before the item is closed, so openItem never keeps a closed item.
    if (openItem == item)
        openItem = nullptr;
    item->CloseSubMenu();
    item->SetMenu(nullptr);
    item->Close();
    dirty = true;
}

int Menu::GetItemCount() const
{
    return container->GetChildCount();
}

MenuItem* Menu::GetItem(int index) const
{
    return static_cast<MenuItem*>(container->GetChild(index));
}

// Searches down through every visible sub-menu, so an active menu any number of levels deep
// counts.
bool Menu::IsFamilyActive() const
{
    if (IsActive())
        return true;
    for (int i = 0; i < GetItemCount(); ++i) {
        const Menu* sub = GetItem(i)->PeekSubMenu();
        if (sub && sub->IsVisible() && sub->IsFamilyActive())
            return true;
    }
    return false;
}

void Menu::Layout()
{
    const int count = GetItemCount();
    int width = 0;
    for (int i = 0; i < count; ++i) {
        MenuItem* item = GetItem(i);
        // Separators take the common width but never set it.
        if (item->GetKind() != MenuItem::KindSeparator)
            width = std::max(width, item->GetPreferredSize().x);
    }
    int y = 0;
    for (int i = 0; i < count; ++i) {
        MenuItem* item = GetItem(i);
        const int height = item->GetPreferredSize().y;
        item->SetPosition(0, y);
        item->SetSize(width, height);
        y += height;
    }
    // The base SetSize is called directly, and the menu's height is the sum of its items' heights.
    Widget::SetSize(width, y);
}

Point Menu::GetSize()
{
    // Laying out first gives callers the current size even before the menu has been drawn.
    Layout();
    return Widget::GetSize();
}

void Menu::Draw(Widget* widget)
{
    if (widget != this)
        return;
    if (dirty) {
        Layout();
        const Point size = Widget::GetSize();
        container->SetSize(size);
        background->SetSize(size);
        dirty = false;
    }
    // A sub-menu follows its item; the menu it hangs from decides for the whole family.
    Widget* parent = GetParent();
    // Only a menu without an owner hides itself here, and only while the pointer is off it and its
    // parent holds activation that no menu in the family has.
    if (!owner && IsVisible() && !IsHovered() && parent && parent->IsActive() && !IsFamilyActive())
        Hide();
}

void Menu::OnLayout(Widget*)
{
    dirty = true;
}

void Menu::OnClick(Widget* sender, const Input::MouseEvent& event)
{
    // Without a receiver, the click is dropped.
    if (receiver)
        receiver->OnClick(sender, event);
}

bool Menu::OnShow(Widget* widget)
{
    return Widget::OnShow(widget);
}

bool Menu::OnHide(Widget* widget)
{
    const bool result = Widget::OnHide(widget);
    // Hiding sets every item to not open and clears the open item.
    for (int i = 0; i < GetItemCount(); ++i)
        GetItem(i)->SetOpen(false);
    openItem = nullptr;
    return result;
}

// The sub-menus live beside the menu, in its parent, so they are closed with it.
bool Menu::CanClose(Widget* widget)
{
    // Sub-menus are closed only when the base allows the close and this menu itself is the widget
    // being closed.
    const bool can = Widget::CanClose(widget);
    if (can && widget == this)
        for (int i = 0; i < GetItemCount(); ++i)
            GetItem(i)->CloseSubMenu();
    return can;
}

}  // namespace Nimbrel::Utils::GUI
