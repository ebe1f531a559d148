"""The spy pigeon: modelled, rigged and animated, one .glb under assets/models/.

    blender -b -P tools/blender/pigeon.py

A part hierarchy on a small armature (Root, Head, Tail, WingL > WingTipL, WingR > WingTipR),
sized to the pigeon prefab's colliders (a 1.3 m body, 3 m across the wings: a big bird, so it
reads from the chase camera). Clips: "flap" (0.36 s loop), "glide" (wings held out, a slow
sway) and "fly", which the prefab plays: five wing beats, then a glide, then again.

Silhouette rules: plump grey body, green-violet neck, two dark bars across each wing and a
dark band on the tail, orange eyes and beak; the spy camera on its chest (dark metal, a red
glowing lens) is the one hard-surface touch that makes it ours.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import kit  # noqa: E402
from people import lin  # noqa: E402
from robots import OUT  # noqa: E402

JOINTS = {"Root": (0, 0, 0), "Head": (0, -0.5, 0.22), "Tail": (0, 0.5, 0.05),
          "WingL": (0.28, -0.05, 0.12), "WingTipL": (0.95, -0.02, 0.12),
          "WingR": (-0.28, -0.05, 0.12), "WingTipR": (-0.95, -0.02, 0.12)}
PARENTS = {"Head": "Root", "Tail": "Root", "WingL": "Root", "WingTipL": "WingL", "WingR": "Root",
           "WingTipR": "WingR"}


def mirrored(outline, s):
    pts = [(s * x, y) for x, y in outline]
    return pts if s > 0 else list(reversed(pts))


def model(m):
    parts = {}
    b = kit.Part("BodyMesh", m)
    b.block((0.62, 1.05, 0.55), (0, 0.02, 0), "paint", bevel=0.2, taper=(0.85, 0.9), panel=False)  # body
    b.block((0.56, 0.5, 0.5), (0, -0.38, -0.02), "neck", bevel=0.18, taper=(0.8, 0.8), panel=False)  # breast
    b.block((0.2, 0.14, 0.18), (0, -0.62, -0.12), "dark", bevel=0.03, panel=False)  # spy camera
    b.cylinder(0.05, 0.06, (0, -0.7, -0.12), "glow", rot=(90, 0, 0), segments=8, bevel=0.0)  # its lens
    b.block((0.5, 0.04, 0.05), (0, -0.5, -0.02), "dark", bevel=0.0, panel=False, rot=(30, 0, 0))  # harness
    for s in (1, -1):
        b.block((0.05, 0.05, 0.22), (s * 0.1, -0.05, -0.34), "beak", bevel=0.0, panel=False)  # legs
        b.block((0.08, 0.14, 0.03), (s * 0.1, -0.1, -0.45), "beak", bevel=0.0, panel=False)  # feet
    parts["Root"] = b

    h = kit.Part("HeadMesh", m)
    h.block((0.3, 0.34, 0.32), (0, -0.7, 0.32), "paint", bevel=0.12, panel=False)
    h.block((0.3, 0.26, 0.26), (0, -0.58, 0.14), "neck", bevel=0.1, panel=False)  # neck
    h.block((0.08, 0.08, 0.2), (0, -0.92, 0.28), "beak", rot=(90, 0, 0), taper=(0.3, 0.3), bevel=0.0, panel=False)
    h.block((0.07, 0.06, 0.04), (0, -0.86, 0.33), "white", bevel=0.01, panel=False)  # cere
    for s in (1, -1):
        h.block((0.03, 0.06, 0.06), (s * 0.15, -0.78, 0.38), "eye", bevel=0.0, panel=False)
    parts["Head"] = h

    t = kit.Part("TailMesh", m)
    t.wedge([(-0.22, 0.45), (0.22, 0.45), (0.3, 0.95), (-0.3, 0.95)], 0.06, (0, 0, 0.04), "paint")
    t.wedge([(-0.3, 0.95), (0.3, 0.95), (0.31, 1.08), (-0.31, 1.08)], 0.07, (0, 0, 0.04), "dark")  # band
    parts["Tail"] = t

    for side, s in (("L", 1), ("R", -1)):
        wx, wy, wz = JOINTS["Wing" + side]
        w = kit.Part("Wing" + side + "Mesh", m)
        w.wedge(mirrored([(0.2, -0.25), (0.98, -0.2), (0.98, 0.4), (0.2, 0.32)], s), 0.06, (0, wy, wz), "paint")
        for i, y in enumerate((0.0, 0.18)):
            w.wedge(mirrored([(0.4 + 0.1 * i, y), (0.95, y + 0.02), (0.95, y + 0.08), (0.4 + 0.1 * i, y + 0.06)], s),
                    0.075, (0, wy, wz), "dark", bevel=0.0)  # wing bars
        parts["Wing" + side] = w
        tip = kit.Part("WingTip" + side + "Mesh", m)
        tip.wedge(mirrored([(0.93, -0.2), (1.35, -0.12), (1.6, 0.02), (1.5, 0.22), (1.2, 0.38), (0.93, 0.4)], s),
                  0.05, (0, wy, wz), "paint")
        tip.wedge(mirrored([(1.35, -0.12), (1.6, 0.02), (1.5, 0.22), (1.42, 0.12)], s), 0.06, (0, wy, wz), "dark",
                  bevel=0.0)  # dark primaries
        parts["WingTip" + side] = tip
    return parts


def wings(inner, tip):
    return {"WingL": (0, 0, inner), "WingTipL": (0, 0, tip), "WingR": (0, 0, -inner), "WingTipR": (0, 0, -tip)}


def flap_keys(start, beats, period=0.36):
    """Wing beats from `start`: up, down and up again, the tips lagging behind."""
    keys = []
    for i in range(beats):
        t0 = start + i * period
        for f, inner, tip, head, tail in ((0.0, 42, 12, 0, -4), (0.3, -5, 25, 4, 2), (0.5, -32, -10, 0, 4),
                                          (0.75, 5, -25, -3, 0)):
            pose = wings(inner, tip)
            pose["Head"] = (head, 0, 0)
            pose["Tail"] = (tail, 0, 0)
            keys.append((t0 + f * period, pose))
    return keys


def glide_keys(start, length):
    keys = []
    for f, inner, tip, tail in ((0.0, 10, 4, -6), (0.5, 6, 8, -3), (1.0, 10, 4, -6)):
        pose = wings(inner, tip)
        pose["Head"] = (-4, 0, 0)
        pose["Tail"] = (tail, 0, 0)
        keys.append((start + f * length, pose))
    return keys


def clips():
    flap = flap_keys(0.0, 1)
    flap.append((0.36, flap[0][1]))
    beats = 5
    fly = flap_keys(0.0, beats)
    glide_from = beats * 0.36 + 0.2
    fly += glide_keys(glide_from, 1.6)
    fly.append((glide_from + 1.6 + 0.2, flap[0][1]))  # back to the top of the beat
    return {"flap": flap, "glide": glide_keys(0.0, 2.0), "fly": fly}


def build():
    kit.reset()
    m = kit.standard_materials("Pigeon", lin((0.55, 0.58, 0.66)), lin((0.45, 0.48, 0.55)), lin((1.0, 0.15, 0.05)))
    m["neck"] = kit.material("PigeonNeck", lin((0.32, 0.52, 0.5)), 0.3, 0.35)
    m["beak"] = kit.material("PigeonBeak", lin((0.95, 0.62, 0.25)), 0.0, 0.6)
    m["white"] = kit.material("PigeonCere", lin((0.9, 0.9, 0.88)), 0.0, 0.8)
    m["eye"] = kit.material("PigeonEye", lin((0.95, 0.45, 0.1)), 0.0, 0.3, emission=lin((0.9, 0.35, 0.05)), strength=1.0)
    for key in ("paint", "trim"):
        m[key].node_tree.nodes["Principled BSDF"].inputs["Metallic"].default_value = 0.0  # feathers, not paint
        m[key].node_tree.nodes["Principled BSDF"].inputs["Roughness"].default_value = 0.8
    parts = model(m)
    arm = kit.rig(JOINTS, PARENTS)
    for bone, part in parts.items():
        obj = part.finish(origin=JOINTS[bone])
        kit.attach(obj, arm, bone, JOINTS[bone])
    kit.key_clips(arm, clips())
    os.makedirs(OUT, exist_ok=True)
    kit.export(os.path.join(OUT, "pigeon.glb"))


if __name__ == "__main__":
    build()
