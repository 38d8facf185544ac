# rockettool: a project imported into a Studio folder and exported again gives back its keys
# (rows, values, interpolations; tracks grouped by the first part of their names), and a second
# round gives the same file; a wrong command line exits with 2, a file that is no project with 1.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/sync")
file(WRITE "${WORK}/demo.rocket" [=[<?xml version="1.0" encoding="utf-8"?>
<sync rows="2048">
  <tracks>
    <track name="camera:pos.x"><key row="0" value="1.5" interpolation="1"/><key row="40" value="-2" interpolation="2"/><key row="96" value="0.25" interpolation="3"/><key row="130" value="7" interpolation="0"/></track>
    <track name="floor:glow"><key row="8" value="0.1" interpolation="0"/></track>
    <track name="camera:fov"><key row="16" value="60" interpolation="1"/></track>
  </tracks>
</sync>
]=])
file(WRITE "${WORK}/broken.rocket" "<project/>")
include("${CMAKE_CURRENT_LIST_DIR}/../ToolCheck.cmake")

run(2)
run(2 import demo.rocket sync)
run(1 import broken.rocket --rpb 8 sync)
expect("${err}" "rockettool: Rocket project: no <sync> element\n")
run(0 import demo.rocket --rpb 8 sync)
expect("${out}" "3 tracks into sync/syncdata.bin\n")
run(0 export sync once.rocket --rpb 8 --tracks .)
run(0 import once.rocket --rpb 8 again)
run(0 export again twice.rocket --rpb 8)
file(READ "${WORK}/once.rocket" once)
file(READ "${WORK}/twice.rocket" twice)
expect("${twice}" "${once}")
# The keys, in the order of the Studio's groups (camera, floor) and tracks.
string(REGEX MATCHALL "<track name=\"[^\"]+\"|<key [^>]+>" keys "${once}")
string(REPLACE ";" "\n" keys "${keys}")
expect("${keys}" [=[<track name="camera:pos.x"
<key row="0" value="1.5" interpolation="1" />
<key row="40" value="-2" interpolation="2" />
<key row="96" value="0.25" interpolation="3" />
<key row="130" value="7" interpolation="0" />
<track name="camera:fov"
<key row="16" value="60" interpolation="1" />
<track name="floor:glow"
<key row="8" value="0.100000001" interpolation="0" />]=])
# The player's track file of one track: the key count and one key of 9 bytes.
file(SIZE "${WORK}/floor:glow.track" size)
expect("${size}" "13")
