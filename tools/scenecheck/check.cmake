# Loads the small COLLADA and glTF scenes of SmallScene.cmake, then refuses a scene without a
# visual scene, a missing one and a wrong command line.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
include("${CMAKE_CURRENT_LIST_DIR}/../scenefile/SmallScene.cmake")
file(WRITE "${WORK}/broken.dae" [[<?xml version="1.0"?>
<COLLADA version="1.4.1"><library_visual_scenes><extra/></library_visual_scenes></COLLADA>
]])

include("${CMAKE_CURRENT_LIST_DIR}/../ToolCheck.cmake")

# The tree: the scene's name node; the camera and light nodes; the triangle's name,
# translation, material and geometry nodes.
set(counts [[
nodes 7
geometries 1
triangles 2
materials 1
controllers 1
lights 1
cameras 1
log: Element ignored: COLLADA/library_geometries/geometry/mesh/lines
]])
run(0 scene.dae)
expect_summary("${out}" "${counts}")
run(0 "${WORK}/scene.dae")
expect_summary("${out}" "${counts}")

# The scene's name node, the turn to Z up, the node's name, the default material and the geometry.
run(0 triangle.gltf)
expect_summary("${out}" [[
nodes 5
geometries 1
triangles 1
materials 1
controllers 0
lights 0
cameras 0
]])

run(1 broken.dae)
expect("${out}" "")
# The importer's own report comes first, the other scene services' in a line each.
expect_match("${err}" "could not be converted to an object: \nCOLLADALoader: Element ignored: COLLADA/library_visual_scenes/extra\nError: Document did not contain any scenes\n\nGltfLoader: Not a glTF file\n")
run(1 missing.dae)
expect_match("${err}" "Descriptor 'missing\\.dae' could not be converted")
run(2)
