// Scene-graph nodes: editing the tree, the matrices of the transform nodes, a traversal over
// every node class that hands targets to the effect and leaves the render state as it found
// it (also when a draw throws), bounding-shape culling and the material parameters.
#include "SceneGraphFixtures.h"

#include "support/Expect.h"

#include "utils/scenegraph/BoundingShape.h"
#include "utils/scenegraph/ConstantController.h"
#include "utils/scenegraph/DrawGeometryNode.h"
#include "utils/scenegraph/LinearController.h"
#include "utils/scenegraph/Material.h"
#include "utils/scenegraph/NameNode.h"
#include "utils/scenegraph/TargetNodes.h"
#include "utils/scenegraph/TimeNode.h"
#include "utils/scenegraph/TransformNodes.h"
#include "utils/shapes/BoxAligned.h"
#include "utils/shapes/Frustum.h"
#include "utils/shapes/Sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace node_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::SceneGraph;
using Testing::RecordingEffect;
using Testing::StackDepths;
using V = Math::Vector3t<float>;

template <class T>
Managed<T> Make(T* node)
{
    return Managed<T>(node);
}

// Wraps the values in a constant controller whose component count is the list's length, so
// Constant({5}) yields one component; the transform cases below use such short lists to show how a
// node fills the components it is not given.
Managed<Controller> Constant(std::initializer_list<float> values)
{
    return Managed<Controller>(new ConstantController(int(values.size()), values.begin()));
}

// A node that counts its traversals.
class CountingNode : public Node {
public:
    // Any type value serves here; the tests only read the traversal count.
    int GetType() override { return 0x7fff; }
    void Traverse(State& state) override
    {
        // Counted before descending, so each visit to this node adds one whether or not it has
        // children, and nested counting nodes are each counted on their own visit.
        ++traversals;
        TraverseChildren(state);
    }
    int traversals = 0;
};

TEST(Node, EditingTheTree)
{
    // Each node starts with the one reference its test handle holds.
    Managed<CountingNode> root(new CountingNode()), a(new CountingNode()), b(new CountingNode()), c(new CountingNode());
    root->AddChild(a.Get());
    EXPECT_TRUE(root->Insert(b.Get()));  // the standard nodes take it as their last child
    a->AddChild(c.Get());
    EXPECT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(root->GetChild(1), b.Get());
    EXPECT_EQ(c->GetParent(), a.Get());
    // Two references: the test's handle and the one parent a took in AddChild.
    EXPECT_EQ(c->GetRefCount(), 2);
    EXPECT_TRUE(root->Contains(c.Get()));
    // Contains looks only below the node, so a node never contains itself.
    EXPECT_FALSE(root->Contains(root.Get()));
    // Index 2 is one past the two children; an out-of-range index throws rather than returning
    // null.
    EXPECT_THROW(root->GetChild(2), Exception);

    // A node never goes below itself.
    EXPECT_THROW(c->AddChild(root.Get()), Exception);
    // Adding a node to itself is refused like adding an ancestor, since either would make the
    // traversal recurse forever.
    EXPECT_THROW(a->AddChild(a.Get()), Exception);
    EXPECT_THROW(a->AddChild(nullptr), Exception);
    // The refused adds left the tree as it was: a still holds only c.
    EXPECT_EQ(a->GetChildCount(), 1);

    // RemoveChild looks at root's own children only, and c hangs under a, so nothing changes.
    EXPECT_FALSE(root->RemoveChild(c.Get()));  // not a direct child
    EXPECT_EQ(a->GetChildCount(), 1);
    EXPECT_TRUE(root->RemoveDescendant(c.Get()));
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(c->GetRefCount(), 1);
    // c is no longer anywhere below root, so a second removal finds nothing.
    EXPECT_FALSE(root->RemoveDescendant(c.Get()));

    // A node under two parents is traversed once per parent.
    b->AddChild(c.Get());
    // c now has two parents, b and a; root visits a and b, and each visits c once, giving the
    // count of 2.
    a->AddChild(c.Get());
    State state;
    root->Traverse(state);
    EXPECT_EQ(c->traversals, 2);
    // Destroying a parent releases its children.
    a.Set(nullptr);
    root.Set(nullptr);
    EXPECT_EQ(b->GetRefCount(), 1);
    // c lost a's reference when a went but keeps b's.
    EXPECT_EQ(c->GetRefCount(), 2);  // the test's and b's
    b.Set(nullptr);
    EXPECT_EQ(c->GetRefCount(), 1);
}

// The world matrix that `holder`'s children see when `root` is traversed.
Math::Matrix4 WorldBelow(Node& root, Node& holder, State& state)
{
    // The matrix is copied out of the probe's Traverse into this local, which the probe refers to.
    Math::Matrix4 seen;
    class Probe : public Node {
    public:
        explicit Probe(Math::Matrix4& seen) : seen(seen) {}
        int GetType() override { return 0; }
        // Reads the top of the world stack at the point the probe is visited; it does not descend,
        // so nothing below it matters.
        void Traverse(State& state) override { seen = state.worlds.Top(); }
        Math::Matrix4& seen;
    };
    Managed<Probe> probe(new Probe(seen));
    // Appended as holder's last child, so holder's other children are traversed before it.
    holder.AddChild(probe.Get());
    root.Traverse(state);
    holder.RemoveChild(probe.Get());
    return seen;
}

// The matrix the node's own children see, with the node itself as the root of the traversal.
Math::Matrix4 WorldBelow(Node& node, State& state)
{
    return WorldBelow(node, node, state);
}

void ExpectNear(const Math::Matrix4& a, const Math::Matrix4& b, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-6f) << what << ", element " << i;
}

TEST(TransformNodes, ComposeChildAfterParentAndBuildTheirMatrices)
{
    State state;
    Managed<Controller> two = Constant({2, 2, 2}), one = Constant({1, 0, 0});
    Managed<ScaleNode> scale(new ScaleNode(two.Get()));
    Managed<TranslateNode> translate(new TranslateNode(one.Get()));
    scale->AddChild(translate.Get());
    // Below the scale, the translation's origin lands at x = 2.
    const Math::Matrix4 world = WorldBelow(*scale, *translate, state);
    // The child's translation of 1 is scaled by its parent's 2, so the world matrix is the
    // parent's times the child's: the origin lands at 2, not 1.
    EXPECT_FLOAT_EQ(world[12], 2);
    EXPECT_FLOAT_EQ(world[0], 2);
    // After the traversal only the base entry is left on the world stack.
    EXPECT_EQ(state.worlds.Count(), 1);

    struct Case {
        const char* what;
        Managed<Node> node;
        Math::Matrix4 expected;
    };
    // The axis (0, 0, 2) is not of unit length, yet case 1 expects the same matrix as a rotation
    // about (0, 0, 1); a zero axis must give identity without dividing by its length.
    Managed<Controller> rotation = Constant({0, 0, 2, 90}), zeroAxis = Constant({0, 0, 0, 45}),
                        partial = Constant({2, 0, 0, 0, 0, 3}), shortTranslate = Constant({5});
    // The six matrix values fill elements 0 to 5 in order, so 2 and 3 land in 0 and 5 and every
    // other element stays as a default matrix has it.
    Math::Matrix4 partialMatrix;
    partialMatrix[0] = 2;
    partialMatrix[5] = 3;
    const Case cases[] = {
        {"rotation about a long axis", Managed<Node>(new RotateNode(rotation.Get())), Math::Matrix4::Rotation(90, 0, 0, 1)},
        {"zero axis", Managed<Node>(new RotateNode(zeroAxis.Get())), Math::Matrix4::Identity()},
        {"rotation without controller", Managed<Node>(new RotateNode(nullptr)), Math::Matrix4::Identity()},
        {"matrix of six values", Managed<Node>(new MatrixNode(partial.Get())), partialMatrix},
        {"translation of one value", Managed<Node>(new TranslateNode(shortTranslate.Get())), Math::Matrix4::Translation(5, 0, 0)},
        {"scale of one value", Managed<Node>(new ScaleNode(shortTranslate.Get())), Math::Matrix4::Scaling(5, 0, 0)},
    };
    // One state serves every case; each traversal must leave it as it found it for the next case
    // to start clean.
    for (const Case& c : cases)
        ExpectNear(WorldBelow(*c.node, state), c.expected, c.what);
    const Math::Matrix4 quarter = WorldBelow(*cases[0].node, state);
    // With a 90-degree turn about z, element 1 (x's image along y) is 1: the turn is
    // counterclockwise, so x goes to y.
    EXPECT_NEAR(quarter[1], 1, 1e-6f);  // x goes to y
    // Checks the zero-axis case for NaN in every element, which an unguarded normalization would
    // produce.
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(std::isnan(WorldBelow(*cases[1].node, state)[i]));
}

// Every node class in one tree, below a time node whose controller maps t to 2t.
struct EveryNodeTree {
    Testing::FakeDevice device;
    // One geometry drawn by two draw nodes, the visible one and the one under the camera.
    Managed<Testing::TestGeometry> geometry{new Testing::TestGeometry(&device)};
    Managed<Node> root;
    Managed<Testing::FakeTexture2D> texture{new Testing::FakeTexture2D(4, 4)};

    EveryNodeTree()
    {
        Managed<LinearController> doubled(new LinearController(1, nullptr));
        const float keys[] = {0, 20};
        doubled->AddKey(0, 1, &keys[0]);
        doubled->AddKey(10, 1, &keys[1]);
        // The slide runs x from 0 to 10 over local times 0 to 10, so at local time 5 it is at x =
        // 5.
        Managed<LinearController> slide(new LinearController(3, nullptr));
        const float from[] = {0, 0, 0}, to[] = {10, 0, 0};
        slide->AddKey(0, 3, from);
        slide->AddKey(10, 3, to);

        Managed<TimeNode> time(new TimeNode(doubled.Get()));
        Managed<NameNode> name(new NameNode("body"));
        Managed<TranslateNode> move(new TranslateNode(slide.Get()));
        Managed<Controller> axis = Constant({0, 1, 0, 90}), matrixValues = Constant({1}), unit = Constant({1, 1, 1});
        Managed<RotateNode> rotate(new RotateNode(axis.Get()));
        Managed<MatrixNode> matrix(new MatrixNode(matrixValues.Get()));
        Managed<ScaleNode> scale(new ScaleNode(unit.Get()));
        Managed<BoundingShape> bounds(new BoundingShape());
        // All four kinds pass the bounds node, and the sphere of radius 100 around the origin
        // holds the whole tree.
        bounds->SetFlags(TargetTypeDrawable | TargetTypeLight | TargetTypeCamera | TargetTypeSolid);
        Managed<Shapes::Shape> sphere(new Shapes::Sphere({0, 0, 0}, 100));
        bounds->SetShape(sphere.Get());
        Managed<Material> material(new Material());
        Managed<Controller> red = Constant({1, 0, 0}), shine = Constant({8});
        Managed<MaterialParameter> diffuse(new Diffuse(red.Get())), shininess(new Shininess(shine.Get()));
        Managed<MaterialParameter> specularMap(new Specular(TextureResource(texture.Get())));
        material->AddParameter(diffuse.Get());
        material->AddParameter(shininess.Get());
        Managed<ApplyMaterialNode> apply(new ApplyMaterialNode(material.Get()));
        Managed<DrawGeometryNode> draw(new DrawGeometryNode(GeometryResource(geometry.Get())));
        Managed<Light> light(new Light());
        Managed<LightNode> lightNode(new LightNode(light.Get()));
        Managed<Camera> camera(new Camera());
        Managed<CameraNode> cameraNode(new CameraNode(camera.Get()));
        Managed<SolidNode> solid(new SolidNode());
        Managed<BoneNode> bone(new BoneNode());
        Managed<Controller> glow = Constant({0, 0, 1});
        // A reflectivity with no controller still sits in the chain; the draw below it must be
        // reached regardless.
        Managed<MaterialParameter> emission(new Emission(glow.Get())), reflectivity(new Reflectivity(nullptr));
        Managed<DrawGeometryNode> hidden(new DrawGeometryNode(GeometryResource(geometry.Get())));

        time->AddChild(name.Get());
        name->AddChild(move.Get());
        move->AddChild(rotate.Get());
        rotate->AddChild(matrix.Get());
        matrix->AddChild(scale.Get());
        scale->AddChild(bounds.Get());
        bounds->AddChild(apply.Get());
        apply->AddChild(specularMap.Get());
        specularMap->AddChild(emission.Get());
        emission->AddChild(reflectivity.Get());
        reflectivity->AddChild(draw.Get());
        bounds->AddChild(lightNode.Get());
        bounds->AddChild(cameraNode.Get());
        cameraNode->AddChild(hidden.Get());  // never drawn
        bounds->AddChild(solid.Get());
        solid->AddChild(bone.Get());
        // When the constructor returns the local handles are gone, so every node stays alive only
        // through the references its parent holds, starting from root.
        root = time;
    }
};

TEST(Traversal, EveryNodeClassHandsItsTargetsAndLeavesTheStateAsItWas)
{
    EveryNodeTree tree;
    Managed<RecordingEffect> effect(new RecordingEffect());
    State state;
    state.effects.Push(effect.Get());
    // A pushed time is needed for the controllers, and the depths are taken after both pushes so
    // the comparison covers only what the traversal itself does.
    state.times.Push(2.5);
    const std::vector<int> before = StackDepths(state);

    tree.root->Traverse(state);
    EXPECT_EQ(StackDepths(state), before);
    // The order follows the bounds node's children: the drawable under the material, then the
    // light, then the camera; the solid is not handed over in a drawable pass, and the geometry
    // under the camera is not drawn.
    ASSERT_EQ(effect->Kinds(), (std::vector<std::string>{"drawable", "light", "camera"}));
    const RecordingEffect::Call& drawn = effect->calls[0];
    EXPECT_EQ(drawn.name, "body");
    EXPECT_DOUBLE_EQ(drawn.time, 5.0);  // 2.5 through the time node
    EXPECT_FLOAT_EQ(drawn.x, 5.0f);     // the slide at local time 5
    EXPECT_EQ(StackDepths(state), before);

    // A pass that selects solids hands the solid over; the bounding node lets it through.
    state.targetTypes.Push(TargetTypeSolid);
    effect->calls.clear();
    tree.root->Traverse(state);
    // The solid comes last because it is the bounds node's last child; the other three are still
    // handed over in this pass.
    EXPECT_EQ(effect->Kinds(), (std::vector<std::string>{"drawable", "light", "camera", "solid"}));
    state.targetTypes.Pop();
    EXPECT_EQ(StackDepths(state), before);
}

TEST(Traversal, AThrowingDrawLeavesEveryStackAtItsDepth)
{
    EveryNodeTree tree;
    Managed<RecordingEffect> effect(new RecordingEffect());
    // A program with a Diffuse parameter and a pushed device let the material's diffuse color
    // reach the program, so the throwing run passes through a program in use.
    Managed<Testing::FakeProgram> program(tree.device.MakeProgram("float3 Diffuse"));
    effect->program = program.Get();
    State state;
    state.devices.Push(&tree.device);
    state.effects.Push(effect.Get());
    const std::vector<int> before = StackDepths(state);

    tree.root->Traverse(state);
    // One draw, not two: the geometry under the camera node is not drawn.
    EXPECT_EQ(tree.geometry->draws, 1);
    tree.geometry->throws = true;
    // The draw is counted before it throws, which is why the count after the next frame is 3 (1,
    // then the throwing one, then 1).
    EXPECT_THROW(tree.root->Traverse(state), Exception);
    EXPECT_EQ(StackDepths(state), before);
    // The throw must also leave the state outside any Begin, or the next frame could not begin.
    EXPECT_FALSE(state.IsInBegin());
    // And the state is fit for the next frame.
    tree.geometry->throws = false;
    tree.root->Traverse(state);
    EXPECT_EQ(tree.geometry->draws, 3);
    EXPECT_EQ(StackDepths(state), before);
}

TEST(Traversal, TargetNodesWithoutAnEffectThrow)
{
    Testing::FakeDevice device;
    Managed<Testing::TestGeometry> geometry(new Testing::TestGeometry(&device));
    Managed<Light> light(new Light());
    Managed<Camera> camera(new Camera());
    State state;
    Managed<Node> nodes[] = {Managed<Node>(new DrawGeometryNode(GeometryResource(geometry.Get()))),
                             Managed<Node>(new LightNode(light.Get())), Managed<Node>(new CameraNode(camera.Get()))};
    // Each of the three node kinds hands over a target and needs an effect to do so; none is
    // pushed yet.
    for (Managed<Node>& node : nodes) {
        SCOPED_TRACE(node->GetType());
        EXPECT_THROW_MESSAGE(node->Traverse(state), "No TargetEffect set");
    }
    Managed<SolidNode> solid(new SolidNode());
    // A solid is only handed over when the solid type is on the targetTypes stack, so without it
    // no effect is asked for.
    EXPECT_NO_THROW(solid->Traverse(state));  // a drawable pass does not need it
    state.targetTypes.Push(TargetTypeSolid);
    EXPECT_THROW_MESSAGE(solid->Traverse(state), "No TargetEffect set");

    Managed<DrawGeometryNode> empty(new DrawGeometryNode(GeometryResource()));
    Managed<RecordingEffect> effect(new RecordingEffect());
    state.effects.Push(effect.Get());
    // Even with an effect pushed, a draw node whose resource was never set throws when traversed,
    // while Draw on it returns false instead.
    EXPECT_THROW_MESSAGE(empty->Traverse(state), "Accessing uninitialized resource");
    EXPECT_FALSE(empty->Draw());
}

TEST(BoundingShape, CullsAgainstTheShapeOnTheState)
{
    // The culling shape: what a camera at the origin looking down -z sees, 90 degrees wide,
    // from 1 to 100.
    Shapes::Frustum view(Math::Matrix4::Perspective(true, 90, 1, 1, 100));
    // A box spanning from -5 to 5 on each axis.
    Shapes::BoxAligned room({-5, -5, -5}, {5, 5, 5});
    struct Case {
        const char* what;
        Shapes::Shape* culling;
        Managed<Shapes::Shape> bounds;
        int flags;
        bool drawn;
    };
    auto sphere = [](V c, float r) { return Managed<Shapes::Shape>(new Shapes::Sphere(c, r)); };
    const int drawable = TargetTypeDrawable;
    // At depth 10 a 90-degree view reaches x = -10; a sphere of radius 1 at x = -10.5 lies about
    // 0.35 from that side and crosses it, while one at -12 lies about 1.41 beyond it and is
    // culled; in the box, 5.5 with radius 1 crosses the face at 5, 7 does not.
    const Case cases[] = {
        {"inside the view", &view, sphere({0, 0, -10}, 1), drawable, true},
        {"crossing the side of the view", &view, sphere({-10.5f, 0, -10}, 1), drawable, true},
        {"outside the view", &view, sphere({-12, 0, -10}, 1), drawable, false},
        {"behind the camera", &view, sphere({0, 0, 10}, 1), drawable, false},
        {"inside a box", &room, sphere({0, 0, 0}, 0.1f), drawable, true},
        {"crossing a face of a box", &room, sphere({0, 0, 5.5f}, 1), drawable, true},
        {"outside a box", &room, sphere({0, 0, 7}, 1), drawable, false},
        {"no culling shape", nullptr, sphere({0, 0, 10}, 1), drawable, true},
        {"no bounds", &view, Managed<Shapes::Shape>(), drawable, true},
        {"flags for lights only", nullptr, sphere({0, 0, -10}, 1), TargetTypeLight, false},
        {"no flags", &view, sphere({0, 0, -10}, 1), 0, false},
    };
    Testing::FakeDevice device;
    Managed<Testing::TestGeometry> geometry(new Testing::TestGeometry(&device));
    Managed<RecordingEffect> effect(new RecordingEffect());
    for (const Case& c : cases) {
        Managed<BoundingShape> node(new BoundingShape());
        node->SetShape(c.bounds.Get());
        node->SetFlags(c.flags);
        // A sentinel that no real shape has: it changes only if the probe is reached, which tells
        // a culled subtree apart from the no-bounds case, where the probe reads a null shape.
        Shapes::Shape* seen = reinterpret_cast<Shapes::Shape*>(1);
        class SecondShapeProbe : public Node {
        public:
            explicit SecondShapeProbe(Shapes::Shape*& seen) : seen(seen) {}
            int GetType() override { return 0; }
            void Traverse(State& state) override { seen = state.secondShapes.Top(); }
            Shapes::Shape*& seen;
        };
        Managed<SecondShapeProbe> probe(new SecondShapeProbe(seen));
        node->AddChild(probe.Get());
        // A fresh state for each case, with a culling shape pushed only when the case has one.
        State state;
        state.effects.Push(effect.Get());
        if (c.culling)
            state.shapes.Push(c.culling);
        const std::vector<int> before = StackDepths(state);
        node->Traverse(state);
        EXPECT_EQ(seen != reinterpret_cast<Shapes::Shape*>(1), c.drawn) << c.what;
        if (c.drawn) {
            EXPECT_EQ(seen, c.bounds.Get()) << c.what;
        }
        EXPECT_EQ(StackDepths(state), before) << c.what;
    }

    // An empty shapes stack, and a null top, cull nothing.
    Managed<BoundingShape> node(new BoundingShape());
    // SetFlag sets or clears the given bits; clearing the light bit leaves only the drawable bit.
    node->SetFlag(TargetTypeDrawable | TargetTypeLight, true);
    node->SetFlag(TargetTypeLight, false);
    EXPECT_EQ(node->GetFlags(), int(TargetTypeDrawable));
    // True although the solid bit is clear: HasFlags holds when any of the given bits is set.
    EXPECT_TRUE(node->HasFlags(TargetTypeDrawable | TargetTypeSolid));
    // At z = 1000 this sphere would fall outside any culling shape used here, so it is reached
    // only because none is in force.
    Managed<Shapes::Shape> far = sphere({0, 0, 1000}, 1);
    node->SetShape(far.Get());
    Managed<CountingNode> child(new CountingNode());
    node->AddChild(child.Get());
    State state;
    node->Traverse(state);
    state.shapes.Push(nullptr);
    node->Traverse(state);
    // The child is reached on both traversals, with an empty shapes stack and then with a null
    // top.
    EXPECT_EQ(child->traversals, 2);
}

// The material stacks' tops seen by a drawable below the parameter.
TEST(MaterialParameters, PushWhatTheirKindPushesAndPopItAgain)
{
    Testing::FakeDevice device;
    Testing::FakeTexture2D texture(4, 4);
    State state;
    Managed<Controller> green = Constant({0, 1}), half = Constant({0.5f}), glass = Constant({1.5f});
    struct Probe : public Node {
        int GetType() override { return 0; }
        void Traverse(State& s) override
        {
            diffuse = s.diffuseColors.Top();
            specularCount = s.specularColors.Count();
            reflectivity = s.reflectivity.Top();
            refraction = s.indicesOfRefraction.Top();
            reflection = s.reflectionColors.Count();
            maps = s.transparencyMaps.Count();
            // Checked for emptiness first, so the probe does not read the top of an empty stack
            // when nothing was pushed.
            component = s.transparencyComponents.IsEmpty() ? -1 : s.transparencyComponents.Top();
            transparency = s.transparency.Count();
        }
        V diffuse{0, 0, 0};
        int specularCount = 0, reflection = 0, maps = 0, component = 0, transparency = 0;
        float reflectivity = 0, refraction = 0;
    };
    // The counts before the traversal, to tell what the material pushed from what the state
    // already held.
    const int specularBefore = state.specularColors.Count(), reflectionBefore = state.reflectionColors.Count(),
              transparencyBefore = state.transparency.Count();
    Managed<Probe> probe(new Probe());
    Managed<Material> material(new Material());
    Managed<MaterialParameter> parameters[] = {
        Managed<MaterialParameter>(new Diffuse(green.Get())), Managed<MaterialParameter>(new Specular(nullptr)),
        Managed<MaterialParameter>(new Reflectivity(nullptr)), Managed<MaterialParameter>(new Reflection(nullptr)),
        Managed<MaterialParameter>(new Transparency(TextureResource(&texture))),
        Managed<MaterialParameter>(new IndexOfRefraction(glass.Get())),
        // The index of refraction has no map: a texture given to it is not pushed anywhere.
        Managed<MaterialParameter>(new IndexOfRefraction(TextureResource(&texture)))};
    for (auto& parameter : parameters)
        material->AddParameter(parameter.Get());
    Managed<ApplyMaterialNode> apply(new ApplyMaterialNode(material.Get()));
    apply->AddChild(probe.Get());
    const std::vector<int> before = StackDepths(state);
    apply->Traverse(state);
    // Each parameter pops what it pushed, so every depth is back where it was.
    EXPECT_EQ(StackDepths(state), before);
    EXPECT_EQ(probe->diffuse, V(0, 1, 1));  // two components over the default (1, 1, 1)
    // A specular with no controller pushes nothing onto the specular stack.
    EXPECT_EQ(probe->specularCount, specularBefore);
    EXPECT_EQ(probe->reflectivity, 1);
    EXPECT_EQ(probe->refraction, 1.5f);
    EXPECT_EQ(probe->reflection, reflectionBefore + 1);
    EXPECT_EQ(probe->maps, 1);
    EXPECT_EQ(probe->component, int(TextureComponentRed));
    // The transparency map pushes a map and its component, red, but no transparency value.
    EXPECT_EQ(probe->transparency, transparencyBefore);

    // A parameter standing in the tree applies itself to its subtree.
    Managed<MaterialParameter> shininess(new Shininess(half.Get()));
    struct ShininessProbe : public Node {
        int GetType() override { return 0; }
        void Traverse(State& s) override { value = s.shininess.Top(); }
        float value = 0;
    };
    Managed<ShininessProbe> below(new ShininessProbe());
    shininess->AddChild(below.Get());
    shininess->Traverse(state);
    EXPECT_EQ(below->value, 0.5f);
    EXPECT_EQ(shininess->GetType(), int(NodeTypeShininess));
    EXPECT_EQ(StackDepths(state), before);
}

}  // namespace node_test
