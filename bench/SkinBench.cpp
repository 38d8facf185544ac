// A skinned frame: a skeleton of 64 bones in a chain, each turned by its own animation, and a
// 10,000-vertex geometry drawn below it by an effect that pushes a program taking the palette
// ("Bones", 64 matrices) and World, View, Projection, then Begin, draw, End, on the fake device
// (recording off). What it measures is the engine's CPU work of a frame for the skin: the
// bones' matrices, the palette and the draw call with its automatic parameters; the vertices
// are the device's. Counter: heap allocations of one frame once the stacks have grown (counted
// where the sanitizer's allocation hooks exist, else -1).
#include "support/AllocationWatch.h"
#include "support/FakeDevice.h"
#include "utils/Effect.h"
#include "utils/Geometry.h"
#include "utils/ScopedPass.h"
#include "utils/ScopedPush.h"
#include "utils/State.h"
#include "utils/scenegraph/ConstantController.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/LinearController.h"
#include "utils/scenegraph/NameNode.h"
#include "utils/scenegraph/SkeletonNode.h"
#include "utils/scenegraph/TransformNodes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace skin_bench {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;

constexpr int Bones = 64;
constexpr int Vertices = 10000;

class SkinEffect : public Effect {
public:
    explicit SkinEffect(Graphics::Program* program) : program(program) {}
    void RenderDrawable(Target& target, State& state) override
    {
        ScopedPush<Graphics::Program*> pushed(state.programs, program);
        ScopedPass pass(state);
        static_cast<Drawable&>(target).Draw();
    }
    Graphics::Program* program;
};

struct Skin {
    Testing::FakeDevice device;
    Managed<Graphics::Program> program{
        device.MakeProgram("float4x4 Bones[64]; float4x4 World; float4x4 View; float4x4 Projection")};
    Managed<SkinEffect> effect{new SkinEffect(program.Get())};
    Managed<Geometry> geometry{new Geometry(&device)};
    Managed<Node> root{new NameNode("root")};
    Managed<SkeletonNode> skeleton{new SkeletonNode()};
    Managed<State> state{new State()};

    Skin()
    {
        device.recording = false;
        device.draws.reserve(16);
        geometry->SetVertexCount(Vertices);
        geometry->AddSubMesh(SubMesh{0, Vertices * 3, 0, Vertices - 1, Graphics::PrimitiveTriangles});
        std::vector<BoneNode*> bones;
        std::vector<Math::Matrix4> inverseBinds;
        Node* parent = root.Get();
        for (int b = 0; b < Bones; ++b) {
            Managed<LinearController> turn(new LinearController(4, nullptr));
            const float from[] = {0, 0, 1, 0}, to[] = {0, 0, 1, float(10 + b)};
            turn->AddKey(0, 4, from);
            turn->AddKey(10, 4, to);
            const float step[] = {0, 1, 0};
            Managed<Controller> reach(new ConstantController(3, step));
            Managed<TranslateNode> move(new TranslateNode(reach.Get()));
            Managed<RotateNode> rotate(new RotateNode(turn.Get()));
            Managed<BoneNode> bone(new BoneNode());
            parent->AddChild(move.Get());
            move->AddChild(rotate.Get());
            rotate->AddChild(bone.Get());
            parent = bone.Get();
            bones.push_back(bone.Get());
            inverseBinds.push_back(Math::Matrix4::Translation(0, -float(b + 1), 0));
        }
        skeleton->SetBones(Bones, bones.data(), inverseBinds.data());
        root->AddChild(skeleton.Get());
        Managed<DrawGeometryNode> draw(new DrawGeometryNode(GeometryResource(geometry.Get())));
        skeleton->AddChild(draw.Get());
        state->devices.Push(&device);
        state->effects.Push(effect.Get());
    }

    void Frame(double time)
    {
        ScopedPush<double> at(state->times, time);
        root->Traverse(*state);
        device.draws.clear();
    }
};

void SkinnedFrame(benchmark::State& bench)
{
    Skin skin;
    skin.Frame(0.0);
    double time = 0.0;
    for (auto _ : bench) {
        time += 0.016;
        skin.Frame(time);
    }
    long long allocations = -1;
    if (Testing::AllocationWatch::Available()) {
        Testing::AllocationWatch watch;
        skin.Frame(time + 0.016);
        allocations = static_cast<long long>(watch.AllocationCount());
    }
    bench.counters["allocations_per_frame"] = double(allocations);
}
BENCHMARK(SkinnedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace skin_bench
