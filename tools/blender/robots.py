"""The three playable robots: modelled, rigged and animated, one .glb each under assets/models/.

    blender -b -P tools/blender/robots.py            # all three
    blender -b -P tools/blender/robots.py -- hawk    # one

Each robot is a part hierarchy: a mesh per joint, parented to the bones of one armature whose
names every robot shares, so the game's animator drives any of them with the same state
machine. The clips key the joints from the pose parameters of assets/anim/hero_robot.py (the
same file that times the clips' events), so clip names and lengths match it exactly.
"""
import math
import os
import sys

import bpy
from mathutils import Vector

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(REPO, "assets", "anim"))

import kit  # noqa: E402
import hero_robot  # noqa: E402

OUT = os.path.join(REPO, "assets", "models")

# Silhouette rules: Ironwing is the balanced knight (pauldrons, crest, twin swept blades),
# Night Hawk the tall scout (narrow waist, beak visor, long three-feather wings), Gold Titan
# the heavy (broad chest and shoulders, sunk head, short square wings, backpack thrusters).
ROBOTS = {
    "ironwing": dict(paint=(0.72, 0.09, 0.07), trim=(0.88, 0.88, 0.9), glow=(0.25, 0.85, 1.0),
                     hip=2.2, chest_w=1.55, chest_d=0.9, waist=0.85, shoulder=1.15, limb=0.38, leg=0.46,
                     head=0.7, wings="blades"),
    "hawk": dict(paint=(0.08, 0.2, 0.62), trim=(0.2, 0.22, 0.26), glow=(0.35, 1.0, 0.55),
                 hip=2.35, chest_w=1.35, chest_d=0.75, waist=0.6, shoulder=1.02, limb=0.3, leg=0.36,
                 head=0.62, wings="feathers"),
    "titan": dict(paint=(0.88, 0.6, 0.1), trim=(0.09, 0.09, 0.1), glow=(1.0, 0.4, 0.1),
                  hip=2.05, chest_w=1.95, chest_d=1.15, waist=1.15, shoulder=1.32, limb=0.5, leg=0.58,
                  head=0.58, wings="square"),
}

BONES = ["Root", "Pelvis", "Chest", "Head", "ShoulderL", "UpperArmL", "ForearmL", "ShoulderR", "UpperArmR",
         "ForearmR", "ThighL", "ShinL", "FootL", "ThighR", "ShinR", "FootR", "WingL", "WingR"]
PARENT = {"Pelvis": "Root", "Chest": "Pelvis", "Head": "Chest", "ShoulderL": "Chest", "UpperArmL": "ShoulderL",
          "ForearmL": "UpperArmL", "ShoulderR": "Chest", "UpperArmR": "ShoulderR", "ForearmR": "UpperArmR",
          "ThighL": "Pelvis", "ShinL": "ThighL", "FootL": "ShinL", "ThighR": "Pelvis", "ShinR": "ThighR",
          "FootR": "ShinR", "WingL": "Chest", "WingR": "Chest"}


def joints(r):
    hip = r["hip"]
    knee = hip * 0.55
    ankle = 0.22
    chest = hip + 0.45
    shoulder_z = hip + 1.45
    neck = hip + 1.85
    sx = r["shoulder"]
    hx = 0.42 * r["chest_w"] / 1.55
    upper = 0.78 * hip / 2.2
    j = {"Root": (0, 0, 0), "Pelvis": (0, 0, hip), "Chest": (0, 0, chest), "Head": (0, 0, neck)}
    for side, s in (("L", 1), ("R", -1)):
        j["Shoulder" + side] = (s * sx, 0, shoulder_z)
        j["UpperArm" + side] = (s * sx, 0, shoulder_z)
        j["Forearm" + side] = (s * sx, 0, shoulder_z - upper)
        j["Thigh" + side] = (s * hx, 0, hip)
        j["Shin" + side] = (s * hx, 0, knee)
        j["Foot" + side] = (s * hx, 0, ankle)
        j["Wing" + side] = (s * 0.32, 0.5 * r["chest_d"] + 0.05, shoulder_z - 0.15)
    return j


def build_armature(j):
    arm_data = bpy.data.armatures.new("Rig")
    arm = bpy.data.objects.new("Rig", arm_data)
    bpy.context.scene.collection.objects.link(arm)
    bpy.context.view_layer.objects.active = arm
    bpy.ops.object.mode_set(mode="EDIT")
    for name in BONES:
        b = arm_data.edit_bones.new(name)
        b.head = Vector(j[name])
        b.tail = Vector(j[name]) + Vector((0, 0, 0.15))  # all bones point up: X pitches, Z rolls
        b.roll = 0
    for name, parent in PARENT.items():
        arm_data.edit_bones[name].parent = arm_data.edit_bones[parent]
        arm_data.edit_bones[name].use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")
    for pb in arm.pose.bones:
        pb.rotation_mode = "ZXY"  # roll first, then swing: arms lift sideways, then forward
    return arm


def model(r, mats):
    """Meshes in world coordinates; each goes to its joint."""
    j = joints(r)
    hip, cw, cd, waist, lw, head = r["hip"], r["chest_w"], r["chest_d"], r["waist"], r["limb"], r["head"]
    parts = {}

    p = kit.Part("PelvisMesh", mats)
    p.block((waist * 1.25, 0.7, 0.45), (0, 0, hip - 0.05), "trim", taper=(0.8, 0.9))
    p.block((waist * 0.5, 0.16, 0.3), (0, -0.36, hip - 0.1), "dark", panel=False)
    p.block((waist * 0.35, 0.05, 0.06), (0, -0.44, hip - 0.08), "glow", bevel=0.01, panel=False)
    parts["Pelvis"] = p

    c = kit.Part("ChestMesh", mats)
    top = hip + 1.7
    c.block((waist, cd * 0.8, 0.55), (0, 0, hip + 0.55), "dark", taper=(1.35, 1.1))
    c.block((cw, cd, 0.95), (0, 0, hip + 1.25), "paint", taper=(1.0, 0.9), bevel=0.07)
    c.block((cw * 0.55, 0.12, 0.5), (0, -cd * 0.5, hip + 1.3), "trim", taper=(0.6, 1.0))
    c.block((cw * 0.22, 0.06, 0.22), (0, -cd * 0.5 - 0.07, hip + 1.32), "glow", bevel=0.02, panel=False)
    c.block((cw * 0.7, cd * 0.55, 0.3), (0, cd * 0.45, hip + 1.2), "dark")  # backpack
    for s in (1, -1):
        c.block((0.06, 0.05, 0.4), (s * cw * 0.38, -cd * 0.48, hip + 1.15), "glow", bevel=0.01, panel=False)
    if r["wings"] == "square":
        for s in (1, -1):
            c.cylinder(0.22, 0.7, (s * 0.45, cd * 0.75, hip + 1.0), "dark", radius2=0.16)
            c.cylinder(0.15, 0.08, (s * 0.45, cd * 0.75, hip + 0.62), "glow", bevel=0.0)
    c.block((cw * 0.35, cd * 0.5, 0.2), (0, 0, top - 0.05), "dark", panel=False)  # neck ring
    parts["Chest"] = c

    h = kit.Part("HeadMesh", mats)
    nz = j["Head"][2]
    hw = head
    if r["wings"] == "feathers":
        h.block((hw, hw * 1.25, hw * 0.85), (0, -0.05, nz + hw * 0.55), "paint", taper=(0.7, 0.6), shear=(0, 0.1))
        h.block((hw * 0.7, 0.35, 0.14), (0, -hw * 0.72, nz + hw * 0.55), "glass", taper=(0.4, 1.0), shear=(0, 0.08),
                panel=False)
        h.block((0.08, hw * 1.1, 0.3), (0, 0.05, nz + hw * 1.0), "trim", taper=(1.0, 0.4), shear=(0, 0.25), panel=False)
    elif r["wings"] == "square":
        h.block((hw * 1.3, hw * 1.1, hw * 0.7), (0, -0.1, nz + hw * 0.32), "trim", taper=(0.9, 0.9))
        h.block((hw * 1.0, 0.08, 0.16), (0, -hw * 0.66, nz + hw * 0.35), "glow", bevel=0.02, panel=False)
        for s in (1, -1):
            h.block((0.18, hw * 0.8, hw * 0.5), (s * hw * 0.75, -0.05, nz + hw * 0.3), "paint")
    else:
        h.block((hw, hw * 1.05, hw * 0.95), (0, -0.02, nz + hw * 0.5), "paint", taper=(0.85, 0.85))
        h.block((hw * 0.85, 0.1, 0.18), (0, -hw * 0.55, nz + hw * 0.55), "glass", panel=False)
        h.block((0.1, hw * 0.9, 0.32), (0, 0.0, nz + hw * 1.05), "trim", taper=(1.0, 0.5), panel=False)
        for s in (1, -1):
            h.block((0.12, 0.3, 0.35), (s * hw * 0.55, 0, nz + hw * 0.5), "trim")
            h.cylinder(0.02, 0.45, (s * hw * 0.55, 0.05, nz + hw * 1.1), "glow", segments=6, bevel=0.0)
    parts["Head"] = h

    for side, s in (("L", 1), ("R", -1)):
        sx, sz = j["Shoulder" + side][0], j["Shoulder" + side][2]
        sh = kit.Part("Shoulder" + side + "Mesh", mats)
        if r["wings"] == "feathers":
            sh.block((lw * 1.5, lw * 1.8, lw * 1.0), (sx + s * 0.05, 0, sz + 0.12), "paint", taper=(0.4, 0.7),
                     shear=(s * 0.15, 0))
        elif r["wings"] == "square":
            sh.block((lw * 2.0, lw * 2.1, lw * 1.4), (sx + s * 0.05, 0, sz + 0.05), "paint", bevel=0.08)
            sh.block((lw * 2.1, lw * 1.2, 0.12), (sx + s * 0.05, 0, sz + lw * 0.75), "dark", panel=False)
        else:
            sh.block((lw * 1.8, lw * 1.9, lw * 1.2), (sx + s * 0.08, 0, sz + 0.1), "paint", taper=(0.75, 0.85),
                     bevel=0.09)
            sh.block((lw * 1.85, 0.06, 0.08), (sx + s * 0.08, -lw * 0.96, sz + 0.05), "glow", bevel=0.01,
                     panel=False)
        parts["Shoulder" + side] = sh
        fz = j["Forearm" + side][2]
        ua = kit.Part("UpperArm" + side + "Mesh", mats)
        ua.cylinder(lw * 0.45, 0.3, (sx, 0, sz - 0.05), "dark", rot=(0, 90, 0))
        ua.block((lw, lw, sz - fz - 0.15), (sx, 0, (sz + fz) / 2 - 0.05), "trim", taper=(0.9, 0.9))
        parts["UpperArm" + side] = ua
        fa = kit.Part("Forearm" + side + "Mesh", mats)
        fl = (sz - fz) * 0.95
        fa.cylinder(lw * 0.4, lw * 1.1, (sx, 0, fz), "dark", rot=(0, 90, 0))
        fa.block((lw * 1.2, lw * 1.25, fl), (sx, 0, fz - fl * 0.5 - 0.05), "paint", taper=(1.15, 1.1))
        fa.block((0.05, lw * 0.7, fl * 0.5), (sx + s * lw * 0.62, 0, fz - fl * 0.45), "glow", bevel=0.01, panel=False)
        fa.block((lw * 0.9, lw * 0.9, 0.3), (sx, 0, fz - fl - 0.15), "dark", taper=(0.8, 0.9))  # fist
        parts["Forearm" + side] = fa

        tx, tz = j["Thigh" + side][0], j["Thigh" + side][2]
        kz, az = j["Shin" + side][2], j["Foot" + side][2]
        lg = r["leg"]
        th = kit.Part("Thigh" + side + "Mesh", mats)
        th.block((lg, lg * 1.1, tz - kz - 0.1), (tx, 0, (tz + kz) / 2 + 0.02), "trim", taper=(0.85, 0.85))
        th.block((lg * 1.05, 0.1, (tz - kz) * 0.5), (tx, -lg * 0.55, (tz + kz) / 2 + 0.1), "paint", panel=False)
        parts["Thigh" + side] = th
        sn = kit.Part("Shin" + side + "Mesh", mats)
        sn.cylinder(lg * 0.42, lg * 1.15, (tx, 0, kz), "dark", rot=(0, 90, 0))
        sn.block((lg * 1.25, lg * 1.45, kz - az - 0.05), (tx, 0.02, (kz + az) / 2 + 0.02), "paint", taper=(0.8, 0.75),
                 bevel=0.07)
        sn.block((lg * 0.7, 0.12, 0.28), (tx, -lg * 0.72, kz - 0.05), "trim", panel=False)  # knee guard
        sn.block((lg * 0.2, 0.05, (kz - az) * 0.45), (tx, -lg * 0.74, (kz + az) / 2 - 0.05), "glow", bevel=0.01,
                 panel=False)
        parts["Shin" + side] = sn
        ft = kit.Part("Foot" + side + "Mesh", mats)
        ft.block((lg * 1.3, lg * 2.4, 0.3), (tx, -lg * 0.35, 0.15), "dark", taper=(0.9, 0.85))
        ft.block((lg * 1.1, lg * 0.9, 0.14), (tx, -lg * 1.25, 0.22), "trim", panel=False)
        parts["Foot" + side] = ft

        wx, wy, wz = j["Wing" + side]
        w = kit.Part("Wing" + side + "Mesh", mats)
        w.cylinder(0.12, 0.25, (wx, wy, wz), "dark", rot=(90, 0, 0))
        if r["wings"] == "feathers":
            # Three long feathers fanning up and out, the hawk's outline from behind.
            for i, (ang, ln) in enumerate(((18, 2.5), (34, 2.2), (52, 1.7))):
                outline = [(0, -0.12), (ln, -0.2), (ln + 0.35, 0.0), (ln, 0.16), (0, 0.12)]
                w.wedge([(s * x, y) for x, y in outline] if s > 0 else [(s * x, y) for x, y in reversed(outline)],
                        0.07, (wx, wy + 0.08 + i * 0.05, wz), "paint" if i != 1 else "trim",
                        rot=(90, -s * ang, 0))
            w.wedge([(s * x, y) for x, y in ((0.3, -0.03), (2.3, -0.03), (2.3, 0.03), (0.3, 0.03))] if s > 0 else
                    [(s * x, y) for x, y in ((0.3, 0.03), (2.3, 0.03), (2.3, -0.03), (0.3, -0.03))],
                    0.09, (wx, wy + 0.13, wz), "glow", rot=(90, -s * 26, 0), bevel=0.0)
        elif r["wings"] == "square":
            outline = [(0, -0.45), (1.5, -0.35), (1.7, 0.25), (1.4, 0.55), (0, 0.4)]
            pts = [(s * x, y) for x, y in outline]
            w.wedge(pts if s > 0 else list(reversed(pts)), 0.16, (wx, wy + 0.1, wz - 0.1), "paint",
                    rot=(90, -s * 10, 0), bevel=0.05)
            pts = [(s * x, y) for x, y in ((0.2, -0.5), (1.5, -0.4), (1.52, -0.32), (0.2, -0.42))]
            w.wedge(pts if s > 0 else list(reversed(pts)), 0.2, (wx, wy + 0.1, wz - 0.1), "glow",
                    rot=(90, -s * 10, 0), bevel=0.0)
            w.block((0.3, 0.3, 0.5), (wx + s * 1.35, wy + 0.1, wz + 0.05), "dark", rot=(0, s * 10, 0))
        else:
            # Two swept blades, the upper longer: the winged outline of the splash art.
            for i, (ang, ln, key) in enumerate(((32, 1.9, "paint"), (12, 1.4, "trim"))):
                outline = [(0, -0.2), (ln, 0.05), (ln + 0.25, 0.3), (0, 0.18)]
                pts = [(s * x, y) for x, y in outline]
                w.wedge(pts if s > 0 else list(reversed(pts)), 0.09, (wx, wy + 0.08 + i * 0.07, wz - i * 0.25),
                        key, rot=(90, -s * ang, 0))
            pts = [(s * x, y) for x, y in ((0.2, 0.17), (1.85, 0.27), (1.9, 0.3), (0.2, 0.21))]
            w.wedge(pts if s > 0 else list(reversed(pts)), 0.11, (wx, wy + 0.08, wz), "glow", rot=(90, -s * 32, 0),
                    bevel=0.0)
        parts["Wing" + side] = w
    return j, parts


def pose_of(p, j, jets):
    """Bone rotations (Euler degrees in the bone's frame: X swings, Z rolls) and the root's
    offset for the pose parameters of hero_robot.py."""
    g = lambda k, d=0.0: p.get(k, d)
    out = {}
    drop, bob, lean, pitch = g("drop"), g("bob"), g("lean"), g("pitch")
    out["Pelvis"] = (lean * 0.3, 0, 0)
    out["Chest"] = (lean * 0.7, 0, 0)
    out["Head"] = (-lean * 0.3 - pitch * 0.4, 0, 0)  # eyes stay on the horizon
    for side, s in (("L", 1), ("R", -1)):
        thigh, knee = g("thigh" + side), g("knee" + side)
        out["Thigh" + side] = (-thigh, 0, s * 2)
        out["Shin" + side] = (knee, 0, 0)
        out["Foot" + side] = (0.8 * (thigh - knee) - lean * 0.3, 0, 0)
        arm, bend, spread = g("arm" + side), g("elbow" + side), g("spread" + side)
        out["Shoulder" + side] = (0, 0, s * (8 + spread) * 0.3)
        out["UpperArm" + side] = (-arm, 0, s * (8 + spread) * 0.7)
        out["Forearm" + side] = (-(12 + bend), 0, 0)
        # Folded along the back on foot, spread and swept in flight.
        spreadw = g("wings", 1.0 if jets else 0.0)
        # Y sweeps the wing back along the body, Z raises it (both mirrored for the right side).
        out["Wing" + side] = (5 - 10 * spreadw, s * (55 - 50 * spreadw), s * (18 - 28 * spreadw - 0.1 * pitch))
    # The whole robot tips about its middle in flight.
    centre = 2.5
    th = math.radians(pitch)
    dy = centre * math.sin(th)
    dz = centre - centre * math.cos(th)
    out["Root"] = (pitch, 0, 0)
    root_loc = (0.0, dy, bob - drop + dz)  # world: x, y (back), z (up)
    return out, root_loc


def animate(arm, j):
    hero_robot.RECORDED.clear()
    hero_robot.build()
    fps = bpy.context.scene.render.fps
    arm.animation_data_create()
    for name, keys, wrap, jets in hero_robot.RECORDED:
        action = bpy.data.actions.new(name)
        arm.animation_data.action = action
        for t, params in keys:
            frame = t * fps
            rots, loc = pose_of(params, j, jets)
            for bone, (rx, ry, rz) in rots.items():
                pb = arm.pose.bones[bone]
                pb.rotation_euler = (math.radians(rx), math.radians(ry), math.radians(rz))
                pb.keyframe_insert("rotation_euler", frame=frame)
            root = arm.pose.bones["Root"]
            root.location = (loc[0], loc[2], -loc[1])  # bone frame: X, Y up, Z toward the front
            root.keyframe_insert("location", frame=frame)
        for fc in action.fcurves:
            for kp in fc.keyframe_points:
                kp.interpolation = "LINEAR"
        track = arm.animation_data.nla_tracks.new()
        track.name = name
        track.strips.new(name, 0, action)
        track.mute = True
        arm.animation_data.action = None


def build(key):
    r = ROBOTS[key]
    kit.reset()
    mats = kit.standard_materials(key.capitalize(), r["paint"], r["trim"], r["glow"])
    j, parts = model(r, mats)
    arm = build_armature(j)
    for bone, part in parts.items():
        obj = part.finish(origin=j[bone])
        kit.attach(obj, arm, bone, j[bone])
    animate(arm, j)
    os.makedirs(OUT, exist_ok=True)
    kit.export(os.path.join(OUT, "robot_" + key + ".glb"))


if __name__ == "__main__":
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    for key in argv or list(ROBOTS):
        build(key)
