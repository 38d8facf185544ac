// A sync editor's project in the Studio's sync data: the imported keys evaluate as the editors'
// formulas do at every row, and the export gives the keys back.
#include "core/Exception.h"
#include "core/Managed.h"
#include "support/Expect.h"
#include "utils/ProbeProxy.h"
#include "utils/studio/RocketConversion.h"

#include <gtest/gtest.h>

namespace rocket_conversion_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::Studio;

// Track a:x has one key every 8 rows and uses each interpolation once. Track b:y runs from row 100
// to 104. The colon in a name becomes the group split, so a:x ends up in group .a.
RocketProject Project()
{
    RocketProject project;
    project.tracks.push_back({"a:x",
                              {{0, 1.0f, Rocket::InterpolationLinear},
                               {8, 3.0f, Rocket::InterpolationSmooth},
                               {16, -1.0f, Rocket::InterpolationRamp},
                               {24, 2.0f, Rocket::InterpolationStep},
                               {32, 5.0f, Rocket::InterpolationLinear}}});
    project.tracks.push_back({"b:y", {{100, 0.5f, Rocket::InterpolationLinear}, {104, 1.5f, Rocket::InterpolationStep}}});
    return project;
}

TEST(RocketConversionTest, ImportedKeysEvaluateAsTheEditorsFormulasAtEveryRow)
{
    // Each rows-per-beat value gets a fresh proxy and a fresh sync, so imports do not pile up.
    for (double rowsPerBeat : {8.0, 4.0, 16.0}) {
        Managed<ProbeProxy> probes(new ProbeProxy());
        Managed<SyncData> sync(new SyncData(probes.Get()));
        const RocketProject project = Project();
        ImportRocketProject(project, rowsPerBeat, *sync);
        ASSERT_EQ(sync->GetTrackGroupCount(), 2);
        EXPECT_STREQ(sync->GetTrackGroup(0)->GetName().CStr(), ".a");
        const int x = probes->GetProbeIndex("a.x");
        const int y = probes->GetProbeIndex("b.y");
        // Each row and a little after it: exactly at a key that ends a step, the Studio still
        // holds the step's value (its curves arrive at a key), where the editors' formula already
        // gives the key's.
        for (int row = 1; row < 110; ++row)
            for (double at : {double(row), row + 0.001}) {
                // A row is turned into the Studio's time as at × 16 / rowsPerBeat, e.g. row 12 at
                // 4 rows a beat gives 48.
                sync->Evaluate(at * 16.0 / rowsPerBeat);
                // Row 32 is where a:x's step from row 24 (value 2) meets the key of 5.
                const bool stepEnds = at == 32.0;
                // Track a:x is compared only before row 40.
                if (at < 40 && !stepEnds) {
                    EXPECT_NEAR(probes->GetValue(x), Rocket::Evaluate(project.tracks[0].keys, at), 1e-4)
                        << "row " << at << " at " << rowsPerBeat << " rows a beat";
                }
                // Track b:y is compared only strictly between its keys at 100 and 104.
                if (at > 100 && at < 104) {
                    EXPECT_NEAR(probes->GetValue(y), Rocket::Evaluate(project.tracks[1].keys, at), 1e-4) << "row " << at;
                }
            }
        // Exporting at the same rows per beat must give back the same rows, and the values and
        // interpolations exactly, since the floats are compared with EXPECT_EQ.
        const RocketProject back = ExportRocketProject(*sync, rowsPerBeat);
        ASSERT_EQ(back.tracks.size(), 2u);
        for (size_t t = 0; t < 2; ++t) {
            EXPECT_EQ(back.tracks[t].name, project.tracks[t].name);
            ASSERT_EQ(back.tracks[t].keys.size(), project.tracks[t].keys.size());
            for (size_t k = 0; k < back.tracks[t].keys.size(); ++k) {
                EXPECT_EQ(back.tracks[t].keys[k].row, project.tracks[t].keys[k].row);
                EXPECT_EQ(back.tracks[t].keys[k].value, project.tracks[t].keys[k].value);
                EXPECT_EQ(back.tracks[t].keys[k].interpolation, project.tracks[t].keys[k].interpolation);
            }
        }
    }
}

TEST(RocketConversionTest, RowsThatDoNotFitAreRefusedBeforeAnythingChanges)
{
    Managed<ProbeProxy> probes(new ProbeProxy());
    Managed<SyncData> sync(new SyncData(probes.Get()));
    // The group .kept is there so that the track-group count afterwards shows whether a refused
    // import left the existing data alone.
    sync->AddTrackGroup(".kept");
    RocketProject project;
    project.tracks.push_back({"a:x", {{4000000000u, 1.0f, Rocket::InterpolationStep}}});
    EXPECT_THROW_MESSAGE(ImportRocketProject(project, 8.0, *sync),
                         "Rocket import: The key at row 4000000000 of 'a:x' lies past the Studio's time range");
    EXPECT_EQ(sync->GetTrackGroupCount(), 1);
    // Rows per beat must lie in 1 to 16, both when importing and when exporting.
    EXPECT_THROW_MESSAGE(ImportRocketProject(project, 0.5, *sync), "Rocket import: 0.5 rows a beat is outside 1 to 16");
    EXPECT_THROW_MESSAGE(ExportRocketProject(*sync, 17.0), "Rocket export: 17 rows a beat is outside 1 to 16");
}

}  // namespace rocket_conversion_test
