/*
 * Shows a table of live probe values: one row per leaf probe under the watched probes, with its
 * name, a smoothed value and a coloured gauge. The constructor creates every row's labels and
 * gauge up front; AddWatch collects leaf indices and writes the names, and Draw, when it draws the
 * monitor itself, runs Update on a fixed schedule from nextUpdate so values change at that rate
 * whatever the frame rate. Leaves beyond MaxRows are collected but get no row. SaveLayout writes
 * each watched probe by its full name.
 */
#include "utils/studio/ProbeMonitor.h"

#include "utils/gui/Clock.h"
#include "utils/gui/Gauge.h"
#include "utils/gui/Label.h"
#include "utils/gui/Skin.h"
#include "utils/gui/Table.h"
#include "utils/xml/RWElement.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Nimbrel::Utils::Studio {

namespace probe_monitor_detail {

// How far behind schedule Draw may fall before it stops catching up and restarts from now.
constexpr double ResyncSeconds = 1.0;

// Four significant digits, which fit the value column whatever the magnitude ("-1.235e-05");
// to_chars ignores the process locale. Written in place: the monitor allocates nothing.
void ShowValue(GUI::Label* label, float value)
{
    char buffer[32];
    // to_chars writes no terminator, so the length is passed along with the buffer; 32 bytes hold
    // any float in this form.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 4);
    label->SetText(buffer, static_cast<int>(result.ptr - buffer));
}

void Fill(GUI::Widget* cell, GUI::Widget* content)
{
    // The content fills the cell and is anchored on all sides, so it follows the cell's size.
    cell->AddChild(content);
    content->SetPosition(0, 0);
    content->SetSize(cell->GetSize());
    content->SetAnchors(GUI::Widget::AnchorLeft | GUI::Widget::AnchorRight | GUI::Widget::AnchorTop |
                        GUI::Widget::AnchorBottom);
}

void CollectLeaves(Probe* probe, Array<int>& indices)
{
    if (probe->GetChildCount() == 0) {
        // Each leaf index is kept once, so watching a probe and also one of its parents does not
        // repeat rows.
        if (!indices.Contains(probe->GetIndex()))
            indices.Add(probe->GetIndex());
        return;
    }
    for (int i = 0; i < probe->GetChildCount(); ++i)
        CollectLeaves(probe->GetChild(i), indices);
}

}  // namespace probe_monitor_detail

ProbeMonitor::ProbeMonitor(GUI::Skin* skin) : GUI::Applet(skin), nextUpdate(GUI::Now())
{
    SetTitle("Probe Monitor");
    SetSize(400, 400);
    // Three columns (name, value, gauge) and MaxRows rows, laid out once before the cells are
    // filled.
    table = new GUI::Table(GetPainter(), 3, MaxRows);
    AddChild(table);
    table->SetPosition(0, 0);
    table->SetSize(GetClient()->GetSize());
    table->SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
    table->SetColumnWidth(0, 1.0f);
    table->SetColumnWidth(1, 80);
    table->SetColumnWidth(2, 150);
    for (int row = 0; row < MaxRows; ++row)
        table->SetRowHeight(row, 16);
    table->UpdateLayout();
    // Every row's widgets exist from the start; AddWatch and Update only set text and values on
    // them.
    for (int row = 0; row < MaxRows; ++row) {
        names[row] = new GUI::Label(GetPainter());
        probe_monitor_detail::Fill(table->GetCell(0, row), names[row]);
        values[row] = new GUI::Label(GetPainter());
        probe_monitor_detail::Fill(table->GetCell(1, row), values[row]);
        gauges[row] = skin->CreateGauge();
        probe_monitor_detail::Fill(table->GetCell(2, row), gauges[row]);
    }
}

ProbeMonitor::~ProbeMonitor() = default;

void ProbeMonitor::AddWatch(Probe* probe)
{
    watches.Add(probe);
    probe_monitor_detail::CollectLeaves(probe, indices);
    // Names never change: written here, so the updates only write values.
    ProbeProxy* probes = ProbeProxy::GetGlobal();
    // Every shown name is rewritten; new leaves are appended after the existing ones.
    for (int i = 0; i < std::min(MaxRows, indices.Count()); ++i)
        names[i]->SetText(probes->GetProbeName(indices[i]));
}

void ProbeMonitor::Draw(Widget* widget)
{
    GUI::Applet::Draw(widget);
    if (widget != this || !IsVisible())
        return;
    const double now = GUI::Now();
    // After a stall of more than ResyncSeconds the schedule restarts at now instead of running
    // Update once per missed interval.
    if (now - nextUpdate > probe_monitor_detail::ResyncSeconds)
        nextUpdate = now;
    // One Update per interval passed: now 2.5 intervals past nextUpdate runs it three times.
    while (now >= nextUpdate) {
        Update();
        nextUpdate += UpdateInterval;
    }
}

void ProbeMonitor::Update()
{
    // The height follows the number of indices, 15 per row plus 28 (4 indices give 88), unless the
    // window is collapsed.
    if (!IsCollapsed() && indices.Count() > 0)
        SetSize(GetSize().x, indices.Count() * 15 + 28);
    ProbeProxy* probes = ProbeProxy::GetGlobal();
    const int rows = std::min(MaxRows, indices.Count());
    for (int i = 0; i < rows; ++i) {
        const float current = probes->GetValue(indices[i]);
        // Exponential smoothing: from 0 with a steady 10 the value shows 4, then 6.4, then 7.84.
        smoothed[i] = smoothed[i] * 0.6f + current * 0.4f;
        probe_monitor_detail::ShowValue(values[i], smoothed[i]);
        GUI::Gauge* gauge = gauges[i];
        gauge->SetValue(smoothed[i]);
        // peak is one field shared by all rows, so every gauge uses the same scale, and a row may
        // raise it for the rows after it.
        gauge->SetMaximum(peak);
        const float range = gauge->GetMaximum() - gauge->GetMinimum();
        // An empty range (no value above the minimum yet) shows as the bottom of the scale.
        const float t = range > 0.0f ? std::clamp((smoothed[i] - gauge->GetMinimum()) / range, 0.0f, 1.0f) : 0.0f;
        // Red grows with the square root of t and green falls with t squared: t = 0.25 gives red
        // 127 and green 239.
        gauge->SetBarColor(GUI::Color(static_cast<uint8_t>(std::sqrt(t) * 255.0f), static_cast<uint8_t>(255.0f - t * t * 255.0f), 0, 255));
        // The peak moves a fifth of the way toward a higher value and never falls: peak 10 and
        // current 20 give 12.
        if (current > peak)
            peak = peak * 0.8f + current * 0.2f;
    }
}

Xml::Element* ProbeMonitor::SaveLayout()
{
    // Managed holds the element while the watches are appended; Detach hands it to the caller.
    Managed<Xml::RWElement> layout(CreateLayoutElement("probe_monitor"));
    for (Probe* probe : watches) {
        Xml::RWElement* watch = Xml::CreateElement();
        watch->SetName("watch");
        // Watches are saved by full name, not by probe index.
        watch->SetAttribute("probe", probe->GetFullName());
        layout->AppendChild(watch);
    }
    return layout.Detach();
}

}  // namespace Nimbrel::Utils::Studio
