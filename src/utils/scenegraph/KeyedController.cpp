/*
 * Keyed animation curves evaluated at the time on top of the state's time stack. Key times ascend,
 * and each key's floats sit in one flat array. A cubic-spline stride holds in-tangent, value and
 * out-tangent. A Bezier stride holds two floats per component before the value and two after it,
 * each pair being a control time and a control value. ValueAt finds the segment around the time
 * and interpolates it. Rotation controllers hold quaternions, and Evaluate outputs them as an axis
 * and an angle in degrees.
 */
#include "utils/scenegraph/KeyedController.h"

#include "core/Exception.h"
#include "core/String.h"
#include "utils/State.h"

#include <algorithm>
#include <cmath>

namespace Nimbrel::Utils::SceneGraph {

namespace keyed_controller_detail {

// A zero or non-finite length leaves the quaternion unchanged.
void Normalise(float* q)
{
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length > 0 && std::isfinite(length))
        for (int i = 0; i < 4; ++i)
            q[i] /= length;
}

// Along the shorter arc from a to b; nearly equal quaternions are mixed linearly, where the
// arc's sine would lose its precision.
void Slerp(const float* a, const float* b, float t, float* out)
{
    float end[4] = {b[0], b[1], b[2], b[3]};
    float cosine = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    // q and -q are the same rotation, so negating b takes the shorter arc.
    if (cosine < 0) {
        cosine = -cosine;
        for (float& value : end)
            value = -value;
    }
    float wa = 1 - t, wb = t;
    if (cosine < 0.9995f) {
        const float angle = std::acos(cosine);
        const float sine = std::sin(angle);
        // For a 90-degree arc at t = 0.5, both weights are sin 45° / sin 90°, about 0.707.
        wa = std::sin((1 - t) * angle) / sine;
        wb = std::sin(t * angle) / sine;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = wa * a[i] + wb * end[i];
    // The linear mix of nearly equal quaternions is slightly short of unit length, so every result
    // is normalised.
    Normalise(out);
}

}  // namespace keyed_controller_detail

using namespace keyed_controller_detail;

// A rotation controller must have exactly four components, as it holds a quaternion.
KeyedController::KeyedController(int components, Interpolation interpolation, bool rotation)
    : components(components), interpolation(interpolation), rotation(rotation)
{
    if (components < 1 || components > MaxComponents || (rotation && components != 4))
        throw Exception(String::Format("KeyedController: %d components", components));
}

void KeyedController::AddKey(float time, const float* keyValues)
{
    AddKey(time, keyValues, interpolation);
}

void KeyedController::AddKey(float time, const float* keyValues, Interpolation segment)
{
    // A key's own interpolation may differ from the controller's only in a Bezier controller, and
    // then only as step or linear.
    if (segment != interpolation &&
        !(interpolation == InterpolationBezier && (segment == InterpolationStep || segment == InterpolationLinear)))
        throw Exception("KeyedController: a key's own interpolation needs a Bezier controller");
    // Equal times are allowed. upper_bound in ValueAt then lands past all of them, so a
    // zero-length segment is never interpolated.
    if (!std::isfinite(time) || (!times.IsEmpty() && time < times[times.Count() - 1]))
        throw Exception("KeyedController: key times must be finite and ascending");
    times.Add(time);
    // The caller must supply a full stride, for example 12 floats for a 4-component cubic spline.
    const int count = KeyStride();
    for (int i = 0; i < count; ++i)
        values.Add(keyValues[i]);
    // segments[k] sets the curve from key k to key k + 1; the last key's entry is never read.
    if (interpolation == InterpolationBezier)
        segments.Add(uint8_t(segment));
}

int KeyedController::KeyStride() const
{
    switch (interpolation) {
    case InterpolationCubicSpline: return 3 * components;
    case InterpolationBezier: return 5 * components;
    default: return components;
    }
}

const float* KeyedController::KeyValue(int key) const
{
    const int offset = interpolation == InterpolationCubicSpline ? components
                       : interpolation == InterpolationBezier    ? 2 * components
                                                                 : 0;
    return values.Data() + key * KeyStride() + offset;
}

// The control times are clamped into the segment, so the time curve rises with s. Thirty-two
// halvings find the s whose curve time is e, and component i's value curve is then evaluated at
// that s.
float KeyedController::BezierAt(int k, int i, float e) const
{
    const float t0 = times[k], t1 = times[k + 1];
    const float v0 = KeyValue(k)[i], v1 = KeyValue(k + 1)[i];
    const float* out = KeyValue(k) + components + 2 * i;
    const float* in = KeyValue(k + 1) - 2 * components + 2 * i;
    const float c0 = std::clamp(out[0], t0, t1), c1 = std::clamp(in[0], t0, t1);
    auto cubic = [](float p0, float p1, float p2, float p3, float s) {
        const float r = 1 - s;
        return r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
    };
    // With its control times inside the segment the curve's time rises with s, so halving the
    // interval finds s to a float's precision.
    float low = 0, high = 1;
    for (int step = 0; step < 32; ++step) {
        const float middle = 0.5f * (low + high);
        (cubic(t0, c0, c1, t1, middle) < e ? low : high) = middle;
    }
    return cubic(v0, out[1], in[1], v1, 0.5f * (low + high));
}

void KeyedController::ValueAt(float e, float* value) const
{
    const int keys = times.Count();
    // With no keys the result is zero, or the identity quaternion (w = 1) for rotations.
    if (keys == 0) {
        std::fill(value, value + components, 0.0f);
        if (rotation)
            value[3] = 1;
        return;
    }
    // Times before the first key or at or after the last take the end key's value. !(e > times[0])
    // also sends a NaN time to the first key.
    if (keys == 1 || !(e > times[0]) || e >= times[keys - 1]) {
        const float* key = KeyValue(keys == 1 || !(e > times[0]) ? 0 : keys - 1);
        std::copy(key, key + components, value);
        return;
    }
    // times[k] <= e < times[k + 1], so the segment has a length.
    const int k = int(std::upper_bound(times.Data(), times.Data() + keys, e) - times.Data()) - 1;
    const float length = times[k + 1] - times[k];
    // With keys at 1 and 3, e = 2 gives t = 0.5.
    const float t = (e - times[k]) / length;
    const float* a = KeyValue(k);
    const float* b = KeyValue(k + 1);
    Interpolation kind = interpolation;
    if (kind == InterpolationBezier)
        kind = Interpolation(segments[k]);
    switch (kind) {
    case InterpolationStep: std::copy(a, a + components, value); return;
    case InterpolationLinear:
        if (rotation) {
            Slerp(a, b, t, value);
        } else {
            for (int i = 0; i < components; ++i)
                value[i] = a[i] + t * (b[i] - a[i]);
        }
        return;
    case InterpolationCubicSpline: {
        const float* outTangent = a + components;
        const float* inTangent = b - components;
        const float t2 = t * t, t3 = t2 * t;
        // Hermite basis. The tangents are per unit of time, so they are scaled by the segment
        // length.
        const float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
        for (int i = 0; i < components; ++i)
            value[i] = h00 * a[i] + h10 * length * outTangent[i] + h01 * b[i] + h11 * length * inTangent[i];
        if (rotation)
            Normalise(value);
        return;
    }
    case InterpolationBezier:
        for (int i = 0; i < components; ++i)
            value[i] = BezierAt(k, i, e);
        if (rotation)
            Normalise(value);
        return;
    }
}

int KeyedController::Evaluate(State& state, int maxCount, float* out)
{
    // The time stack holds the current time; with it empty, time 0 is used.
    const float e = state.times.IsEmpty() ? 0.0f : static_cast<float>(state.times.Top());
    float value[MaxComponents];
    ValueAt(e, value);
    if (rotation) {
        float axisAngle[4];
        AxisAngle(value, axisAngle);
        std::copy(axisAngle, axisAngle + 4, value);
    }
    const int n = std::min(maxCount, components);
    // A negative maxCount writes nothing and returns 0.
    std::copy(value, value + std::max(n, 0), out);
    return std::max(n, 0);
}

// A zero quaternion is treated as the identity. The sign is flipped so w >= 0, which keeps the
// angle between 0 and 180 degrees. For (0, 0, 0.7071, 0.7071): the sine is 0.7071, the axis is (0,
// 0, 1) and the angle is 2·acos(0.7071) = 90.
void KeyedController::AxisAngle(const float quaternion[4], float out[4])
{
    float q[4] = {quaternion[0], quaternion[1], quaternion[2], quaternion[3]};
    if (q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0)
        q[3] = 1;
    Normalise(q);
    if (q[3] < 0)
        for (float& value : q)
            value = -value;
    // Rounding can leave w just above 1; the min keeps sqrt and acos defined.
    const float w = std::min(q[3], 1.0f);
    const float sine = std::sqrt(std::max(0.0f, 1 - w * w));
    // A near-zero sine means no rotation, so it returns the x axis with angle 0.
    if (!(sine > 1e-6f) || !std::isfinite(sine)) {
        out[0] = 1;
        out[1] = out[2] = out[3] = 0;
        return;
    }
    out[0] = q[0] / sine;
    out[1] = q[1] / sine;
    out[2] = q[2] / sine;
    out[3] = 2 * std::acos(w) * 180.0f / 3.14159265f;
}

}  // namespace Nimbrel::Utils::SceneGraph
