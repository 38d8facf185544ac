/*
 * Reads and writes a sync editor's XML project with pugixml, and writes the player's binary track
 * files. Parse walks the <sync> element, its rows attribute and each track's keys, checking every
 * number through WholeNumber and strtod and refusing bad input through Refuse, which puts the
 * "Rocket project:" prefix on each message. Keys go in through Rocket::SetKey, so each track's
 * keys stay sorted by row with one key per row. Write builds the same tree and collects pugixml's
 * output into a string. WriteTrackFiles checks every name before it writes any file.
 */
#include "utils/studio/RocketProject.h"

#include "core/Exception.h"
#include "core/String.h"
#include "io/ReplaceFile.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace Nimbrel::Utils::Studio {

namespace rocket_project_detail {

[[noreturn]] void Refuse(const std::string& what)
{
    throw Exception(String::Format("Rocket project: %s", what.c_str()));
}

// A missing attribute reads as "", which from_chars leaves at its start, so it is refused. "12x"
// stops before the end and "4294967296" is out of range; both are refused. Unsigned parsing also
// takes no sign or leading space.
uint32_t WholeNumber(const char* text, const char* what)
{
    uint32_t value = 0;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    if (error != std::errc() || at != end || at == text)
        Refuse(std::string(what) + " '" + text + "' is not a whole number from 0 to 4294967295");
    return value;
}

}  // namespace rocket_project_detail

using namespace rocket_project_detail;

RocketProject RocketProject::Parse(const uint8_t* bytes, size_t size)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(bytes, size);
    if (!parsed)
        Refuse(std::string("not XML (") + parsed.description() + " at byte " + std::to_string(parsed.offset) + ")");
    // Only the first <sync> child of the document is read.
    const pugi::xml_node sync = document.child("sync");
    if (!sync)
        Refuse("no <sync> element");
    RocketProject project;
    if (const pugi::xml_attribute rows = sync.attribute("rows"))
        project.rows = WholeNumber(rows.value(), "rows");
    std::set<std::string> names;
    // A file with no <tracks> gives a project with no tracks, not an error.
    for (const pugi::xml_node track : sync.child("tracks").children("track")) {
        Track read;
        read.name = track.attribute("name").value();
        if (read.name.empty())
            Refuse("a track without a name");
        // The set holds every name seen so far, so a repeated name is found whatever comes between
        // the two.
        if (!names.insert(read.name).second)
            Refuse("two tracks named '" + read.name + "'");
        for (const pugi::xml_node key : track.children("key")) {
            Rocket::Key made;
            made.row = WholeNumber(key.attribute("row").value(), "a key's row");
            const char* value = key.attribute("value").value();
            char* end = nullptr;
            const double number = std::strtod(value, &end);
            // A missing value ("") or trailing text leaves end short of the terminator. Values
            // like "1e999" or "nan" fail the finite test. The magnitude bound keeps the cast to
            // float below finite.
            if (end == value || *end != '\0' || !std::isfinite(number) || std::fabs(number) > 3.4e38)
                Refuse(std::string("the value '") + value + "' of the key at row " + std::to_string(made.row) +
                       " of '" + read.name + "' is not a finite number");
            made.value = static_cast<float>(number);
            const uint32_t interpolation = WholeNumber(key.attribute("interpolation").value(), "a key's interpolation");
            // The interpolation is checked as a full 32-bit number before it is narrowed, so 259
            // is refused rather than wrapping to 3.
            if (interpolation > Rocket::InterpolationRamp)
                Refuse("the interpolation " + std::to_string(interpolation) + " at row " + std::to_string(made.row) +
                       " of '" + read.name + "' is not 0 to 3");
            made.interpolation = static_cast<uint8_t>(interpolation);
            // A second key on a row replaces the first.
            Rocket::SetKey(read.keys, made);
        }
        project.tracks.push_back(std::move(read));
    }
    return project;
}

std::string RocketProject::Write() const
{
    pugi::xml_document document;
    pugi::xml_node sync = document.append_child("sync");
    // The rows attribute is written even when it is 0.
    sync.append_attribute("rows") = rows;
    pugi::xml_node list = sync.append_child("tracks");
    for (const Track& track : tracks) {
        pugi::xml_node element = list.append_child("track");
        element.append_attribute("name") = track.name.c_str();
        for (const Rocket::Key& key : track.keys) {
            pugi::xml_node written = element.append_child("key");
            written.append_attribute("row") = key.row;
            // Nine significant digits give every float back exactly.
            char value[32];
            std::snprintf(value, sizeof value, "%.9g", static_cast<double>(key.value));
            written.append_attribute("value") = value;
            written.append_attribute("interpolation") = static_cast<unsigned>(key.interpolation);
        }
    }
    // pugixml hands its output over in pieces; this writer appends each piece to one string.
    struct Text : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    } out;
    document.save(out, "  ");
    return out.text;
}

// Each file is 4 bytes of count, then 9 bytes per key (4 row, 4 value, 1 interpolation), with no
// padding. Two keys give 4 + 18 = 22 bytes.
void RocketProject::WriteTrackFiles(const std::string& folder) const
{
    // Checked before anything is written: a name must not lead out of the folder.
    for (const Track& track : tracks)
        if (track.name.find('/') != std::string::npos)
            throw Exception(String::Format("Rocket: The track name '%s' can not be a file name", track.name.c_str()));
    for (const Track& track : tracks) {
        std::vector<uint8_t> bytes;
        auto append = [&bytes](const void* value, size_t size) {
            const auto* first = static_cast<const uint8_t*>(value);
            bytes.insert(bytes.end(), first, first + size);
        };
        const uint32_t count = static_cast<uint32_t>(track.keys.size());
        append(&count, sizeof count);
        for (const Rocket::Key& key : track.keys) {
            append(&key.row, sizeof key.row);
            append(&key.value, sizeof key.value);
            append(&key.interpolation, sizeof key.interpolation);
        }
        // Only '/' is checked in the name; the folder is used as given.
        const std::string path = folder + "/" + track.name + ".track";
        try {
            IO::ReplaceFile(path.c_str(), bytes.data(), bytes.size());
        } catch (const Exception& error) {
            // The message from ReplaceFile is kept and given the "Rocket: " prefix.
            throw Exception(String::Format("Rocket: %s", error.GetMessage().CStr()));
        }
    }
}

}  // namespace Nimbrel::Utils::Studio
