/*
 * Turns an XML description into a tree of GUI widgets. Load first asks the proxy for an element
 * recorded under the descriptor. When that fails for any reason, it requests the descriptor as a
 * private XML document and starts from its root. Build then recurses: a studio_root element
 * becomes a plain container whose children are built one level deeper, and every other element
 * becomes one widget chosen by its name, with optional pos and size attributes applied. Widgets
 * stay in Managed holders until complete, and the caller receives ownership only through Detach.
 */
#include "utils/loaders/GUILoader.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "utils/gui/PointText.h"
#include "utils/gui/Skin.h"
#include "utils/gui/Widget.h"
#include "utils/ProbeProxy.h"
#include "utils/studio/FramebufferBrowser.h"
#include "utils/studio/ProbeBrowser.h"
#include "utils/studio/ProbeMonitor.h"
#include "utils/studio/Root.h"
#include "utils/studio/Sequencer.h"
#include "utils/studio/Tracker.h"
#include "utils/loaders/PrivateRequest.h"
#include "utils/xml/Document.h"
#include "utils/xml/Element.h"

namespace Nimbrel::Utils::Loaders {

Object* GUILoader::Load(ResourceType, const String& descriptor, ResourceProxy* proxy)
{
    // Both are held until Build returns, so the element, and on the fallback path the document it
    // came from, stay alive during the whole build.
    Managed<Xml::Element> element;
    Managed<Xml::Document> document;
    try {
        // Only elements recorded with Add resolve: no service makes one.
        Object* recorded = proxy->Get(ResourceType::XmlElement, descriptor);
        element.Set(dynamic_cast<Xml::Element*>(recorded));
        if (!element) {
            recorded->Release();
            throw Exception("Resource '" + descriptor + "' is not of the requested type");
        }
    } catch (const Exception&) {
        // Any Exception from the lookup above ends up here, the wrong-type one thrown just before
        // included; a failure of this request, or a missing root, goes on to the caller.
        document = RequestPrivate<Xml::Document>(proxy, ResourceType::XmlDocument, descriptor);
        Xml::Element* root = document->GetRoot();
        if (!root)
            throw Exception("The document '" + descriptor + "' has no root element");
        element = Share(root);
    }
    return Build(element.Get(), proxy, 0);
}

GUI::Widget* GUILoader::Build(Xml::Element* element, ResourceProxy* proxy, int depth)
{
    const String name = element->GetName();
    GUI::Skin* skin = proxy->GetSkin();
    if (name == "studio_root") {
        // Only containers check the depth; leaf widgets are built at depth + 1 but never test it.
        // With a MaximumDepth of 3, studio_root elements may nest three deep and a fourth throws.
        if (depth >= MaximumDepth)
            throw Exception(String::Format("Containers nest deeper than %d levels", MaximumDepth));
        // Released (and left to Widget::Collect) when a child fails.
        Managed<GUI::Widget> container(new GUI::Widget(skin->GetPainter()));
        for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
            // The Studio's loop and bookmarks are read by the Studio (PlaybackMarks.h).
            if (child->GetName() == "loop" || child->GetName() == "bookmark")
                continue;
            // An unsupported child name throws out of this loop, so one bad child fails the whole
            // container instead of being skipped.
            container->AddChild(Build(child, proxy, depth + 1));
        }
        return container.Detach();
    }
    Managed<GUI::Widget> widget;
    if (name == "widget") {
        widget.Set(new GUI::Widget(skin->GetPainter()));
    } else if (name == "tracker") {
        widget.Set(new Studio::Tracker(proxy->GetStudioRoot()));
    } else if (name == "sequencer") {
        widget.Set(new Studio::Sequencer(proxy->GetStudioRoot(), skin));
    } else if (name == "framebuffer_browser") {
        widget.Set(new Studio::FramebufferBrowser(skin, proxy->GetStudioRoot()));
    } else if (name == "probe_browser") {
        widget.Set(new Studio::ProbeBrowser(skin, proxy->GetStudioRoot()));
    } else if (name == "probe_monitor") {
        auto* monitor = new Studio::ProbeMonitor(skin);
        widget.Set(monitor);
        // Only watch children that carry a probe attribute become watches; any other child of a
        // probe monitor is ignored.
        for (Xml::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling())
            if (child->GetName() == "watch" && child->HasAttribute("probe"))
                monitor->AddWatch(ProbeProxy::GetGlobal()->GetProbe(child->GetAttribute("probe")));
    } else {
        // Names outside this list end the build with this exception, and so do loop or bookmark
        // elements met outside a container.
        throw Exception("Unsupported widget name '" + name + "', try another loader");
    }
    // A studio_root container returns before this point, so its own pos and size attributes are
    // never read.
    if (element->HasAttribute("pos"))
        widget->SetPosition(GUI::ParsePoint(element->GetAttribute("pos")));
    if (element->HasAttribute("size"))
        widget->SetSize(GUI::ParsePoint(element->GetAttribute("size")));
    // Only a tracker that was fully built becomes the root's.
    if (name == "tracker")
        proxy->GetStudioRoot()->SetTracker(widget.Get());
    return widget.Detach();
}

}  // namespace Nimbrel::Utils::Loaders
