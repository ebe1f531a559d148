"""People: one shared humanoid in a few outfits, one .glb each under assets/models/.

    blender -b -P tools/blender/people.py              # every outfit
    blender -b -P tools/blender/people.py -- officer   # one

Every outfit has the same five parts with the same pivots: Trunk (hips, torso, head), LegL,
LegR (at the hips), ArmL, ArmR (at the shoulders). The prefabs keep those pivots as their own
objects (the clips, the enemy's walk and the scripts turn them) and graft the parts onto them
(`ModelInstance.graft`), so the clips (below) drive any
outfit unchanged. A person is 1.8 m, feet at the origin; about 550 triangles and at most 13
primitives (one per material per part: people come in crowds and each primitive is a draw).

Their clips are authored here too, on a rig of bones named like those pivots (Body at the
feet, LegL/LegR at the hips, ArmL/ArmR at the shoulders), and exported alone to
person_clips.glb, which every person's ModelClips hands to its ClipPlayer: "stand", "walk",
"stumble", "fallen" and "lie" (the passer-by's animator sets), "idle", "run" and "GotShot"
(the opening scenes). Poses are written as the engine reads them (its Euler degrees, applied
Z, X, Y; +X swings a limb back and tips the body forward); `engine_pose` turns them into the
rig's.

    blender -b -P tools/blender/people.py -- clips     # the clips alone
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import kit  # noqa: E402
from robots import OUT  # noqa: E402

HIP = (0.1, 0.9)        # x, z of the hip pivots
SHOULDER = (0.27, 1.46)  # and of the shoulders


def lin(rgb):
    """Display colour to the linear values glTF keeps."""
    return tuple(c ** 2.2 for c in rgb)


SKIN = {"light": (0.87, 0.68, 0.55), "tan": (0.72, 0.52, 0.38), "dark": (0.45, 0.3, 0.22)}

# Silhouette rules: the criminals read by the balaclava, the vest and the pistol; officers by
# the peaked cap; firefighters by the helmet and the glowing stripes; the injured by the white
# bandages. Civilians are plain jackets in the city's colours.
OUTFITS = {
    "person_injured": dict(top=(0.2, 0.42, 0.75), legs=(0.22, 0.22, 0.28), hair=(0.25, 0.16, 0.1), skin="light",
                           bandage=True),
    "person_civilian": dict(top=(0.2, 0.6, 0.35), legs=(0.3, 0.27, 0.22), hair=(0.12, 0.09, 0.07), skin="tan"),
    "person_worker": dict(top=(0.7, 0.55, 0.2), legs=(0.2, 0.2, 0.25), hair=(0.3, 0.2, 0.12), skin="dark"),
    "person_firefighter": dict(top=(0.26, 0.24, 0.15), legs=(0.22, 0.2, 0.13), hair=(0.1, 0.1, 0.1), skin="light",
                               helmet=(0.85, 0.62, 0.1), stripes=(1.0, 0.85, 0.2)),
    "person_officer": dict(top=(0.1, 0.16, 0.34), legs=(0.08, 0.1, 0.18), hair=(0.2, 0.14, 0.1), skin="dark",
                           cap=(0.06, 0.08, 0.2), badge=(1.0, 0.8, 0.3)),
    "person_gunman": dict(top=(0.1, 0.1, 0.11), legs=(0.12, 0.12, 0.14), hair=(0.05, 0.05, 0.06), skin="light",
                          mask=True, gun=True),
    "person_criminal": dict(top=(0.52, 0.12, 0.1), legs=(0.2, 0.27, 0.45), hair=(0.05, 0.05, 0.06), skin="tan",
                            mask=True, vest=True, gun=True),
}


def materials(key, o):
    m = {
        "top": kit.material(key + "Top", lin(o["top"]), 0.0, 0.8),
        "legs": kit.material(key + "Legs", lin(o["legs"]), 0.0, 0.85),
        "skin": kit.material(key + "Skin", lin(SKIN[o["skin"]]), 0.0, 0.6),
        "hair": kit.material(key + "Hair", lin(o["hair"]), 0.0, 0.9),
        "dark": kit.material(key + "Dark", kit.PALETTE["dark_metal"], 0.6, 0.6),
    }
    if o.get("mask"):
        m["mask"] = kit.material(key + "Mask", lin((0.06, 0.06, 0.07)), 0.0, 0.95)
    if "helmet" in o:
        m["helmet"] = kit.material(key + "Helmet", lin(o["helmet"]), 0.3, 0.4)
    if "cap" in o:
        m["helmet"] = kit.material(key + "Cap", lin(o["cap"]), 0.0, 0.7)
    glow = o.get("stripes") or o.get("badge")
    if glow:
        m["glow"] = kit.material(key + "Glow", lin(glow), 0.0, 0.5, emission=lin(glow), strength=2.0)
    if o.get("bandage"):
        m["bandage"] = kit.material(key + "Bandage", lin((0.92, 0.9, 0.86)), 0.0, 0.9)
    return m


def box(p, size, at, key, bevel=0.025, **kw):
    """People are softer than robots: one bevel segment, no panel seams."""
    p.block(size, at, key, bevel=bevel, panel=False, segments=1, **kw)


def trunk(o, m):
    p = kit.Part("Trunk", m)
    box(p, (0.36, 0.22, 0.2), (0, 0, 0.95), "legs")  # hips
    box(p, (0.4, 0.24, 0.52), (0, 0, 1.25), "top", bevel=0.05, taper=(1.12, 1.0))  # torso, wider at the shoulders
    if o.get("vest"):
        box(p, (0.44, 0.27, 0.34), (0, 0, 1.26), "dark", bevel=0.04, taper=(1.08, 1.0))
    if o.get("stripes"):
        box(p, (0.44, 0.26, 0.04), (0, 0, 1.12), "glow", bevel=0.0)
        box(p, (0.46, 0.26, 0.04), (0, 0, 1.38), "glow", bevel=0.0)
    if o.get("badge"):
        box(p, (0.06, 0.02, 0.07), (0.1, -0.125, 1.36), "glow", bevel=0.0)
    box(p, (0.1, 0.1, 0.1), (0, 0, 1.54), "skin", bevel=0.0)  # neck
    head = "mask" if o.get("mask") else "skin"
    box(p, (0.22, 0.25, 0.26), (0, 0, 1.7), head, bevel=0.07, taper=(0.92, 0.95))
    box(p, (0.035, 0.04, 0.06), (0, -0.13, 1.68), head, bevel=0.0)  # nose
    if o.get("mask"):
        box(p, (0.17, 0.02, 0.05), (0, -0.122, 1.73), "skin", bevel=0.0)  # eye slit
    if o.get("bandage"):
        box(p, (0.235, 0.265, 0.05), (0, 0, 1.76), "bandage", bevel=0.02)
    if "helmet" in o and "cap" not in o:
        box(p, (0.27, 0.3, 0.13), (0, 0.01, 1.83), "helmet", bevel=0.05, taper=(0.85, 0.85))
        box(p, (0.3, 0.36, 0.03), (0, 0.03, 1.78), "helmet", bevel=0.01)  # brim, longer at the back
    elif "cap" in o:
        box(p, (0.24, 0.27, 0.09), (0, 0.0, 1.83), "helmet", bevel=0.03)
        box(p, (0.2, 0.1, 0.02), (0, -0.16, 1.795), "helmet", bevel=0.0, rot=(-8, 0, 0))  # peak
    elif not o.get("mask"):
        box(p, (0.235, 0.265, 0.12), (0, 0.012, 1.78), "hair", bevel=0.05)
    return p.finish()


def leg(o, m, side, s):
    x, z = HIP
    p = kit.Part("Leg" + side, m)
    box(p, (0.15, 0.17, 0.82), (s * x, 0, z - 0.43), "legs", taper=(1.1, 1.05))
    box(p, (0.14, 0.27, 0.09), (s * x, -0.05, 0.045), "dark", bevel=0.0)  # shoe
    return p.finish(origin=(s * x, 0, z))


def arm(o, m, side, s):
    x, z = SHOULDER
    p = kit.Part("Arm" + side, m)
    box(p, (0.12, 0.13, 0.33), (s * (x + 0.01), 0, z - 0.15), "top", taper=(0.95, 1.0))
    fore = "top" if o.get("mask") or "helmet" in o or "cap" in o else "skin"
    box(p, (0.1, 0.11, 0.29), (s * (x + 0.01), 0, z - 0.46), fore)
    hand = "mask" if o.get("mask") else "skin"  # gloved: hands and pistol share the black
    box(p, (0.085, 0.1, 0.1), (s * (x + 0.01), 0, z - 0.66), hand, bevel=0.0)
    if o.get("gun") and s < 0:
        # Along the arm: the prefab's raised arm points the barrel at the target.
        box(p, (0.05, 0.07, 0.24), (s * (x + 0.01), -0.03, z - 0.78), hand, bevel=0.01)
        box(p, (0.045, 0.1, 0.05), (s * (x + 0.01), 0.02, z - 0.69), hand, bevel=0.0)  # grip
    return p.finish(origin=(s * x, 0, z))


def build(key):
    o = OUTFITS[key]
    kit.reset()
    m = materials(key.replace("person_", "").capitalize(), o)
    trunk(o, m)
    for side, s in (("L", 1), ("R", -1)):
        leg(o, m, side, s)
        arm(o, m, side, s)
    os.makedirs(OUT, exist_ok=True)
    kit.export(os.path.join(OUT, key + ".glb"), animations=False)


# ---- clips ----

JOINTS = {"Body": (0, 0, 0), "LegL": (HIP[0], 0, HIP[1]), "LegR": (-HIP[0], 0, HIP[1]),
          "ArmL": (SHOULDER[0], 0, SHOULDER[1]), "ArmR": (-SHOULDER[0], 0, SHOULDER[1])}
LIMBS = ("LegL", "LegR", "ArmL", "ArmR")


def pose(body=(0, 0, 0), at=(0, 0, 0), legs=((0, 0, 0), (0, 0, 0)), arms=((0, 0, 0), (0, 0, 0))):
    """One key: the body's turn and its offset (engine metres: x right, y up, z ahead), the
    legs' and arms' turns, left then right."""
    return {"Body": (body, at), "LegL": legs[0], "LegR": legs[1], "ArmL": arms[0], "ArmR": arms[1]}


def gait(length, swing, arm_swing, bob, lean=0, arms_out=0):
    """A walk or run cycle: legs and arms swing opposite, the body bobs at each step."""
    keys = []
    for f in (0, 0.25, 0.5, 0.75, 1.0):
        phase = 1 if f in (0, 1.0) else -1 if f == 0.5 else 0
        leg = swing * phase
        arm = -arm_swing * phase
        up = bob if f in (0.25, 0.75) else 0
        keys.append((f * length, pose((lean, 0, 0), (0, up, 0), ((leg, 0, 0), (-leg, 0, 0)),
                                      ((arm, 0, arms_out), (-arm, 0, -arms_out)))))
    # Between the extremes the limbs pass straight down.
    return [k if i % 2 == 0 else (k[0], dict(k[1], LegL=(0, 0, 0), LegR=(0, 0, 0), ArmL=(0, 0, arms_out),
                                                ArmR=(0, 0, -arms_out)))
            for i, k in enumerate(keys)]


def fall(length, back, lands_at, end_arms, end_legs, flail_arms, bend_legs):
    """Knocked off the feet onto the back: a jolt, the arms thrown up, the body tipping over
    and coming to rest `lands_at` metres behind (negative: toward its back)."""
    return [
        (0.0, pose()),
        (0.25 * length, pose((-back * 0.2, 0, 6), (0, 0.12, lands_at * 0.3), arms=flail_arms)),
        (0.5 * length, pose((-back * 0.6, 0, 4), (0, 0.22, lands_at * 0.7), legs=bend_legs, arms=flail_arms)),
        (0.8 * length, pose((-back * 1.05, 0, 2), (0, 0.16, lands_at * 0.98), legs=end_legs, arms=end_arms)),
        (length, pose((-back, 0, 0), (0, 0.13, lands_at), legs=end_legs, arms=end_arms)),
    ]


def people_clips():
    fallen_arms = ((-20, 0, -35), (-10, 0, 30))
    fallen_legs = ((0, 0, -8), (-25, 0, 6))
    return {
        "stand": [(0, pose()), (0.1, pose())],
        "idle": [(0, pose(arms=((0, 0, 4), (0, 0, -4)))), (1.0, pose((1, 0, 0), (0, 0.01, 0), arms=((2, 0, 6), (2, 0, -6)))),
                 (2.0, pose(arms=((0, 0, 4), (0, 0, -4))))],
        "walk": gait(1.0, 28, 22, 0.04, lean=2, arms_out=3),
        "run": gait(0.6, 45, 50, 0.08, lean=12, arms_out=6),
        "stumble": fall(0.9, 90, -1.0, fallen_arms, fallen_legs, ((-150, 0, -20), (-150, 0, 20)),
                        ((-40, 0, 0), (-20, 0, 0))),
        "GotShot": fall(0.8, 90, -1.0, ((-170, 0, -40), (-150, 0, 45)), ((8, 0, -6), (20, 0, 6)),
                        ((-160, 0, -25), (-160, 0, 25)), ((30, 0, 0), (10, 0, 0))),
        # Lying hurt: on the back, one knee drawn up, a hand to the wound, breathing.
        "fallen": [(0, pose((-90, 0, 0), (0, 0.13, -1.0), fallen_legs, fallen_arms)),
                   (2.0, pose((-90, 0, 0), (0, 0.14, -1.0), fallen_legs, ((-24, 0, -33), (-12, 0, 30)))),
                   (4.0, pose((-90, 0, 0), (0, 0.13, -1.0), fallen_legs, fallen_arms))],
        "lie": [(0, pose((-90, 0, 0), (0, 0.13, 0), ((0, 0, -6), (-35, 0, 4)), ((-15, 0, -30), (-60, 0, 20)))),
                (1.5, pose((-90, 0, 0), (0, 0.14, 0), ((0, 0, -6), (-42, 0, 4)), ((-25, 0, -28), (-64, 0, 20)))),
                (3.0, pose((-90, 0, 0), (0, 0.13, 0), ((0, 0, -6), (-35, 0, 4)), ((-15, 0, -30), (-60, 0, 20))))],
    }


def engine_pose(rot):
    """Engine Euler degrees (applied Z, then X, then Y) to the rig bone's quaternion (w, x, y,
    z): the engine's own product, then mirrored in X as the model is on its way in."""
    def axis(angle, i):
        h = math.radians(angle) / 2
        v = [0.0, 0.0, 0.0]
        v[i] = math.sin(h)
        return (math.cos(h), *v)

    def mul(a, b):
        aw, ax, ay, az = a
        bw, bx, by, bz = b
        return (aw * bw - ax * bx - ay * by - az * bz, aw * bx + ax * bw + ay * bz - az * by,
                aw * by - ax * bz + ay * bw + az * bx, aw * bz + ax * by - ay * bx + az * bw)

    w, x, y, z = mul(mul(axis(rot[1], 1), axis(rot[0], 0)), axis(rot[2], 2))
    return (w, x, -y, -z)


def build_clips():
    import bpy
    kit.reset()
    fps = bpy.context.scene.render.fps
    arm = kit.rig(JOINTS, {b: "Body" for b in LIMBS})
    for pb in arm.pose.bones:
        # Keyed as quaternions: the exporter reads Euler curves in one order only.
        pb.rotation_mode = "QUATERNION"
    arm.animation_data_create()
    for name, keys in people_clips().items():
        action = bpy.data.actions.new(name)
        arm.animation_data.action = action
        last = {}
        for t, p in keys:
            for bone, value in p.items():
                pb = arm.pose.bones[bone]
                rot, at = value if bone == "Body" else (value, None)
                q = engine_pose(rot)
                # The shorter way from the key before.
                if bone in last and sum(a * b for a, b in zip(q, last[bone])) < 0:
                    q = tuple(-c for c in q)
                last[bone] = q
                pb.rotation_quaternion = q
                pb.keyframe_insert("rotation_quaternion", frame=t * fps)
                if at is not None:
                    pb.location = (-at[0], at[1], at[2])
                    pb.keyframe_insert("location", frame=t * fps)
        for fc in action.fcurves:
            for kp in fc.keyframe_points:
                kp.interpolation = "BEZIER"
        track = arm.animation_data.nla_tracks.new()
        track.name = name
        track.strips.new(name, 0, action)
        track.mute = True
        arm.animation_data.action = None
    os.makedirs(OUT, exist_ok=True)
    kit.export(os.path.join(OUT, "person_clips.glb"))


if __name__ == "__main__":
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if argv == ["clips"]:
        build_clips()
    else:
        for k in argv or list(OUTFITS):
            build(k if k.startswith("person_") else "person_" + k)
        if not argv:
            build_clips()
