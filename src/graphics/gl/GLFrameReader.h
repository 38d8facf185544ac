#pragma once
// GLFrameReader: reads finished frames back from the OpenGL device, for screenshots and the
// host's capture: the window's back buffer, or an off-screen surface of the device (a render
// surface or a texture level; a multisampled one is resolved into a surface of the reader's
// own first). Read after everything of the frame is drawn and before the next Present swaps it
// away; a multisampled back buffer is resolved by the read.
//
// Read waits for the frame. ReadBehind does not: it starts the read of the frame into one of
// two pixel buffer objects and hands back the frame it started the call before, which the
// driver has had a whole frame's drawing to finish, so read-back overlaps drawing; Finish hands
// back the last one started.

#include <cstdint>
#include <vector>

namespace Nimbrel::Graphics {

class Device;
class Surface;

class GLFrameReader {
public:
    // Throws unless the device is the OpenGL device (and the source one of its surfaces).
    explicit GLFrameReader(Device* device, Surface* source = nullptr);
    ~GLFrameReader();
    GLFrameReader(const GLFrameReader&) = delete;
    GLFrameReader& operator=(const GLFrameReader&) = delete;

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    // RGB triples, bottom row first, of the frame drawn now; the buffer is reused by the next
    // read.
    const uint8_t* Read();
    // The frame started by the call before, as Read gives it, or null for the first call.
    const uint8_t* ReadBehind();
    // The frame the last ReadBehind started, or null when none is pending.
    const uint8_t* Finish();

private:
    // Binds what is read for glReadPixels; Unbind restores the device's own binding.
    void Bind();
    void Unbind();
    const uint8_t* Collect(int buffer);

    Device* device;
    Surface* source;
    Surface* resolved = nullptr;  // counted: the reader's own, for a multisampled source
    int width;
    int height;
    std::vector<uint8_t> pixels;
    unsigned int packBuffers[2] = {};
    int started = 0;  // frames ReadBehind has started
};

}  // namespace Nimbrel::Graphics
