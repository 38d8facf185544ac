/*
 * Sends an overlap test between two shapes to an intersector held in a square table indexed by the
 * two shape kinds, and keeps one shared proxy that is made on first use. The constructor registers
 * the built-in tests. Intersects tries the pair in the given order, then swapped with the shapes
 * swapped too, so each test has to be registered under one order only. A pair found under neither
 * order throws with both kind names.
 */
#include "utils/shapes/IntersectionProxy.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "core/String.h"
#include "utils/shapes/Intersectors.h"

namespace Nimbrel::Utils::Shapes {

namespace intersection_proxy_detail {

Managed<IntersectionProxy>& Global()
{
    // A function-local static, created on the first call and shared by GetGlobal and SetGlobal.
    static Managed<IntersectionProxy> global;
    return global;
}

bool InTable(int kind)
{
    return kind >= 0 && kind < ShapeTypeCount;
}

}  // namespace intersection_proxy_detail

using namespace intersection_proxy_detail;

IntersectionProxy::IntersectionProxy()
{
    Register(new BoxAlignedBoxAlignedIntersector());
    Register(new BoxAlignedFrustumIntersector());
    Register(new SphereBoxAlignedIntersector());
    Register(new SphereFrustumIntersector());
    Register(new SphereSphereIntersector());
}

IntersectionProxy::~IntersectionProxy() = default;

void IntersectionProxy::Register(Intersector* intersector)
{
    // Taken into a unique_ptr before anything can throw, so a rejected intersector is deleted
    // rather than leaked.
    std::unique_ptr<Intersector> owned(intersector);
    int first = -1, second = -1;
    owned->GetTypes(first, second);
    if (!InTable(first) || !InTable(second))
        throw Exception(String::Format("IntersectionProxy: no place for a test between kinds %d and %d", first, second));
    // A second intersector for the same ordered pair of kinds replaces the first and deletes it.
    table[first][second] = std::move(owned);
}

Intersector* IntersectionProxy::GetIntersector(int first, int second) const
{
    // Kinds outside 0 to ShapeTypeCount - 1 give null instead of indexing past the table.
    return InTable(first) && InTable(second) ? table[first][second].get() : nullptr;
}

bool IntersectionProxy::Intersects(Shape& a, Shape& b) const
{
    const int first = a.GetType(), second = b.GetType();
    if (Intersector* test = GetIntersector(first, second))
        return test->Intersects(a, b);
    // The swapped lookup passes b first, so the intersector always receives shapes in the order of
    // its own registered kinds.
    if (Intersector* test = GetIntersector(second, first))
        return test->Intersects(b, a);
    throw Exception(String("IntersectionProxy does not support intersection-check between ") + GetShapeTypeName(first) +
                    " and " + GetShapeTypeName(second) + ".");
}

IntersectionProxy* IntersectionProxy::GetGlobal()
{
    Managed<IntersectionProxy>& global = Global();
    // The default proxy is built lazily, on the first call that finds the global empty.
    if (!global)
        global.Set(new IntersectionProxy());
    return global.Get();
}

void IntersectionProxy::SetGlobal(IntersectionProxy* proxy)
{
    Global() = Share(proxy);
}

}  // namespace Nimbrel::Utils::Shapes
