#pragma once
// Studio::WaveformStrip: the music in sight beside the keys: the track's loudness (Waveform.h)
// along a time axis, with the beat grid of the tempo over it, so that an author places keys on
// the kick they can see.
//
// Time runs to the right (Horizontal, under the Sequencer's ruler) or down (Vertical, beside
// the Tracker's rows). The owner tells the strip what to show every frame (SetView); the
// strip rebuilds its quads only when that, its layout or the waveform's readiness changed. A
// pixel along the axis shows the peak of the time it covers as a bar centred across the
// strip. Until the waveform is ready (or without one) the strip shows its background and the
// grid only. Grid lines fall on every beat while beats are at least MinGridSpacing pixels
// apart, else on every bar, every 2nd, 4th ... bar; bar lines are brighter.
//
// Its quads are made once, for MaxColumns pixels and MaxGridLines lines: a steady frame
// allocates nothing, and a longer strip shows its first MaxColumns pixels. Main thread only.

#include "core/Managed.h"
#include "utils/draw2d/Blitter.h"
#include "utils/draw2d/Quad.h"
#include "utils/gui/Widget.h"

#include <vector>

namespace Nimbrel::Utils::Studio {

class Waveform;

class WaveformStrip : public GUI::Widget {
public:
    enum Orientation { Horizontal, Vertical };

    static constexpr int MaxColumns = 2048;
    static constexpr int MaxGridLines = 256;
    static constexpr int MinGridSpacing = 4;
    static constexpr uint32_t BackgroundColour = Draw2D::PackColor(30, 34, 40, 230);
    static constexpr uint32_t WaveColour = Draw2D::PackColor(110, 220, 140, 255);
    static constexpr uint32_t BeatColour = Draw2D::PackColor(255, 255, 255, 50);
    static constexpr uint32_t BarColour = Draw2D::PackColor(255, 210, 80, 150);

    // The painter must not be null: the strip creates its quads in it.
    WaveformStrip(Draw2D::Blitter* painter, Orientation orientation);
    ~WaveformStrip() override;

    // The waveform (borrowed, null for none), the time at the strip's first pixel, the seconds
    // one pixel spans and the tempo of the grid in beats per minute.
    void SetView(const Waveform* waveform, double firstSeconds, double secondsPerPixel, double bpm);

    // What the last rebuild showed: the peak at a pixel along the axis (0 … 1; 0 where nothing
    // is shown), and the grid lines with the pixel of each.
    float GetShownPeak(int pixel) const;
    int GetGridLineCount() const { return gridCount; }
    int GetGridLinePixel(int line) const;
    bool ShowsWaveform() const { return shownReady; }

    void Draw(Widget* widget) override;
    void OnLayout(Widget* widget) override;

private:
    void Rebuild();
    void PlaceGrid(int length, int breadth);
    // A quad over part of the strip, in pixels along and across its axis.
    Draw2D::Quad Span(int along, int length, int across, int thickness, uint32_t colour) const;

    const Orientation orientation;
    Managed<Draw2D::Blitter::Quads> group;
    std::vector<Draw2D::Quad> quads;  // background, columns, grid lines
    std::vector<float> peaks;
    std::vector<int> gridPixels;
    int gridCount = 0;
    const Waveform* waveform = nullptr;
    double firstSeconds = 0.0;
    double secondsPerPixel = 0.0;
    double bpm = 0.0;
    bool shownReady = false;
    bool dirty = true;
    // Where the strip was when the quads were made.
    GUI::Point screen{0, 0};
    GUI::Point size{0, 0};
    GUI::ClipRect clip;
};

}  // namespace Nimbrel::Utils::Studio
