// Sync editors' project files: what is read from one, what is written back, and the files that
// are refused.
#include "core/Exception.h"
#include "utils/studio/RocketProject.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace rocket_project_test {

using namespace Nimbrel;
using namespace Nimbrel::Utils::Studio;

// Passes the string's bytes as uint8_t with an explicit size, so the parser reads exactly
// text.size() bytes and never relies on a terminating null.
RocketProject Parse(const std::string& text)
{
    return RocketProject::Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(RocketProjectTest, KeysReadWriteAndReadBackTheSame)
{
    // The track holds two keys on row 32 and lists them out of row order, and the second track's
    // name uses the &amp; entity, so the checks below cover sorting, the choice between duplicate
    // rows and entity decoding.
    const RocketProject project = Parse(R"(<?xml version="1.0" encoding="utf-8"?>
<sync rows="10000">
  <tracks>
    <track name="camera:pos.x" folded="0" muteKeyCount="0" color="ff0000">
      <key row="32" value="-2.5" interpolation="3"/>
      <key row="0" value="0.1" interpolation="1"/>
      <key row="32" value="7" interpolation="2"/>
    </track>
    <track name="floor:glow &amp; more"/>
  </tracks>
  <bookmarks/>
</sync>
)");
    EXPECT_EQ(project.rows, 10000u);
    ASSERT_EQ(project.tracks.size(), 2u);
    EXPECT_EQ(project.tracks[0].name, "camera:pos.x");
    ASSERT_EQ(project.tracks[0].keys.size(), 2u) << "sorted by row, the later of two on one row kept";
    EXPECT_EQ(project.tracks[0].keys[0].row, 0u);
    EXPECT_FLOAT_EQ(project.tracks[0].keys[0].value, 0.1f);
    // The kept key on row 32 is the later one in the file: value 7 and interpolation attribute 2,
    // which this expectation pairs with InterpolationSmooth.
    EXPECT_EQ(project.tracks[0].keys[1].interpolation, Rocket::InterpolationSmooth);
    EXPECT_FLOAT_EQ(project.tracks[0].keys[1].value, 7.0f);
    EXPECT_EQ(project.tracks[1].name, "floor:glow & more");

    // This is a round trip: Write's text is parsed again and compared field by field; values use
    // EXPECT_EQ rather than a float tolerance, so writing must keep every bit of each float.
    const std::string written = project.Write();
    const RocketProject again = Parse(written);
    ASSERT_EQ(again.tracks.size(), 2u);
    EXPECT_EQ(again.rows, 10000u);
    for (size_t t = 0; t < 2; ++t) {
        EXPECT_EQ(again.tracks[t].name, project.tracks[t].name);
        ASSERT_EQ(again.tracks[t].keys.size(), project.tracks[t].keys.size());
        for (size_t k = 0; k < again.tracks[t].keys.size(); ++k) {
            EXPECT_EQ(again.tracks[t].keys[k].row, project.tracks[t].keys[k].row);
            EXPECT_EQ(again.tracks[t].keys[k].value, project.tracks[t].keys[k].value) << "bit for bit";
            EXPECT_EQ(again.tracks[t].keys[k].interpolation, project.tracks[t].keys[k].interpolation);
        }
    }
    // Writing the reparsed project must give the same text, so a written file is a fixed point of
    // Parse followed by Write.
    EXPECT_EQ(again.Write(), written);
}

TEST(RocketProjectTest, FilesThatAreNoProjectAreRefusedSayingWhy)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Each message quotes the offending text. 4294967296 is one past the largest 32-bit value,
    // 1e39 is beyond float range and so is refused like nan, and a missing interpolation attribute
    // is read as '' and fails the whole-number check before the 0 to 3 range check is reached.
    const Case cases[] = {
        {"<sync><tracks><track name='a'>", "Rocket project: not XML (Start-end tags mismatch at byte 29)"},
        {"<project/>", "Rocket project: no <sync> element"},
        {"<sync rows='-1'/>", "Rocket project: rows '-1' is not a whole number from 0 to 4294967295"},
        {"<sync><tracks><track/></tracks></sync>", "Rocket project: a track without a name"},
        {"<sync><tracks><track name='a'/><track name='a'/></tracks></sync>", "Rocket project: two tracks named 'a'"},
        {"<sync><tracks><track name='a'><key row='4294967296' value='1' interpolation='0'/></track></tracks></sync>",
         "Rocket project: a key's row '4294967296' is not a whole number from 0 to 4294967295"},
        {"<sync><tracks><track name='a'><key row='1' value='nan' interpolation='0'/></track></tracks></sync>",
         "Rocket project: the value 'nan' of the key at row 1 of 'a' is not a finite number"},
        {"<sync><tracks><track name='a'><key row='1' value='1e39' interpolation='0'/></track></tracks></sync>",
         "Rocket project: the value '1e39' of the key at row 1 of 'a' is not a finite number"},
        {"<sync><tracks><track name='a'><key row='1' value='1' interpolation='4'/></track></tracks></sync>",
         "Rocket project: the interpolation 4 at row 1 of 'a' is not 0 to 3"},
        {"<sync><tracks><track name='a'><key row='1' value='1'/></track></tracks></sync>",
         "Rocket project: a key's interpolation '' is not a whole number from 0 to 4294967295"},
    };
    for (const Case& c : cases) {
        try {
            Parse(c.text);
            // ADD_FAILURE is reached only if Parse returns, so every case must throw; an exception
            // of another type escapes the catch and fails the test.
            ADD_FAILURE() << c.text;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.GetMessage().CStr(), c.message) << c.text;
        }
    }
}

TEST(RocketProjectTest, TrackFilesAreWrittenInTheFolderOnly)
{
    Nimbrel::Testing::TempFolder folder;
    folder.MakeFolder("tracks");
    RocketProject project;
    // A colon in the track name is kept in the file name, and ".track" is added to it, as the path
    // read below shows.
    project.tracks.push_back({"camera:fov", {{16, 60.0f, Rocket::InterpolationLinear}}});
    project.WriteTrackFiles(folder / "tracks");
    EXPECT_EQ(folder.Read("tracks/camera:fov.track").size(), 4u + 9u);

    project.tracks.push_back({"../escape", {}});
    try {
        project.WriteTrackFiles(folder / "tracks");
        ADD_FAILURE() << "a name leading out of the folder was written";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.GetMessage().CStr(), "Rocket: The track name '../escape' can not be a file name");
    }
    EXPECT_FALSE(folder.Exists("escape.track"));
}

}  // namespace rocket_project_test
