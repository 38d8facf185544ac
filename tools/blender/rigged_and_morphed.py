# Builds, in an empty Blender scene, a rigged and morphed file as a real exporter writes it, and
# exports it as binary glTF and, where this Blender still has the exporter, as COLLADA:
#
#     blender -b --factory-startup --python tools/blender/rigged_and_morphed.py -- OUT_FOLDER
#
# What it holds:
#   - "Column": a capped tube 2 units tall (12 sides, 9 rings), parented to the armature "Rig"
#     of two bones ("Lower" from z 0 to 1, "Upper" from 1 to 2, weights blended across z = 1),
#     with the shape key "Bulge" that widens its middle rings by half;
#   - "Blob": a sphere beside it, no bones, with the shape key "Squash" that flattens it.
# The animation runs frames 1 to 48 at 24 frames a second: "Upper" bends 60 degrees about x
# and back, "Bulge" goes 0 -> 1 -> 0 and "Squash" 0 -> 1.
#
# Writes OUT_FOLDER/rigged.glb and OUT_FOLDER/rigged.dae (the latter only when the COLLADA
# exporter exists), and prints one line per file written. Run headless, outside the test
# suite: the engine's comparison against assimp runs over the folder.
import math
import os
import sys

import bmesh
import bpy

out = sys.argv[sys.argv.index("--") + 1] if "--" in sys.argv else "."
os.makedirs(out, exist_ok=True)
bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene
scene.render.fps = 24
scene.frame_start, scene.frame_end = 1, 48

SIDES, RINGS = 12, 9


def tube_mesh(name):
    mesh = bpy.data.meshes.new(name)
    bm = bmesh.new()
    rings = []
    for r in range(RINGS):
        z = 2.0 * r / (RINGS - 1)
        rings.append([bm.verts.new((0.3 * math.cos(2 * math.pi * s / SIDES),
                                    0.3 * math.sin(2 * math.pi * s / SIDES), z)) for s in range(SIDES)])
    for r in range(RINGS - 1):
        for s in range(SIDES):
            t = (s + 1) % SIDES
            bm.faces.new((rings[r][s], rings[r][t], rings[r + 1][t], rings[r + 1][s]))
    bm.faces.new(list(reversed(rings[0])))
    bm.faces.new(rings[-1])
    bm.to_mesh(mesh)
    bm.free()
    return mesh


def link(obj):
    scene.collection.objects.link(obj)
    return obj


# The armature, in edit mode for its bones.
rig = link(bpy.data.objects.new("Rig", bpy.data.armatures.new("Rig")))
bpy.context.view_layer.objects.active = rig
bpy.ops.object.mode_set(mode="EDIT")
lower = rig.data.edit_bones.new("Lower")
lower.head, lower.tail = (0, 0, 0), (0, 0, 1)
upper = rig.data.edit_bones.new("Upper")
upper.head, upper.tail = (0, 0, 1), (0, 0, 2)
upper.parent = lower
upper.use_connect = True
bpy.ops.object.mode_set(mode="OBJECT")

column = link(bpy.data.objects.new("Column", tube_mesh("Column")))
column.parent = rig
column.modifiers.new("Armature", "ARMATURE").object = rig
groups = {name: column.vertex_groups.new(name=name) for name in ("Lower", "Upper")}
for vertex in column.data.vertices:
    # Below z 0.75 the lower bone alone, above 1.25 the upper alone, blended between.
    share = min(1.0, max(0.0, (vertex.co.z - 0.75) / 0.5))
    if share < 1:
        groups["Lower"].add([vertex.index], 1 - share, "REPLACE")
    if share > 0:
        groups["Upper"].add([vertex.index], share, "REPLACE")

column.shape_key_add(name="Basis")
bulge = column.shape_key_add(name="Bulge", from_mix=False)
for index, point in enumerate(bulge.data):
    co = column.data.vertices[index].co
    if 0.5 < co.z < 1.5:
        point.co = (co.x * 1.5, co.y * 1.5, co.z)
for frame, value in ((1, 0.0), (24, 1.0), (48, 0.0)):
    bulge.value = value
    bulge.keyframe_insert("value", frame=frame)

pose = rig.pose.bones["Upper"]
pose.rotation_mode = "QUATERNION"
for frame, degrees in ((1, 0), (24, 60), (48, 0)):
    half = math.radians(degrees) / 2
    pose.rotation_quaternion = (math.cos(half), math.sin(half), 0, 0)
    pose.keyframe_insert("rotation_quaternion", frame=frame)

bpy.ops.mesh.primitive_uv_sphere_add(segments=16, ring_count=8, radius=0.5, location=(2, 0, 0.5))
blob = bpy.context.active_object
blob.name = "Blob"
blob.shape_key_add(name="Basis")
squash = blob.shape_key_add(name="Squash", from_mix=False)
for index, point in enumerate(squash.data):
    co = blob.data.vertices[index].co
    point.co = (co.x * 1.3, co.y * 1.3, co.z * 0.4)
for frame, value in ((1, 0.0), (48, 1.0)):
    squash.value = value
    squash.keyframe_insert("value", frame=frame)

scene.frame_set(1)
glb = os.path.join(out, "rigged.glb")
bpy.ops.export_scene.gltf(filepath=glb, export_format="GLB", export_animations=True, export_skins=True,
                          export_morph=True, export_morph_normal=True)
print("wrote", glb)
if hasattr(bpy.ops.wm, "collada_export"):
    dae = os.path.join(out, "rigged.dae")
    bpy.ops.wm.collada_export(filepath=dae, include_animations=True, include_shapekeys=True,
                              include_armatures=True, deform_bones_only=True)
    print("wrote", dae)
else:
    print("no COLLADA exporter in Blender", bpy.app.version_string)
