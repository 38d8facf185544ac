/*
 * Shows the global probe hierarchy as a tree and offers, through a right-click menu, to turn a
 * probe into a Sequencer track group or to watch it in a probe monitor. The constructor builds one
 * tree node per probe below the global root, recording in two maps which probe each node and its
 * label stand for and which node each probe has. A right click on such a widget remembers the
 * probe in selected and shows the menu at the mouse; a later left click on one of the menu's items
 * acts on that probe and hides the menu.
 */
#include "utils/studio/ProbeBrowser.h"

#include "input/Events.h"
#include "utils/gui/DefaultSkin.h"
#include "utils/gui/Menu.h"
#include "utils/gui/MenuItem.h"
#include "utils/gui/TreeWidget.h"
#include "utils/studio/ProbeMonitor.h"
#include "utils/studio/EditCommands.h"
#include "utils/studio/Root.h"
#include "utils/studio/SyncData.h"
#include "utils/xml/RWElement.h"

#include <vector>

namespace Nimbrel::Utils::Studio {

ProbeBrowser::ProbeBrowser(GUI::Skin* skin, Root* root) : GUI::Applet(skin), root(root)
{
    SetTitle("Probe Browser");
    tree = new GUI::TreeWidget(skin, "Probes");
    AddChild(tree);
    tree->SetPosition(0, 0);
    tree->SetSize(GetClient()->GetSize());
    tree->SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
    Probe* top = ProbeProxy::GetGlobal()->GetRoot();
    // The global root itself gets no node; its children form the tree's top level.
    for (int i = 0; i < top->GetChildCount(); ++i)
        AddNode(tree, top->GetChild(i));
    // Created hidden; OnClick shows it on a right click and compares the sender with its two items
    // on a left click.
    menu = new GUI::Menu(skin, this, this);
    createTrackItem = menu->AddItem("Create Sequencer track");
    createMonitorItem = menu->AddItem("Create monitor");
    menu->Hide();
}

ProbeBrowser::~ProbeBrowser() = default;

// Recursion follows the probe tree, whose depth is that of the dotted names.
GUI::TreeWidget* ProbeBrowser::AddNode(GUI::Widget* parent, Probe* probe)
{
    auto* node = new GUI::TreeWidget(root->GetSkin(), probe->GetName());
    parent->AddChild(node);
    probesByWidget[node] = probe;
    nodesByProbe[probe] = node;
    // The label is mapped too, so a right click that lands on the text still finds the probe.
    probesByWidget[node->GetLabelWidget()] = probe;
    for (int i = 0; i < probe->GetChildCount(); ++i)
        AddNode(node, probe->GetChild(i));
    return node;
}

GUI::TreeWidget* ProbeBrowser::FindNode(const Probe* probe) const
{
    GUI::TreeWidget* node = nullptr;
    // The maps are keyed by non-const pointers, hence the cast; node starts as null.
    nodesByProbe.TryGet(const_cast<Probe*>(probe), node);
    return node;
}

int ProbeBrowser::CreateTrackGroup(Root* root, Probe* probe)
{
    SyncData* sync = root->GetSyncData();
    const int firstTrack = sync->GetTrackCount();
    const int groupIndex = sync->AddTrackGroup(probe->GetFullName());
    TrackGroup* group = sync->GetTrackGroup(groupIndex);
    // Depth-first walk with an explicit stack: interior probes are expanded and only leaves become
    // tracks, each bound to its probe; a leaf probe passed in gives a one-track group.
    std::vector<Probe*> stack{probe};
    while (!stack.empty()) {
        Probe* node = stack.back();
        stack.pop_back();
        if (node->GetChildCount() > 0) {
            for (int i = 0; i < node->GetChildCount(); ++i)
                stack.push_back(node->GetChild(i));
            continue;
        }
        const int track = sync->AddTrack(node->GetFullName());
        group->AddTrack(sync->GetTrack(track));
        sync->BindProbe(track, node);
    }
    // The stack hands the leaves out last first.
    group->ReverseTracks();
    // The history entry gets the group index and the track count from before the additions.
    root->GetHistory()->Record(new TrackGroupAddition(sync, groupIndex, firstTrack));
    return groupIndex;
}

void ProbeBrowser::OnClick(Widget* sender, const Input::MouseEvent& event)
{
    GUI::Applet::OnClick(sender, event);
    // Only a probe node or its label opens the menu; right clicks on other widgets are ignored.
    if (event.buttons & Input::MouseButtonRight) {
        Probe* probe = nullptr;
        if (!probesByWidget.TryGet(sender, probe))
            return;
        selected = probe;
        const GUI::Point at = ScreenToLocal(GUI::Point(event.x, event.y));
        menu->SetPosition(at.x, at.y);
        BringToFront(menu);
        menu->Show();
        return;
    }
    // Left clicks act only once a probe has been selected, and only on the two menu items.
    if (!(event.buttons & Input::MouseButtonLeft) || !selected)
        return;
    if (sender == createTrackItem) {
        CreateTrackGroup(root, selected);
        menu->Hide();
    } else if (sender == createMonitorItem) {
        root->OpenProbeMonitor()->AddWatch(selected);
        menu->Hide();
    }
}

Xml::Element* ProbeBrowser::SaveLayout()
{
    // Only the named element is saved; the tree is rebuilt from the probes when the browser is
    // constructed.
    return CreateLayoutElement("probe_browser");
}

}  // namespace Nimbrel::Utils::Studio
