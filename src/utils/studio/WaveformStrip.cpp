/*
 * Draws a time-axis strip of loudness bars and a beat grid from a fixed pool of quads. SetView
 * marks the strip dirty only when the waveform, times, tempo or readiness changed, and OnLayout
 * marks it as well. Draw rebuilds when dirty, or when the waveform became ready since the last
 * rebuild, then draws the group. Rebuild blanks every slot, then fills the background, one bar per
 * pixel and, through PlaceGrid, the grid lines, and uploads the whole pool in one call. Span turns
 * along/across positions into quads for either orientation.
 */
#include "utils/studio/WaveformStrip.h"

#include "core/Exception.h"
#include "utils/studio/Waveform.h"

#include <algorithm>
#include <cmath>

namespace Nimbrel::Utils::Studio {

namespace waveform_strip_detail {

// 2305 slots: slot 0 is the background, slots 1 to 2048 hold one column each, and the rest hold
// grid lines.
constexpr int QuadCount = 1 + WaveformStrip::MaxColumns + WaveformStrip::MaxGridLines;

// Quad fields are 16-bit, so positions far off screen are pinned to -32768 … 32767.
int16_t Clamp16(int value)
{
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

}  // namespace waveform_strip_detail

WaveformStrip::WaveformStrip(Draw2D::Blitter* painter, Orientation orientation)
    : GUI::Widget(painter), orientation(orientation)
{
    if (!painter)
        throw Exception("Studio::WaveformStrip: No painter");
    Draw2D::Quad blank;
    blank.width = blank.height = 0;
    quads.assign(waveform_strip_detail::QuadCount, blank);
    peaks.assign(MaxColumns, 0.0f);
    gridPixels.assign(MaxGridLines, 0);
    // The group is created once from zero-size quads; Rebuild only overwrites it.
    group.Set(painter->CreateQuads(waveform_strip_detail::QuadCount, quads.data()));
}

WaveformStrip::~WaveformStrip() = default;

void WaveformStrip::SetView(const Waveform* shown, double first, double perPixel, double tempo)
{
    const bool ready = shown && shown->IsReady();
    if (shown == waveform && first == firstSeconds && perPixel == secondsPerPixel && tempo == bpm && ready == shownReady)
        return;
    waveform = shown;
    firstSeconds = first;
    secondsPerPixel = perPixel;
    bpm = tempo;
    dirty = true;
}

float WaveformStrip::GetShownPeak(int pixel) const
{
    return pixel >= 0 && pixel < MaxColumns ? peaks[static_cast<size_t>(pixel)] : 0.0f;
}

int WaveformStrip::GetGridLinePixel(int line) const
{
    if (line < 0 || line >= gridCount)
        throw Exception("Studio::WaveformStrip::GetGridLinePixel(): No such line");
    return gridPixels[static_cast<size_t>(line)];
}

void WaveformStrip::OnLayout(Widget* widget)
{
    GUI::Widget::OnLayout(widget);
    dirty = true;
}

void WaveformStrip::Draw(Widget* widget)
{
    if (widget != this)
        return;
    // The waveform turns ready on its own thread without any SetView change, so readiness is
    // compared here too.
    if (waveform && waveform->IsReady() != shownReady)
        dirty = true;
    if (dirty)
        Rebuild();
    GetPainter()->DrawQuads(group.Get());
}

Draw2D::Quad WaveformStrip::Span(int along, int length, int across, int thickness, uint32_t colour) const
{
    using waveform_strip_detail::Clamp16;
    Draw2D::Quad quad;
    const bool horizontal = orientation == Horizontal;
    quad.x = Clamp16(screen.x + (horizontal ? along : across));
    quad.y = Clamp16(screen.y + (horizontal ? across : along));
    quad.width = Clamp16(horizontal ? length : thickness);
    quad.height = Clamp16(horizontal ? thickness : length);
    // The clip is the widget's clip rectangle cut to the strip's own bounds.
    quad.clipLeft = Clamp16(std::max(clip.x0, screen.x));
    quad.clipTop = Clamp16(std::max(clip.y0, screen.y));
    quad.clipRight = Clamp16(std::min(clip.x1, screen.x + size.x));
    quad.clipBottom = Clamp16(std::min(clip.y1, screen.y + size.y));
    quad.color = colour;
    quad.bitmap = 0;
    return quad;
}

void WaveformStrip::Rebuild()
{
    dirty = false;
    screen = GetScreenPosition();
    size = GetSize();
    clip = GetClipRect();
    shownReady = waveform && waveform->IsReady();
    const bool horizontal = orientation == Horizontal;
    const int length = std::clamp(horizontal ? size.x : size.y, 0, MaxColumns);
    const int breadth = std::max(0, horizontal ? size.y : size.x);
    Draw2D::Quad blank;
    blank.width = blank.height = 0;
    // Every slot is blanked first, so columns and grid lines from an earlier, longer strip do not
    // linger.
    std::fill(quads.begin(), quads.end(), blank);
    std::fill(peaks.begin(), peaks.end(), 0.0f);
    quads[0] = Span(0, length, 0, breadth, BackgroundColour);

    const bool timed = secondsPerPixel > 0.0 && std::isfinite(secondsPerPixel) && std::isfinite(firstSeconds);
    if (shownReady && timed) {
        for (int pixel = 0; pixel < length; ++pixel) {
            const double from = firstSeconds + pixel * secondsPerPixel;
            // Pixels whose whole span lies before time 0 show nothing and do not query the
            // waveform.
            const float peak = from + secondsPerPixel <= 0.0 ? 0.0f : waveform->GetPeak(from, from + secondsPerPixel);
            peaks[static_cast<size_t>(pixel)] = peak;
            // Bars leave one pixel free at each side across the strip: breadth 40 and peak 0.5
            // give round(19.0) = 19, placed at (40 - 19) / 2 = 10.
            const int bar = static_cast<int>(std::lround(peak * (breadth - 2)));
            if (bar > 0)
                quads[1 + static_cast<size_t>(pixel)] = Span(pixel, 1, (breadth - bar) / 2, bar, WaveColour);
        }
    }

    gridCount = 0;
    if (timed && bpm > 0.0 && std::isfinite(bpm))
        PlaceGrid(length, breadth);
    GetPainter()->SetQuads(group.Get(), 0, waveform_strip_detail::QuadCount, quads.data());
}

void WaveformStrip::PlaceGrid(int length, int breadth)
{
    const double beatSeconds = 60.0 / bpm;
    const double beatPixels = beatSeconds / secondsPerPixel;
    // Every beat, or every bar, 2nd bar, 4th bar ..., whatever keeps lines apart.
    int64_t step = 1;
    // At 120 bpm and 0.25 s per pixel a beat is 2 pixels, under the spacing of 4, so step starts
    // at a bar (4) and 8 pixels suffice. At 1 s per pixel the step doubles to 8.
    if (beatPixels < MinGridSpacing) {
        step = 4;
        // The 2^40 cap ends the doubling when beats are vanishingly small in pixels.
        while (beatPixels * double(step) < MinGridSpacing && step < (int64_t(1) << 40))
            step *= 2;
    }
    const double lastSeconds = firstSeconds + length * secondsPerPixel;
    // The first beat at or after the view start, rounded up to a multiple of step and never below
    // beat 0.
    const double firstBeat = std::max(0.0, std::ceil(firstSeconds / beatSeconds / double(step))) * double(step);
    for (double beat = firstBeat; gridCount < MaxGridLines; beat += double(step)) {
        const double at = beat * beatSeconds;
        if (at >= lastSeconds)
            break;
        const int pixel = static_cast<int>(std::lround((at - firstSeconds) / secondsPerPixel));
        // Beats whose position rounds outside the strip are skipped and not counted.
        if (pixel < 0 || pixel >= length)
            continue;
        // Beats that are multiples of 4 are bar lines, so with a step of 4 or more every line is a
        // bar line.
        const bool bar = std::fmod(beat, 4.0) == 0.0;
        gridPixels[static_cast<size_t>(gridCount)] = pixel;
        quads[1 + MaxColumns + static_cast<size_t>(gridCount)] = Span(pixel, 1, 0, breadth, bar ? BarColour : BeatColour);
        ++gridCount;
    }
}

}  // namespace Nimbrel::Utils::Studio
