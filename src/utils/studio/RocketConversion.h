#pragma once
// RocketConversion: a sync editor's project (RocketProject.h) into the Studio's sync data and
// back, rows converted at a number of rows per beat (the Studio counts 16 quarter ticks a beat,
// so a row is 16 / rowsPerBeat qticks, rounded to the nearest qtick when that is no whole number).
//
// Import: one track group per first part of the tracks' names ("camera:pos.x" goes into the
// group ".camera" as the track ".camera.pos.x", which drives the probe "camera.pos.x"), and one
// block per group spanning its keys (from its first key's bar to the bar after its last key).
// Step, linear, smooth and ramp keep their kind; each key holds one value. The curves evaluate
// as the editors' do, except exactly at a key that ends a step: the Studio's curves arrive at a
// key, so it still holds the step's value there, and takes the key's an instant later.
//
// Export: one editor track per probe a Studio track drives, named the editors' way ("a:b.c"),
// with the keys of every block of its group at their rows. A key that jumps (another value
// arriving than leaving) keeps the value it leaves with; cosine becomes smooth, the nearest
// curve the editors have. An import exported again gives back the same keys.
//
// Import throws "Rocket import: ..." for rows per beat outside 1 to 16, and for a key whose row
// lies past the Studio's 32-bit range of qticks.

#include "utils/studio/RocketProject.h"
#include "utils/studio/SyncData.h"

namespace Nimbrel::Utils::Studio {

// Clears the sync data first.
void ImportRocketProject(const RocketProject& project, double rowsPerBeat, SyncData& sync);
RocketProject ExportRocketProject(const SyncData& sync, double rowsPerBeat);

}  // namespace Nimbrel::Utils::Studio
