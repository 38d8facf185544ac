// Studio layout files: the GUIWidget request of the default proxy, which reads the file as an
// XML document and builds its widgets; then the widgets are closed and collected. The Studio's
// loop and bookmarks are read from the same document, as the Studio reads them.
#include "FuzzProxy.h"

#include "support/RecordingBlitter.h"
#include "utils/gui/DefaultSkin.h"
#include "utils/gui/Widget.h"
#include "utils/loaders/XmlLoader.h"
#include "utils/studio/PlaybackMarks.h"
#include "utils/xml/Document.h"

using namespace Nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzzing::FuzzProxy proxy("gui_layout.xml", data, size);
    Managed<Testing::RecordingBlitter> blitter(new Testing::RecordingBlitter());
    Managed<Utils::GUI::DefaultSkin> skin(new Utils::GUI::DefaultSkin(blitter.Get()));
    proxy->SetSkin(skin.Get());
    Fuzzing::Attempt([&] {
        // Privately, as the Studio loads it: the widget is not kept in the proxy's records.
        Object* loaded = proxy->GetPrivate(Utils::ResourceType::GUIWidget, "gui_layout.xml");
        auto* layout = dynamic_cast<Utils::GUI::Widget*>(loaded);
        if (!layout) {
            std::fprintf(stderr, "The layout loaded as an object of another type\n");
            std::abort();
        }
        layout->Close();
    });
    Fuzzing::Attempt([&] {
        Managed<Utils::Xml::Document> document(Utils::Loaders::XmlLoader::Parse(data, size));
        if (Utils::Xml::Element* root = document->GetRoot())
            Utils::Studio::PlaybackMarks().Load(root);
    });
    proxy->SetSkin(static_cast<Utils::GUI::Skin*>(nullptr));
    proxy->Collect();
    Utils::GUI::Widget::Collect();
    // Every widget the layout made is closed or was never attached: none may stay behind.
    if (Utils::GUI::Widget::GetWidgetCount() != 0) {
        std::fprintf(stderr, "%d widgets outlived their layout\n", Utils::GUI::Widget::GetWidgetCount());
        std::abort();
    }
    return 0;
}
