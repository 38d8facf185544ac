/*
 * Copies a widget array for the length of a scope and holds a reference on each widget, so the
 * tree can change while the copy is walked. Buffers are reused by nesting depth, so snapshots must
 * end in reverse order of creation.
 */
#include "utils/gui/WidgetSnapshot.h"

#include "utils/gui/Widget.h"

#include <memory>

namespace Nimbrel::Utils::GUI {

namespace widget_snapshot_detail {
std::vector<std::unique_ptr<std::vector<Widget*>>>& SnapshotBuffers()
{
    static std::vector<std::unique_ptr<std::vector<Widget*>>> buffers;
    return buffers;
}
size_t snapshotDepth = 0;
}  // namespace widget_snapshot_detail

using namespace widget_snapshot_detail;

WidgetSnapshot::WidgetSnapshot(const Array<Widget*>& widgets)
{
    auto& buffers = SnapshotBuffers();
    // A buffer is added only when nesting goes deeper than ever before; buffers are kept and
    // reused after that.
    if (snapshotDepth == buffers.size())
        buffers.push_back(std::make_unique<std::vector<Widget*>>());
    items = buffers[snapshotDepth++].get();
    items->assign(widgets.begin(), widgets.end());
    for (Widget* widget : *items)
        widget->AddRef();
}

WidgetSnapshot::~WidgetSnapshot()
{
    for (Widget* widget : *items)
        widget->Release();
    // The buffer is emptied but kept for the next snapshot at this depth.
    items->clear();
    --snapshotDepth;
}

}  // namespace Nimbrel::Utils::GUI
