"""Shared pieces of Ironwing's Blender scripts: materials of the palette, bevelled hard-surface
blocks with panel lines, and the glTF export every model goes through.

Blender coordinates: Z up, the model's front looks along -Y, its left side is +X (the glTF
exporter turns this into +Y up, +Z forward; the engine mirrors X into its left-handed frame).
"""
import math

import bmesh
import bpy
from mathutils import Matrix, Vector

# The palette: every model picks its paint from here so the cast looks like one family.
PALETTE = {
    "dark_metal": (0.075, 0.08, 0.095),
    "gunmetal": (0.22, 0.24, 0.28),
    "steel": (0.55, 0.57, 0.6),
    "rubber": (0.03, 0.03, 0.035),
    "glass": (0.12, 0.32, 0.55),
}


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.fps = 50
    return scene


def material(name, color, metallic=0.5, roughness=0.4, emission=None, strength=1.0, alpha=1.0):
    """A Principled material; emission makes a glowing trim, alpha < 1 a glass."""
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    bsdf = m.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (*color, 1.0)
    bsdf.inputs["Metallic"].default_value = metallic
    bsdf.inputs["Roughness"].default_value = roughness
    if emission:
        bsdf.inputs["Emission"].default_value = (*emission, 1.0)
        bsdf.inputs["Emission Strength"].default_value = strength
    if alpha < 1.0:
        bsdf.inputs["Alpha"].default_value = alpha
        m.blend_method = "BLEND"
    return m


def standard_materials(prefix, paint, trim, glow, glass=None):
    """The four looks of a hard-surface model: painted metal, a second paint, dark metal for
    joints and panel lines, emissive trim and tinted glass."""
    return {
        "paint": material(prefix + "Paint", paint, 0.55, 0.35),
        "trim": material(prefix + "Trim", trim, 0.6, 0.4),
        "dark": material(prefix + "DarkMetal", PALETTE["dark_metal"], 0.9, 0.55),
        "glow": material(prefix + "Glow", glow, 0.0, 0.5, emission=glow, strength=3.0),
        "glass": material(prefix + "Glass", glass or PALETTE["glass"], 0.1, 0.05, alpha=0.7),
    }


class Part:
    """One mesh object being built: blocks are added in world coordinates, each with a
    material slot; `finish` makes the object with its origin at `origin`."""

    def __init__(self, name, mats):
        self.name = name
        self.bm = bmesh.new()
        self.mats = mats
        self.slots = []

    def _slot(self, key):
        if key not in self.slots:
            self.slots.append(key)
        return self.slots.index(key)

    def _new_faces(self, before, key):
        idx = self._slot(key)
        new = [f for f in self.bm.faces if f not in before]
        for f in new:
            f.material_index = idx
            f.smooth = False
        return new

    def block(self, size, at, key="paint", bevel=0.05, taper=(1.0, 1.0), shear=(0.0, 0.0), rot=(0, 0, 0),
              panel=True, lines="dark", segments=2):
        """A bevelled box: `taper` scales its top face (x, y), `shear` slides the top face,
        `panel` insets the big faces so each reads as a plate with a dark seam around it."""
        bm = self.bm
        before = set(bm.faces)
        res = bmesh.ops.create_cube(bm, size=1.0)
        verts = res["verts"]
        for v in verts:
            v.co.x *= size[0]
            v.co.y *= size[1]
            v.co.z *= size[2]
            if v.co.z > 0:
                v.co.x = v.co.x * taper[0] + shear[0]
                v.co.y = v.co.y * taper[1] + shear[1]
        faces = [f for f in bm.faces if f not in before]
        if bevel > 0:
            edges = list({e for f in faces for e in f.edges})
            bmesh.ops.bevel(bm, geom=edges, offset=min(bevel, 0.45 * min(size)), segments=segments,
                            affect="EDGES", profile=0.5)
        new = self._new_faces(before, key)
        if panel:
            big = [f for f in faces if f.is_valid and f.calc_area() > 0.04]
            if big:
                th = min(0.035, 0.12 * min(size))
                res = bmesh.ops.inset_individual(bm, faces=big, thickness=th, depth=-0.012)
                seam = self._slot(lines)
                for f in res["faces"]:
                    f.material_index = seam
                    f.smooth = False
                for f in bm.faces:
                    if f not in before and f not in new and f not in res["faces"]:
                        f.material_index = self._slot(key)
        new_verts = list({v for f in bm.faces if f not in before for v in f.verts})
        m = Matrix.Translation(Vector(at)) @ euler_matrix(rot)
        bmesh.ops.transform(bm, matrix=m, verts=new_verts)
        return self

    def cylinder(self, radius, depth, at, key="dark", rot=(0, 0, 0), radius2=None, segments=12, bevel=0.02):
        bm = self.bm
        before = set(bm.faces)
        bmesh.ops.create_cone(bm, cap_ends=True, segments=segments, radius1=radius,
                              radius2=radius if radius2 is None else radius2, depth=depth)
        faces = [f for f in bm.faces if f not in before]
        if bevel > 0:
            rims = [e for f in faces for e in f.edges if len(f.verts) > 4]
            bmesh.ops.bevel(bm, geom=list(set(rims)), offset=bevel, segments=1, affect="EDGES")
        self._new_faces(before, key)
        new_verts = list({v for f in bm.faces if f not in before for v in f.verts})
        bmesh.ops.transform(bm, matrix=Matrix.Translation(Vector(at)) @ euler_matrix(rot), verts=new_verts)
        return self

    def wedge(self, outline, thickness, at, key="paint", rot=(0, 0, 0), bevel=0.03):
        """A flat plate of the outline (x, y points in the XY plane), `thickness` along Z, then
        rotated: wings, fins and blades."""
        bm = self.bm
        before = set(bm.faces)
        vs = [bm.verts.new((x, y, -thickness / 2)) for x, y in outline]
        face = bm.faces.new(vs)
        ext = bmesh.ops.extrude_face_region(bm, geom=[face])
        top = [g for g in ext["geom"] if isinstance(g, bmesh.types.BMVert)]
        for v in top:
            v.co.z += thickness
        bmesh.ops.recalc_face_normals(bm, faces=[f for f in bm.faces if f not in before])
        if bevel > 0:
            edges = list({e for f in bm.faces if f not in before for e in f.edges})
            bmesh.ops.bevel(bm, geom=edges, offset=min(bevel, thickness * 0.45), segments=1, affect="EDGES")
        self._new_faces(before, key)
        new_verts = list({v for f in bm.faces if f not in before for v in f.verts})
        bmesh.ops.transform(bm, matrix=Matrix.Translation(Vector(at)) @ euler_matrix(rot), verts=new_verts)
        return self

    def finish(self, origin=(0, 0, 0)):
        bmesh.ops.translate(self.bm, vec=-Vector(origin), verts=self.bm.verts)
        bmesh.ops.recalc_face_normals(self.bm, faces=self.bm.faces)
        mesh = bpy.data.meshes.new(self.name)
        self.bm.to_mesh(mesh)
        self.bm.free()
        for key in self.slots:
            mesh.materials.append(self.mats[key])
        obj = bpy.data.objects.new(self.name, mesh)
        bpy.context.scene.collection.objects.link(obj)
        obj.location = origin
        return obj


def euler_matrix(rot):
    from mathutils import Euler
    return Euler(tuple(math.radians(a) for a in rot), "XYZ").to_matrix().to_4x4()


def triangle_count():
    n = 0
    deps = bpy.context.evaluated_depsgraph_get()
    for o in bpy.context.scene.objects:
        if o.type == "MESH":
            me = o.evaluated_get(deps).to_mesh()
            me.calc_loop_triangles()
            n += len(me.loop_triangles)
    return n


def export(path, animations=True):
    bpy.ops.export_scene.gltf(filepath=path, export_format="GLB", export_apply=True,
                              export_animations=animations, export_force_sampling=False,
                              export_nla_strips=True, export_texcoords=False, export_colors=False,
                              export_cameras=False, export_lights=False, export_extras=False)
    print("wrote", path, "triangles", triangle_count())


def rig(joints, parents, name="Rig"):
    """An armature with a bone at each joint (world position), all pointing up, so a bone's X
    swings a part and its Z rolls it; `parents` maps a bone to its parent."""
    data = bpy.data.armatures.new(name)
    arm = bpy.data.objects.new(name, data)
    bpy.context.scene.collection.objects.link(arm)
    bpy.context.view_layer.objects.active = arm
    bpy.ops.object.mode_set(mode="EDIT")
    for bone, at in joints.items():
        b = data.edit_bones.new(bone)
        b.head = Vector(at)
        b.tail = Vector(at) + Vector((0, 0, 0.1))
        b.roll = 0
    for bone, parent in parents.items():
        data.edit_bones[bone].parent = data.edit_bones[parent]
        data.edit_bones[bone].use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")
    for pb in arm.pose.bones:
        pb.rotation_mode = "XYZ"
    return arm


def attach(obj, arm, bone, at):
    """Parents a finished part (origin at its joint) to the bone of that joint."""
    obj.parent = arm
    obj.parent_type = "BONE"
    obj.parent_bone = bone
    bpy.context.view_layer.update()
    obj.matrix_parent_inverse = Matrix.Identity(4)
    obj.matrix_world = Matrix.Translation(Vector(at))


def key_clips(arm, clips, fps=None, interpolation="BEZIER"):
    """clips: {name: [(time, {bone: (rx, ry, rz) degrees})]}. One action and NLA track each,
    so the export writes one animation per clip under its name. "LINEAR" keeps a turning
    part (a wheel) at one speed, so its loop has no seam."""
    fps = fps or bpy.context.scene.render.fps
    arm.animation_data_create()
    for name, keys in clips.items():
        action = bpy.data.actions.new(name)
        arm.animation_data.action = action
        for t, pose in keys:
            for bone, rot in pose.items():
                pb = arm.pose.bones[bone]
                pb.rotation_euler = tuple(math.radians(a) for a in rot)
                pb.keyframe_insert("rotation_euler", frame=t * fps)
        for fc in action.fcurves:
            for kp in fc.keyframe_points:
                kp.interpolation = interpolation
        track = arm.animation_data.nla_tracks.new()
        track.name = name
        track.strips.new(name, 0, action)
        track.mute = True
        arm.animation_data.action = None
