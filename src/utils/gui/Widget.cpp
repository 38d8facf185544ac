/*
 * Forms the base of the GUI: a tree of reference-counted widgets, each with a position relative to
 * its parent and a cached origin, which is its parent's screen position. A global list of every
 * live widget lets Collect free those that nothing else holds. Mouse input enters through
 * HandleMouse and goes down to the topmost visible child under the point, while keys follow the
 * active path; the default handlers then bubble the event up the parent chain with the original
 * sender. Activate makes one path to the root active and deactivates the rest. Setters fire their
 * hooks and then OnLayout, and a change of size reaches the children through their anchors.
 */
#include "utils/gui/Widget.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "utils/gui/WidgetSnapshot.h"
#include "utils/typography/FontFace.h"

#include <algorithm>

namespace Nimbrel::Utils::GUI {

namespace widget_detail {

// Every live widget in creation order, each holding a reference (stack widgets too, without one
// that counts). A destroyed widget leaves a hole that the next Collect closes up, so neither a
// destructor nor Collect shifts the list.
struct WidgetList {
    Array<Widget*> slots;
    // This always equals the number of non-null slots.
    int live = 0;
    // Collect calls under way (a destructor may call it again, as the Studio's root does to free
    // its windows while its blitter exists): holes stay put while any of them walks the list.
    int collecting = 0;
};

WidgetList& AllWidgets()
{
    // The list is built on first use, so widgets made during static initialisation still find it.
    static WidgetList list;
    return list;
}

// The buttonDown index of each event bit.
constexpr int WidgetButtonBits[Widget::ButtonCount] = {1, 2, 4, 8, 16};

}  // namespace widget_detail

using namespace widget_detail;

Widget::Widget(Draw2D::Blitter* painter) : painter(painter)
{
    SetSize(100, 100);
    SetPosition(0, 0);
    // This is the reference Collect looks for: a count of 1 means only the list holds the widget.
    AddRef();
    WidgetList& list = AllWidgets();
    // The slot index lets the destructor clear its entry without a search.
    listSlot = list.slots.Add(this);
    ++list.live;
    // During construction this calls Widget::OnLayout, not an override.
    OnLayout(this);
}

Widget::~Widget()
{
    // Children are detached directly: this widget's own handlers are gone with its derived part.
    while (!children.IsEmpty()) {
        Widget* child = children.RemoveAt(children.Count() - 1);
        child->parent = nullptr;
        child->OnParentChanged(child);
        child->Release();
    }
    if (parent) {
        // The widget is detached from its parent without running any of the parent's handlers.
        const int index = parent->children.IndexOf(this);
        if (index >= 0)
            parent->children.RemoveAt(index);
        parent = nullptr;
    }
    WidgetList& list = AllWidgets();
    // The slot is cleared rather than removed, so every other widget's listSlot stays valid.
    list.slots[listSlot] = nullptr;
    --list.live;
    // Only trailing holes are trimmed here. Holes in the middle wait for Collect.
    if (list.collecting == 0) {
        while (!list.slots.IsEmpty() && !list.slots[list.slots.Count() - 1])
            list.slots.SetSize(list.slots.Count() - 1);
    }
}

// Widgets are freed in list order, pass after pass: a widget freed by one pass releases its
// children, and those made before it are freed by the next. Each pass is one walk over the list;
// the outermost call closes up the holes the freed widgets left, once, at the end.
int Widget::Collect()
{
    WidgetList& list = AllWidgets();
    ++list.collecting;
    int freed = 0;
    for (bool again = true; again;) {
        again = false;
        for (int i = 0; i < list.slots.Count(); ++i) {
            Widget* widget = list.slots[i];
            // Example: a window holding a button, with only the list holding the window, frees the
            // window in one pass; if the button then has a count of 1, it goes in the next pass.
            if (widget && widget->GetRefCount() == 1) {
                widget->Release();
                ++freed;
                again = true;
            }
        }
    }
    // A nested call leaves the holes for the outermost one to close.
    if (--list.collecting > 0)
        return freed;
    int kept = 0;
    for (int i = 0; i < list.slots.Count(); ++i) {
        if (Widget* widget = list.slots[i]) {
            // Compacting moves widgets down, so each records its new slot.
            widget->listSlot = kept;
            list.slots[kept++] = widget;
        }
    }
    list.slots.SetSize(kept);
    return freed;
}

int Widget::GetWidgetCount()
{
    return AllWidgets().live;
}

template <class Visit>
void Widget::WalkTree(Widget* widget, const Visit& visit)
{
    visit(widget);
    if (widget->children.IsEmpty())
        return;
    // Walking a snapshot lets visitors add or remove children without upsetting the walk.
    WidgetSnapshot snapshot(widget->children);
    for (int i = 0; i < snapshot.Count(); ++i)
        WalkTree(snapshot[i], visit);
}

Xml::Element* Widget::SaveLayout()
{
    return nullptr;
}

// The child moves to the end of the drawing order in place: its parent does not change, so no
// parent, origin or child-list handler has anything to learn.
void Widget::BringToFront(Widget* child)
{
    const int index = children.IndexOf(child);
    // A widget that is not a child, or is already last, stays as it is.
    if (index < 0 || index == children.Count() - 1)
        return;
    children.RemoveAt(index);
    children.Add(child);
}

void Widget::SetRaiseOnActivate(bool raise)
{
    raiseOnActivate = raise;
}

void Widget::SetFont(const FontResource& newFont)
{
    font = newFont;
    // Every text below is laid out in another face.
    LayoutSubtree();
}

void Widget::LayoutSubtree()
{
    // Each widget lays out before its children.
    OnLayout(this);
    WidgetSnapshot snapshot(children);
    for (int i = 0; i < snapshot.Count(); ++i)
        snapshot[i]->LayoutSubtree();
}

void Widget::AddChild(Widget* widget)
{
    // Null, or a widget that is already a child, is ignored.
    if (widget && widget->parent != this)
        widget->SetParent(this);
}

void Widget::RemoveChild(Widget* widget)
{
    if (widget && widget->parent == this)
        widget->SetParent(nullptr);
}

void Widget::SetOrigin(const Point& newOrigin)
{
    if (newOrigin == origin)
        return;
    origin = newOrigin;
    OnOriginChanged(this);
    OnLayout(this);
    UpdateChildOrigins();
}

void Widget::UpdateChildOrigins()
{
    // Children's origin is this widget's screen position, and SetOrigin cascades down from there.
    const Point screen = origin + position;
    for (int i = 0; i < children.Count(); ++i)
        children[i]->SetOrigin(screen);
}

// Clamped before the comparison, so that a new minimum or maximum applied through
// SetSize(current size) takes effect.
void Widget::SetSize(int width, int height)
{
    // A fixed-size widget ignores the call, clamping included.
    if (!resizable)
        return;
    // With a minimum of (50, 20) and a maximum of (400, 300), SetSize(500, 10) gives (400, 20).
    // The maximum is applied first, so a minimum above the maximum wins.
    width = std::max(std::min(width, maximumSize.x), minimumSize.x);
    height = std::max(std::min(height, maximumSize.y), minimumSize.y);
    if (width == size.x && height == size.y)
        return;
    const Point old = size;
    size = Point(width, height);
    OnResized(this);
    OnLayout(this);
    WidgetSnapshot snapshot(children);
    for (int i = 0; i < snapshot.Count(); ++i)
        snapshot[i]->ApplyAnchors(old.x, old.y);
}

void Widget::ApplyAnchors(int oldWidth, int oldHeight)
{
    const Point parentSize = parent ? parent->size : Point(oldWidth, oldHeight);
    // Example: a parent widens from 200 to 260, so dx is 60.
    const int dx = parentSize.x - oldWidth;
    const int dy = parentSize.y - oldHeight;
    int left = position.x;
    int right = left + size.x;
    int top = position.y;
    int bottom = top + size.y;
    // Right-only anchoring moves the child: left 150, width 30 becomes left 210. Left and right
    // anchoring stretches it to width 90.
    if (anchors & AnchorRight) {
        right += dx;
        if (!(anchors & AnchorLeft))
            left += dx;
    }
    if (anchors & AnchorBottom) {
        bottom += dy;
        if (!(anchors & AnchorTop))
            top += dy;
    }
    SetSize(right - left, bottom - top);
    SetPosition(left, top);
    OnParentResized(oldWidth, oldHeight);
}

void Widget::SetClipping(bool clip)
{
    clipping = clip;
}

void Widget::SetMinimumSize(int width, int height)
{
    minimumSize = Point(width, height);
    // The current size is applied again so the new bound takes effect at once.
    SetSize(size.x, size.y);
}

void Widget::SetMaximumSize(int width, int height)
{
    maximumSize = Point(width, height);
    SetSize(size.x, size.y);
}

void Widget::SetResizable(bool value)
{
    resizable = value;
}

void Widget::SetPosition(int x, int y)
{
    if (position == Point(x, y))
        return;
    position = Point(x, y);
    Invalidate();
    OnMoved(this);
    OnLayout(this);
    UpdateChildOrigins();
}

void Widget::SetVisible(bool value)
{
    if (value == visible)
        return;
    visible = value;
    if (visible)
        OnShow(this);
    else
        OnHide(this);
    OnLayout(this);
    Invalidate();
}

void Widget::SetParent(Widget* newParent)
{
    // This keeps the widget alive while it is between parents and their handlers run.
    Managed<Widget> keep = Share(this);
    if (parent) {
        Widget* old = parent;
        old->children.Remove(this);
        // The parent is cleared before OnChildRemoved, so the handler sees the widget already
        // detached.
        parent = nullptr;
        old->OnChildRemoved(old, this);
    }
    if (newParent) {
        newParent->children.Add(this);
        parent = newParent;
        newParent->OnChildAdded(newParent, this);
        // The origin is set after the parent, so it cascades to this widget's children.
        SetOrigin(newParent->origin + newParent->position);
    }
    parent = newParent;
    OnParentChanged(this);
}

void Widget::SetAnchors(int bits)
{
    anchors = bits;
}

void Widget::HandleMouse(const Point& point, const Input::MouseEvent& event)
{
    Managed<Widget> keep = Share(this);
    // Only an active widget passes a move on as a drag, before the ordinary hit test.
    if (active && event.action == Input::MouseActionMove)
        PassDrag(point, event);
    DispatchMouse(point, event);
}

// The drag goes down the active path; the widget at its end (no active visible child) gets
// OnDrag, which its ancestors receive by forwarding. A drag therefore follows the pointer even
// when it leaves the widget being dragged.
void Widget::PassDrag(const Point& point, const Input::MouseEvent& event)
{
    const Point local = point - position;
    bool passed = false;
    WidgetSnapshot snapshot(children);
    for (int i = 0; i < snapshot.Count(); ++i) {
        Widget* child = snapshot[i];
        // The parent check skips a child that a handler detached during the walk.
        if (child->active && child->visible && child->parent == this) {
            child->PassDrag(local, event);
            passed = true;
        }
    }
    if (!passed)
        OnDrag(this, event);
}

void Widget::DispatchMouse(const Point& point, const Input::MouseEvent& event)
{
    const Point local = point - position;
    // The last child is drawn on top, so it is tested first; only one child gets the event.
    for (int i = children.Count() - 1; i >= 0; --i) {
        Widget* child = children[i];
        const Point inChild = local - child->position;
        // Bounds are inclusive: a point at x equal to the width still hits.
        if (child->visible && inChild.x >= 0 && inChild.x <= child->size.x && inChild.y >= 0 &&
            inChild.y <= child->size.y) {
            Managed<Widget> keep = Share(child);
            child->DispatchMouse(local, event);
            return;
        }
    }
    HandleUnhitMouse(event);
}

void Widget::HandleUnhitMouse(const Input::MouseEvent& event)
{
    switch (event.action) {
    case Input::MouseActionMove: {
        OnMouseMove(this, event);
        Managed<Widget> root = Share(GetRoot());
        // Walking the whole tree leaves exactly this widget hovered and tells each widget that
        // lost the hover.
        WalkTree(root.Get(), [this](Widget* widget) {
            if (widget == this) {
                if (!widget->hovered) {
                    widget->hovered = true;
                    widget->OnMouseEnter(widget);
                }
            } else if (widget->hovered) {
                widget->hovered = false;
                widget->OnMouseLeave(widget);
            }
        });
        break;
    }
    case Input::MouseActionButtonDown:
        OnMouseDown(this, event);
        // Presses are recorded, so a later release on this widget counts as a click.
        for (int b = 0; b < ButtonCount; ++b)
            if (event.buttons & WidgetButtonBits[b])
                buttonDown[b] = true;
        break;
    case Input::MouseActionButtonUp:
        OnMouseUp(this, event);
        ReleaseButtons(event);
        break;
    case Input::MouseActionDoubleClick:
        OnDoubleClick(this, event);
        break;
    case Input::MouseActionWheel:
        OnWheel(this, event);
        break;
    default:
        break;
    }
    OnMouseEvent(this, event);
}

// A click is a press and a release of the same button on this widget. The root is taken
// before the click handlers run, since one of them may close this widget and detach it.
void Widget::ReleaseButtons(const Input::MouseEvent& event)
{
    Managed<Widget> root = Share(GetRoot());
    for (int b = 0; b < ButtonCount; ++b) {
        // One OnClick fires for each released button that was pressed here.
        if ((event.buttons & WidgetButtonBits[b]) && buttonDown[b]) {
            Activate();
            OnClick(this, event);
        }
    }
    for (int b = 0; b < ButtonCount; ++b) {
        if (!(event.buttons & WidgetButtonBits[b]))
            continue;
        buttonDown[b] = false;
        // Every widget clears the button and hears the release, so a press that began elsewhere
        // ends everywhere.
        WalkTree(root.Get(), [this, b](Widget* widget) {
            widget->buttonDown[b] = false;
            widget->OnButtonReleased(this, b);
        });
    }
}

void Widget::HandleKey(int key, int state)
{
    Managed<Widget> keep = Share(this);
    for (int i = 0; i < children.Count(); ++i) {
        Widget* child = children[i];
        // Only the first active child counts. If it is hidden, the key goes nowhere.
        if (!child->active)
            continue;
        if (child->visible) {
            Managed<Widget> keepChild = Share(child);
            child->HandleKey(key, state);
        }
        return;
    }
    // With no active child, this widget takes the key.
    OnKey(this, key, state);
}

void Widget::Activate()
{
    Managed<Widget> keep = Share(this);
    // The path is marked so the walk below spares it.
    for (Widget* w = this; w; w = w->parent)
        w->focusMark = true;
    Managed<Widget> root = Share(GetRoot());
    // Only widgets that were active hear of their deactivation.
    WalkTree(root.Get(), [](Widget* widget) {
        if (!widget->focusMark && widget->active) {
            widget->active = false;
            widget->OnDeactivated(widget);
        }
    });
    for (Widget* w = this; w; w = w->parent)
        w->focusMark = false;
    for (Widget* w = this; w; w = w->parent) {
        // Only widgets that were inactive hear OnActivated in this loop. This widget hears it once
        // more below, even when it was already active.
        if (!w->active)
            w->OnActivated(w);
        w->active = true;
    }
    if (raiseOnActivate && parent)
        parent->BringToFront(this);
    OnActivated(this);
}

Typography::FontFace* Widget::GetFontFacePointer()
{
    if (Typography::FontFace* face = FindFontFace())
        return face;
    throw Exception("Widget::GetFontFacePointer(): No default font set");
}

Typography::FontFace* Widget::FindFontFace()
{
    // The nearest ancestor with a font supplies the face.
    for (Widget* widget = this; widget; widget = widget->parent)
        if (!widget->font.IsEmpty())
            return widget->font.Get();
    return nullptr;
}

Draw2D::Blitter* Widget::GetPainter()
{
    return painter;
}

int Widget::GetChildCount() const
{
    return children.Count();
}

Widget* Widget::GetChild(int index) const
{
    return children[index];
}

Widget* Widget::GetParent() const
{
    return parent;
}

bool Widget::IsWithin(const Widget* widget) const
{
    for (const Widget* w = this; w; w = w->parent)
        if (w == widget)
            return true;
    return false;
}

Point Widget::GetSize()
{
    return size;
}

Point Widget::GetPosition() const
{
    return position;
}

bool Widget::IsClipping() const
{
    return clipping;
}

ClipRect Widget::GetClipRect() const
{
    // The root allows the whole int16 range, and each clipping widget narrows it. A clipping child
    // at screen (10, 10), 50 wide, inside a full parent gives x from 10 to 60.
    ClipRect rect = parent ? parent->GetClipRect() : ClipRect{0, 0, 32767, 32767};
    if (clipping) {
        const Point screen = origin + position;
        rect.x0 = std::max(rect.x0, screen.x);
        rect.y0 = std::max(rect.y0, screen.y);
        rect.x1 = std::min(rect.x1, screen.x + size.x);
        rect.y1 = std::min(rect.y1, screen.y + size.y);
    }
    return rect;
}

Point Widget::GetOrigin() const
{
    return origin;
}

Point Widget::ScreenToLocal(const Point& point) const
{
    const Point local = point - position;
    // Each ancestor's position is subtracted in turn, from this widget up to the root.
    return parent ? parent->ScreenToLocal(local) : local;
}

Point Widget::LocalToScreen(const Point& point) const
{
    const Point outer = point + position;
    return parent ? parent->LocalToScreen(outer) : outer;
}

int Widget::GetAnchors() const
{
    return anchors;
}

bool Widget::IsVisible() const
{
    return visible;
}

bool Widget::IsResizable() const
{
    return resizable;
}

void Widget::Show()
{
    SetVisible(true);
    Activate();
}

void Widget::Hide()
{
    SetVisible(false);
}

bool Widget::IsActive() const
{
    return active;
}

bool Widget::IsHovered() const
{
    return hovered;
}

bool Widget::IsButtonDown(int button) const
{
    // An out-of-range button reads as not down.
    return button >= 0 && button < ButtonCount && buttonDown[button];
}

void Widget::Invalidate()
{
    if (parent)
        parent->Invalidate();
}

void Widget::Frame()
{
    // A hidden widget hides its whole subtree.
    if (!visible)
        return;
    // The widget is drawn before its children, so they draw over it.
    Draw(this);
    WidgetSnapshot snapshot(children);
    for (int i = 0; i < snapshot.Count(); ++i)
        snapshot[i]->Frame();
}

// A second Close does nothing: the creator's reference went with the first.
void Widget::Close()
{
    // Any ancestor can refuse the close through CanClose.
    if (closed || !CanClose(this))
        return;
    // This keeps the widget alive through the handlers and the final Release.
    Managed<Widget> keep = Share(this);
    closed = true;
    SetVisible(false);
    {
        WidgetSnapshot snapshot(listeners);
        // Copies let listeners add others while they are notified.
        const Array<int> ids(listenerIds);
        for (int i = 0; i < snapshot.Count(); ++i)
            snapshot[i]->OnNotify(this, ids[i], this);
    }
    if (parent)
        parent->RemoveChild(this);
    // This drops the creator's reference; Collect may then free the widget.
    Release();
}

void Widget::AddListener(Widget* listener, int id)
{
    listeners.Add(listener);
    listenerIds.Add(id);
}

Widget* Widget::GetRoot()
{
    Widget* w = this;
    while (w->parent)
        w = w->parent;
    return w;
}

void Widget::Draw(Widget*) {}
void Widget::OnParentResized(int, int) {}
void Widget::OnResized(Widget*) {}
void Widget::OnMoved(Widget*) {}
void Widget::OnOriginChanged(Widget*) {}
void Widget::OnLayout(Widget*) {}

void Widget::OnMouseEvent(Widget* sender, const Input::MouseEvent& event)
{
    // The default handlers pass the event up with the original sender unchanged.
    if (parent)
        parent->OnMouseEvent(sender, event);
}

void Widget::OnMouseDown(Widget* sender, const Input::MouseEvent& event)
{
    if (parent)
        parent->OnMouseDown(sender, event);
}

void Widget::OnMouseUp(Widget* sender, const Input::MouseEvent& event)
{
    if (parent)
        parent->OnMouseUp(sender, event);
}

void Widget::OnMouseEnter(Widget* sender)
{
    if (parent)
        parent->OnMouseEnter(sender);
}

void Widget::OnMouseLeave(Widget* sender)
{
    if (parent)
        parent->OnMouseLeave(sender);
}

void Widget::OnClick(Widget* sender, const Input::MouseEvent& event)
{
    if (parent)
        parent->OnClick(sender, event);
}

void Widget::OnDoubleClick(Widget* sender, const Input::MouseEvent& event)
{
    if (parent)
        parent->OnDoubleClick(sender, event);
}

void Widget::OnMouseMove(Widget* sender, const Input::MouseEvent& event)
{
    if (parent)
        parent->OnMouseMove(sender, event);
}

void Widget::OnWheel(Widget* sender, const Input::MouseEvent& event)
{
    if (parent)
        parent->OnWheel(sender, event);
}

void Widget::OnKey(Widget* sender, int key, int state)
{
    if (parent)
        parent->OnKey(sender, key, state);
}

void Widget::OnActivated(Widget* sender)
{
    if (parent)
        parent->OnActivated(sender);
}

void Widget::OnDeactivated(Widget* sender)
{
    if (parent)
        parent->OnDeactivated(sender);
}

void Widget::OnParentChanged(Widget*) {}

void Widget::OnChildAdded(Widget* sender, Widget* child)
{
    if (parent)
        parent->OnChildAdded(sender, child);
}

void Widget::OnChildRemoved(Widget* sender, Widget* child)
{
    if (parent)
        parent->OnChildRemoved(sender, child);
}

void Widget::OnNotify(Widget*, int, Widget*) {}

bool Widget::OnShow(Widget*)
{
    return true;
}

bool Widget::OnHide(Widget*)
{
    return true;
}

bool Widget::CanClose(Widget* widget)
{
    // The root's answer is always yes unless a widget overrides CanClose.
    return parent ? parent->CanClose(widget) : true;
}

void Widget::OnButtonReleased(Widget* sender, int button)
{
    if (parent)
        parent->OnButtonReleased(sender, button);
}

void Widget::OnDrag(Widget* sender, const Input::MouseEvent& event)
{
    if (parent)
        parent->OnDrag(sender, event);
}

}  // namespace Nimbrel::Utils::GUI
