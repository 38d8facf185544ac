#pragma once
// SceneGraph::KeyedController: keyed values with step, linear or cubic Hermite interpolation,
// of plain vectors or of rotations, evaluated at the render state's time (the top of its time
// stack, or 0 when that stack is empty).
//
// A rotation controller's keys are unit quaternions (x, y, z, w); between keys they are
// interpolated on the sphere (spherical linear interpolation along the shorter arc, or the
// cubic curve normalised), never component by component, and the controller produces what a
// RotateNode takes: the axis x, y, z and the angle in degrees (0 to 180). Any other controller
// produces its key values as they are.
//
// Cubic keys hold three vectors each, in-tangent, value and out-tangent; the tangents are per
// second and scaled by the length of the segment (Hermite curves, as glTF writes them).
// Bezier keys hold, per component, an in-control point (time, value), then the values, then an
// out-control point (time, value): five floats per component. Between two keys each
// component follows the Bezier curve of (time, value) through the first key, its out-control,
// the next key's in-control and the next key; the curve's time is solved for the state's
// time, so control points off the thirds of the segment bend the timing as the author drew
// it. Control times are kept within their segment, which keeps the curve a function of time.
// A Bezier key may say that its segment steps or runs linearly instead, as files that mix
// interpolations per key do. Before the first key the first value holds,
// after the last the last; without keys the controller gives zeros (the identity for a
// rotation). Keys are found by binary search, so evaluation keeps no state and any order of
// times costs the same.

#include "core/Array.h"

#include <cstdint>
#include "utils/scenegraph/Controller.h"

namespace Nimbrel::Utils::SceneGraph {

class KeyedController : public Controller {
public:
    enum : int { TypeKeyed = 0x10003 };
    enum Interpolation { InterpolationStep, InterpolationLinear, InterpolationCubicSpline, InterpolationBezier };

    // As many components as a morph has weights.
    static constexpr int MaxComponents = 256;

    // `components` values per key vector (4 for a rotation); throws for fewer than 1 or more
    // than MaxComponents, and for a rotation of other than 4.
    KeyedController(int components, Interpolation interpolation, bool rotation);

    int GetType() override { return TypeKeyed; }
    int GetComponentCount() override { return components; }
    int Evaluate(State& state, int maxCount, float* out) override;

    // Appends a key: `components` values, or three times as many for cubic keys (in-tangent,
    // value, out-tangent), or five times as many for Bezier keys (in-control time and value
    // pairs, values, out-control pairs). Throws for a time that is not finite or lies before the
    // last key's.
    void AddKey(float time, const float* values);
    // A Bezier key whose segment to the next key is `segment`: InterpolationBezier, or
    // InterpolationStep or InterpolationLinear (its control points then unused). Throws on a
    // controller of another interpolation.
    void AddKey(float time, const float* values, Interpolation segment);
    int GetKeyCount() const { return times.Count(); }
    float GetKeyTime(int key) const { return times[key]; }
    // The floats a key holds (the components, three or five times over for cubic and Bezier
    // keys, as AddKey takes them), and key `key`'s first; a Bezier key's segment.
    int GetKeyStride() const { return KeyStride(); }
    const float* GetKeyFloats(int key) const { return values.Data() + key * KeyStride(); }
    Interpolation GetKeySegment(int key) const
    {
        return interpolation == InterpolationBezier ? Interpolation(segments[key]) : interpolation;
    }
    Interpolation GetInterpolation() const { return interpolation; }
    bool IsRotation() const { return rotation; }

    // The axis (x, y, z) and angle in degrees of a quaternion (x, y, z, w), which need not be
    // of unit length; a zero quaternion gives the identity (axis 1, 0, 0, angle 0).
    static void AxisAngle(const float quaternion[4], float out[4]);

private:
    // The interpolated key vector at time e into value (components floats).
    void ValueAt(float e, float* value) const;
    const float* KeyValue(int key) const;
    int KeyStride() const;
    // Component i of segment k (keys k and k + 1) at time e, on the Bezier curve.
    float BezierAt(int k, int i, float e) const;

    int components;
    Interpolation interpolation;
    bool rotation;
    Array<float> times;
    Array<float> values;
    // Per key, how its segment runs (Bezier keys only).
    Array<uint8_t> segments;
};

}  // namespace Nimbrel::Utils::SceneGraph
