/*
 * Times nested sections: each Begin or BeginAccumulate pushes a named start time, and the matching
 * End pops it and writes the elapsed clock difference into a float probe of the shared ProbeProxy.
 * Nested names join with dots, so calls must pair up, innermost first. The first instance
 * constructed becomes the global one until it is destroyed or another instance calls SetGlobal.
 */
#include "utils/ProfileProxy.h"

#include "core/Exception.h"
#include "platform/Clock.h"

namespace Nimbrel::Utils {

namespace profile_proxy_detail {
ProfileProxy* global = nullptr;
}

ProfileProxy::ProfileProxy() : ProfileProxy(ProbeProxy::GetGlobal()) {}

ProfileProxy::ProfileProxy(ProbeProxy* probes) : clock(&GetSeconds)
{
    if (!probes)
        throw Exception("ProfileProxy: No ProbeProxy given");
    this->probes = Share(probes);
    if (!profile_proxy_detail::global)
        profile_proxy_detail::global = this;
}

ProfileProxy::ProfileProxy(ProbeProxy* probes, const String& name) : ProfileProxy(probes)
{
    Begin(name);
}

ProfileProxy::~ProfileProxy()
{
    if (profile_proxy_detail::global == this)
        profile_proxy_detail::global = nullptr;
}

void ProfileProxy::SetGlobal()
{
    profile_proxy_detail::global = this;
}

ProfileProxy* ProfileProxy::GetGlobal()
{
    if (!profile_proxy_detail::global)
        throw Exception("No Global ProfileProxy Set");
    return profile_proxy_detail::global;
}

void ProfileProxy::Begin(const String& name)
{
    Open(name, false);
}

void ProfileProxy::BeginAccumulate(const String& name)
{
    Open(name, true);
}

void ProfileProxy::Open(const String& name, bool accumulate)
{
    ActiveProfile profile;
    // Begin("Frame") followed by Begin("Draw") opens "Frame.Draw"; End closes the innermost
    // section first.
    profile.name = active.IsEmpty() ? name : active.Top().name + "." + name;
    profile.accumulate = accumulate;
    profile.start = clock();
    active.Push(profile);
}

ProbeValue<float> ProfileProxy::End()
{
    ActiveProfile profile = active.Pop();
    ProbeValue<float> probe(probes.Get(), profile.name);
    double duration = clock() - profile.start;
    // An accumulating section adds to what the probe already holds: 0.25 stored there and 0.5
    // elapsed give 0.75.
    if (profile.accumulate)
        probe.SetValue(static_cast<float>(probe.GetValue() + duration));
    else
        probe.SetValue(static_cast<float>(duration));
    return probe;
}

}  // namespace Nimbrel::Utils
