/*
 * Builds one menu row from a highlight panel and a label, plus an icon and a sub-menu arrow once
 * they are asked for, and restyles them in Draw only when the dirty flag is set. Setters that can
 * change the row's preferred size go through Changed, which also asks the owning menu to lay out
 * again; Disable, Enable and SetOpen only mark the row dirty. GetSubMenu makes the sub-menu on
 * first use as a child of the menu's parent, so SetMenu must come first. SetOpen shows or hides
 * that sub-menu, and Draw places it beside the row through PlaceSubMenu.
 */
#include "utils/gui/MenuItem.h"

#include "core/Exception.h"
#include "utils/gui/Image.h"
#include "utils/gui/Label.h"
#include "utils/gui/Menu.h"
#include "utils/gui/Panel.h"
#include "utils/gui/Skin.h"

namespace Nimbrel::Utils::GUI {

// The highlight goes first, so the label draws over it.
MenuItem::MenuItem(Skin* itemSkin) : Widget(itemSkin->GetPainter())
{
    // A reference is kept because GetSubMenu later builds sub-menus with this skin.
    skin = Share(itemSkin);
    highlight = skin->CreatePanel();
    Widget::AddChild(highlight);
    highlight->SetPosition(3, 3);
    // Draw shows the highlight again for an open, enabled item.
    highlight->Hide();
    label = new Label(GetPainter());
    Widget::AddChild(label);
    label->SetPosition(20, 6);
    label->SetTextColor(Color(0, 0, 0, 255));
}

MenuItem::~MenuItem() = default;

// The menu sizes itself to its items, so it hears of every change of an item's size.
void MenuItem::Changed()
{
    dirty = true;
    // An item not yet in a menu only marks itself dirty.
    if (menu)
        menu->OnLayout(menu);
}

void MenuItem::SetText(const String& value)
{
    text = value;
    label->SetText(value);
    Changed();
}

void MenuItem::SetKind(int value)
{
    kind = value;
    Changed();
}

void MenuItem::Disable()
{
    disabled = true;
    // Disabling changes colours but not size, so the menu is not asked to lay out again.
    dirty = true;
}

void MenuItem::Enable()
{
    disabled = false;
    dirty = true;
}

void MenuItem::SetOpen(bool value)
{
    // Repeated hovering is a no-op, so the item is not activated or recorded again.
    if (value == open)
        return;
    if (value) {
        // Activate makes the item and its ancestors the active path and deactivates every other
        // widget.
        Activate();
        open = true;
        if (menu)
            menu->SetOpenItem(this);
        if (subMenu)
            subMenu->Show();
    } else {
        open = false;
        // The menu's record is cleared only if it still names this item, because another item may
        // already have taken its place.
        if (menu && menu->GetOpenItem() == this)
            menu->SetOpenItem(nullptr);
        if (subMenu)
            subMenu->Hide();
    }
    dirty = true;
}

void MenuItem::SetIcon(Bitmap2D* bitmap)
{
    // The image is made once; later calls only swap its bitmap.
    if (!icon) {
        icon = new Image(GetPainter());
        Widget::AddChild(icon);
        icon->SetPosition(2, 2);
    }
    icon->SetBitmap(bitmap);
    kind = KindIcon;
    Changed();
}

Menu* MenuItem::GetSubMenu()
{
    if (subMenu)
        return subMenu;
    if (!menu)
        throw Exception("GUI::MenuItem::GetSubMenu(): The item is in no menu");
    // The sub-menu uses the item's skin, the menu's parent and the menu's receiver.
    subMenu = new Menu(skin.Get(), menu->GetParent(), menu->GetReceiver());
    subMenu->SetOwner(this);
    arrow = skin->CreateArrow();
    Widget::AddChild(arrow);
    dirty = true;
    return subMenu;
}

void MenuItem::CloseSubMenu()
{
    if (!subMenu)
        return;
    // The field is cleared before Close, so anything Close reaches in this item already sees no
    // sub-menu.
    Menu* closing = subMenu;
    subMenu = nullptr;
    closing->Close();
}

Point MenuItem::GetPreferredSize()
{
    if (kind == KindIcon && icon)
        return icon->GetSize() + Point(4, 4);
    if (kind == KindSeparator)
        return Point(10, 4);
    // A text measuring (60, 14) gives (104, 26).
    return label->GetTextSize() + Point(44, 12);
}

void MenuItem::Draw(Widget* widget)
{
    if (widget != this || !dirty)
        return;
    const Point size = GetSize();
    switch (kind) {
    case KindText:
        highlight->SetVisible(open && !disabled);
        highlight->SetColor(Color(25, 90, 204, 255));
        highlight->SetPosition(3, 3);
        // The highlight is inset 3 px on each side: a 104 by 26 item gets a 98 by 20 highlight at
        // (3, 3).
        highlight->SetSize(size.x - 6, size.y - 6);
        label->SetSize(size);
        // A disabled item is greyed.
        label->SetTextColor(disabled ? Color(0, 0, 0, 110) : open ? Color(255, 255, 255, 200) : Color(0, 0, 0, 200));
        break;
    case KindGreyed:
        highlight->SetVisible(false);
        label->SetSize(size);
        label->SetTextColor(Color(0, 0, 0, 128));
        break;
    case KindSeparator:
        // The separator reuses the highlight panel as a faint 3 px line.
        highlight->SetVisible(true);
        highlight->SetColor(Color(20, 20, 20, 10));
        highlight->SetPosition(4, 1);
        highlight->SetSize(size.x - 8, 3);
        break;
    default:
        highlight->SetVisible(false);
        break;
    }
    label->SetVisible(kind == KindText || kind == KindGreyed);
    if (subMenu)
        PlaceSubMenu();
    dirty = false;
}

// Beside the item, in the coordinates of the parent the sub-menu shares with the menu.
void MenuItem::PlaceSubMenu()
{
    Widget* parent = subMenu->GetParent();
    const Point parentScreen = parent ? parent->GetScreenPosition() : Point(0, 0);
    const int parentWidth = parent ? parent->GetSize().x : 0;
    const Point screen = GetScreenPosition();
    const int subWidth = subMenu->GetSize().x;
    // Example: an item at screen x 200 and 120 wide, a parent at 0 and 400 wide, and a sub-menu
    // 150 wide. x is 320, and 320 + 150 reaches 400, so the sub-menu flips left to x 50.
    int x = screen.x + GetSize().x - parentScreen.x;
    if (parent && x + subWidth >= parentWidth)
        x = screen.x - subWidth - parentScreen.x;
    subMenu->SetPosition(x, screen.y - parentScreen.y);
    // Visibility follows open through SetVisible rather than Show, so placing the sub-menu does
    // not activate it.
    if (subMenu->IsVisible() != open)
        subMenu->SetVisible(open);
    arrow->SetPosition(GetSize().x - 14, 9);
}

void MenuItem::OnLayout(Widget*)
{
    dirty = true;
}

void MenuItem::OnMouseEnter(Widget* sender)
{
    // Only text items open on hover. Greyed, separator and icon items do not.
    if (!open && kind == KindText) {
        if (menu && menu->GetOpenItem() && menu->GetOpenItem() != this)
            menu->GetOpenItem()->SetOpen(false);
        SetOpen(true);
    }
    Widget::OnMouseEnter(sender);
}

void MenuItem::OnClick(Widget*, const Input::MouseEvent& event)
{
    if (disabled)
        return;
    // The parent hears the click with the item as sender.
    if (GetParent())
        GetParent()->OnClick(this, event);
}

}  // namespace Nimbrel::Utils::GUI
