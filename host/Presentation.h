#pragma once
// Presentation: the demo's content and how a frame of it is drawn at a time t.
//
// The constructor loads, through a watch of the Application's resource proxy and in this
// order, the music, the sixteen scenes of the scene table (the generated scenes, then the
// skinned figure), the floor scene, the programs (the scenes', one loaded but not used, the
// floor's, then the scenes' skinned, morphed, and skinned and morphed variants, which the wipe
// picks for geometry below skeleton and morph nodes) and the texture (the backdrop the scenes
// reflect where their materials name none: scene 5 is a glTF file, whose materials cannot); a
// missing or damaged file ends it with the proxy's report naming the file. Paths are relative
// to the content's root (the file system of the proxy). Every file is an entry of the watch,
// and Draw takes each object from it as it is now: when the host polls the watch, a scene or a
// Cg program edited while the demo plays is drawn anew from the next frame on, and one that no
// longer loads keeps the last good one and is reported once.
//
// Draw(t): the camera circles the origin, the floor is drawn with its animated program, and
// from t = 16 s on scene (t / 8 - 2) grows in and shrinks away with the wipe, each for eight
// seconds. t is pushed onto the render state's time stack while the scenes and the floor are
// drawn, so the scenes' animations play on the presentation's clock (the Studio's). The floor program's "Glow" is the probe "floor.glow", which the Studio's sync data
// drives, plus half the probe "audio.beat", so the floor flashes on the beats heard (the
// music analyser writes it; without one, as in a capture, it stays 0), read as the frame is
// drawn.

#include "CircleWipe.h"
#include "TestEffect.h"

#include "core/Managed.h"
#include "utils/ProbeValue.h"
#include "utils/ResourceType.h"
#include "utils/ResourceWatch.h"
#include "utils/audio/Stream.h"

namespace Nimbrel::Utils {
class Application;
}

namespace host {

// One scene of the presentation and how its wipe grows it in.
struct SceneEntry {
    const char* file;
    float speed;
    float divisor;
};

class Presentation {
public:
    static constexpr int SceneCount = 16;
    static constexpr const char* MusicFile = "music.ogg";
    static const SceneEntry sceneTable[SceneCount];

    // The Application must be started, and it and the watch (of its resource proxy) must
    // outlive the presentation.
    Presentation(Nimbrel::Utils::Application& application, Nimbrel::Utils::ResourceWatch& watch);
    Presentation(const Presentation&) = delete;
    Presentation& operator=(const Presentation&) = delete;

    // The music as the watch has it now.
    Nimbrel::Utils::Audio::Stream* GetMusic() const;
    // Index into the scene table of the scene shown at t, or -1 when none is.
    static int SceneAt(float t);

    void Draw(float t);

private:
    // Watches the file (loading it) and checks that it is a T.
    template <class T>
    int Load(Nimbrel::Utils::ResourceType type, const char* file);

    Nimbrel::Utils::Application& application;
    Nimbrel::Utils::ResourceWatch& watch;
    int musicEntry = -1;
    int sceneEntries[SceneCount] = {};
    int floorEntry = -1;
    int sceneProgramEntry = -1;
    int floorProgramEntry = -1;
    // The skinned, morphed, and skinned and morphed variants of the scenes' program.
    int variantEntries[3] = {};
    int textureEntry = -1;

    Nimbrel::Managed<TestEffect> floorEffect{new TestEffect()};
    Nimbrel::Managed<CircleWipe> wipe{new CircleWipe()};
    int previousScene = -1;
    Nimbrel::Utils::ProbeValue<float> floorGlow;
    Nimbrel::Utils::ProbeValue<float> beat;
    const Nimbrel::String glowName{"Glow"};
};

}  // namespace host
