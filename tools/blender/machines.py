"""The working machines: the docks' weapons truck and its wreck, the yard's fork-lift and its
forks. One .glb each under assets/models/.

    blender -b -P tools/blender/machines.py

Sized to the colliders of the scenes that place them (metres): the truck fills its
3.0 x 3.6 x 8.4 m target box, cab forward; the fork-lift its 1.3 x 1.3 x 2.4 m body with the
mast in front. The forks are their own model on the object the fork-lift's script raises, with
the origin at the foot of the carriage, so they lift with it.

The fork-lift is a part hierarchy on a small armature (Root; its four wheels, the lift lever in
the cab and the two chain sprockets at the mast top) with the clips its animator plays:
"idle", "drive" and "reverse" (one turn of the wheels, 2 m of road, a second), "lift" and
"lower" (the lever pulled or pushed, the sprockets turning the chains one way or the other).
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import kit  # noqa: E402
from people import lin  # noqa: E402
from robots import OUT  # noqa: E402

WHEELS = [(-2.6, 0.55), (1.4, 0.55), (2.8, 0.55)]  # y, radius


def truck_materials(wrecked):
    if wrecked:
        # Burnt out: soot over the paint, glowing embers where the trim was.
        m = kit.standard_materials("Wreck", lin((0.16, 0.14, 0.12)), lin((0.26, 0.2, 0.15)), (1.0, 0.35, 0.05))
        m["white"] = kit.material("WreckAsh", lin((0.3, 0.28, 0.26)), 0.2, 0.9)
        m["red"] = m["trim"]
    else:
        m = kit.standard_materials("Truck", lin((0.33, 0.38, 0.22)), lin((0.45, 0.47, 0.3)), (1.0, 0.5, 0.1))
        m["white"] = kit.material("TruckMissile", lin((0.86, 0.86, 0.82)), 0.3, 0.35)
        m["red"] = kit.material("TruckWarhead", lin((0.8, 0.15, 0.1)), 0.4, 0.35)
    m["rubber"] = kit.material("TruckRubber", kit.PALETTE["rubber"], 0.0, 0.9)
    return m


def truck(wrecked=False):
    """Military flatbed with a missile on its launch rail: cab forward (-Y), six wheels."""
    kit.reset()
    m = truck_materials(wrecked)
    p = kit.Part("Truck" if not wrecked else "TruckWreck", m)
    sag = (4, 0, 3) if wrecked else (0, 0, 0)  # the frame broke and sits low
    drop = -0.3 if wrecked else 0.0
    p.block((2.2, 7.8, 0.35), (0, 0.1, 0.85 + drop), "dark", rot=sag, panel=False)  # frame
    cab_rot = (8, 0, -12) if wrecked else (0, 0, 0)
    cab_z = 1.6 if wrecked else 1.95
    p.block((2.7, 2.0, 1.9), (0.2 if wrecked else 0, -3.0, cab_z), "paint", taper=(0.95, 0.8), shear=(0, 0.1),
            bevel=0.09, rot=cab_rot)
    if not wrecked:
        p.block((2.2, 0.08, 0.72), (0, -3.83, 2.35), "glass", rot=(-9, 0, 0), panel=False)  # windscreen
        for s in (1, -1):
            p.block((0.06, 1.0, 0.6), (s * 1.3, -2.9, 2.35), "glass", panel=False)  # side windows
            p.block((0.3, 0.06, 0.18), (s * 0.95, -4.12, 1.15), "glow", bevel=0.02, panel=False)  # headlights
            p.block((0.12, 0.5, 0.08), (s * 0.9, -2.8, 3.0), "dark", panel=False)  # roof rails
        p.block((0.34, 0.34, 0.16), (0, -2.8, 2.98), "glow", bevel=0.03, panel=False)  # beacon
    else:
        p.block((2.0, 0.06, 0.5), (0.2, -3.8, 1.9), "dark", rot=(-9, 0, -12), panel=False)  # empty window frame
        for s in (1, -1):
            p.block((0.5, 0.06, 0.12), (s * 0.8, -4.1, 1.0), "glow", bevel=0.0, panel=False)  # embers
    p.block((2.6, 0.3, 0.5), (0, -4.05, 0.95 + drop), "dark", panel=False)  # bumper
    p.block((2.8, 6.0, 0.3), (0, 1.0, 1.15 + drop), "trim", rot=sag)  # bed
    if not wrecked:
        # The launch rail, tipped up at the front, and its missile.
        p.block((1.3, 4.8, 0.25), (0, 1.1, 1.6), "dark", rot=(4, 0, 0))
        for y in (-0.4, 2.4):
            p.block((0.3, 0.3, 0.5), (0, y, 1.45), "dark", panel=False)  # rail supports
        p.cylinder(0.35, 4.4, (0, 0.9, 2.15), "white", rot=(94, 0, 0), segments=10, bevel=0.0)
        p.cylinder(0.35, 0.9, (0, -1.75, 2.0), "red", rot=(94, 0, 0), radius2=0.02, segments=10, bevel=0.0)
        p.block((0.05, 0.5, 0.06), (0, 0.9, 2.52), "glow", bevel=0.0, panel=False, rot=(4, 0, 0))  # guidance stripe
        for rot in ((0, 0, 0), (0, 90, 0)):
            p.block((1.3, 0.6, 0.06), (0, 2.9, 2.35), "white", rot=(4 + rot[0], rot[1], 0), panel=False)  # tail fins
        for s in (1, -1):
            p.block((0.6, 1.0, 0.5), (s * 1.05, 3.1, 1.55), "paint")  # ammunition boxes
            p.block((0.06, 5.9, 0.35), (s * 1.38, 1.0, 1.45), "paint", panel=False)  # bed sides
    else:
        p.block((2.0, 3.0, 0.9), (-0.6, 0.5, 1.2), "dark", rot=(0, 20, 10))  # twisted launcher
        p.cylinder(0.32, 2.2, (0.3, 2.0, 1.5), "white", rot=(100, 0, 25), segments=10)  # split missile
        p.block((1.8, 0.08, 0.6), (0.3, 0.4, 1.45), "glow", bevel=0.0, panel=False, rot=(0, 20, 10))
    for y, r in WHEELS:
        for s in (1, -1):
            if wrecked and (y, s) == (2.8, 1):
                continue  # blown off
            z = r + (drop * 0.5 if wrecked else 0.0)
            p.cylinder(r, 0.45, (s * 1.3, y, z), "rubber", rot=(0, 90, 0), segments=10)
            p.cylinder(r * 0.55, 0.48, (s * 1.3, y, z), "dark", rot=(0, 90, 0), segments=8, bevel=0.0)
            if not wrecked:
                p.block((0.55, 1.3, 0.08), (s * 1.28, y, 2 * r + 0.12), "dark", panel=False)  # mudguards
    p.finish()
    kit.export(os.path.join(OUT, "weapons_truck_wreck.glb" if wrecked else "weapons_truck.glb"), animations=False)


FORKLIFT_JOINTS = {"Root": (0, 0, 0),
                   "WheelFL": (0.62, -0.75, 0.32), "WheelFR": (-0.62, -0.75, 0.32),
                   "WheelRL": (0.58, 0.8, 0.32), "WheelRR": (-0.58, 0.8, 0.32),
                   "Lever": (0.24, -0.62, 1.2),
                   "SprocketL": (0.32, -1.0, 2.72), "SprocketR": (-0.32, -1.0, 2.72)}
WHEEL_BONES = ("WheelFL", "WheelFR", "WheelRL", "WheelRR")


def forklift_clips():
    """Wheel and sprocket turns are keyed whole (linear, looping without a seam); the lever is
    held, and the animator's cross-fade eases it in and out."""
    def pose(wheels=0, lever=0, sprockets=0):
        p = {b: (wheels, 0, 0) for b in WHEEL_BONES}
        p["Lever"] = (lever, 0, 0)
        p["SprocketL"] = p["SprocketR"] = (sprockets, 0, 0)
        return p

    def turn(length, **ends):
        keys = []
        for i in range(5):
            f = i / 4
            keys.append((f * length, pose(**{k: v * f for k, v in ends.items()})))
        return keys

    return {
        "idle": [(0, pose()), (1.0, pose())],
        "drive": turn(1.0, wheels=360),
        "reverse": turn(1.0, wheels=-360),
        # Lifting turns the sprockets so the chain's front run climbs with the carriage.
        "lift": [(t, dict(k, Lever=(-28, 0, 0))) for t, k in turn(1.0, sprockets=-360)],
        "lower": [(t, dict(k, Lever=(24, 0, 0))) for t, k in turn(1.0, sprockets=360)],
    }


def forklift():
    """Yellow body, black counterweight, overhead guard on four posts, the mast in front; the
    wheels, the lift lever and the chain sprockets are parts of their own on the rig."""
    kit.reset()
    m = kit.standard_materials("ForkLift", lin((0.95, 0.71, 0.12)), lin((0.17, 0.18, 0.19)), (1.0, 0.55, 0.1))
    m["rubber"] = kit.material("ForkLiftRubber", kit.PALETTE["rubber"], 0.0, 0.9)
    m["steel"] = kit.material("ForkLiftSteel", lin((0.55, 0.58, 0.61)), 0.8, 0.35)
    p = kit.Part("ForkLift", m)
    p.block((1.3, 2.3, 0.75), (0, 0.05, 0.72), "paint", bevel=0.08, taper=(0.96, 0.94))  # body
    p.block((1.1, 0.7, 0.35), (0, -0.75, 1.2), "paint", taper=(0.8, 0.7))  # dashboard cowl
    p.block((1.32, 0.55, 0.95), (0, 1.05, 0.95), "trim", bevel=0.12, taper=(0.95, 0.85))  # counterweight
    p.block((0.6, 0.55, 0.14), (0, 0.4, 1.22), "dark")  # seat
    p.block((0.55, 0.12, 0.5), (0, 0.68, 1.5), "dark", rot=(-10, 0, 0))  # backrest
    p.cylinder(0.03, 0.5, (0, -0.55, 1.55), "dark", rot=(-30, 0, 0), segments=6)  # steering column
    p.cylinder(0.16, 0.04, (0, -0.45, 1.78), "dark", rot=(-30, 0, 0), segments=12, bevel=0.0)  # wheel
    for x, y in ((0.6, -0.45), (0.6, 0.9)):
        for s in (1, -1):
            p.block((0.08, 0.08, 2.0), (s * x, y, 1.9), "trim", bevel=0.02, panel=False)  # guard posts
    p.block((1.3, 1.45, 0.08), (0, 0.22, 2.92), "trim", panel=False)  # guard roof
    for i in range(4):
        p.block((1.2, 0.05, 0.1), (0, -0.35 + i * 0.38, 2.97), "dark", bevel=0.0, panel=False)  # roof slats
    p.cylinder(0.09, 0.14, (0.45, 0.85, 3.03), "glow", segments=8, bevel=0.0)  # beacon
    for s in (1, -1):
        p.block((0.16, 0.05, 0.1), (s * 0.48, -1.2, 1.0), "glow", bevel=0.0, panel=False)  # headlights
        p.block((0.1, 0.14, 2.9), (s * 0.42, -1.12, 1.45), "steel", bevel=0.02)  # mast rails
        p.block((0.06, 0.1, 2.7), (s * 0.32, -1.1, 1.5), "trim", bevel=0.0, panel=False)  # lift chain
        p.block((0.08, 1.6, 0.12), (s * 0.66, 0.05, 0.62), "trim", panel=False)  # side step
    p.block((0.94, 0.14, 0.1), (0, -1.12, 2.85), "steel", panel=False)  # mast top
    p.block((0.94, 0.14, 0.1), (0, -1.12, 0.3), "steel", panel=False)
    parts = {"Root": p}
    for bone in WHEEL_BONES:
        x, y, z = FORKLIFT_JOINTS[bone]
        w = kit.Part(bone + "Mesh", m)
        w.cylinder(0.32, 0.3, (x, y, z), "rubber", rot=(0, 90, 0), segments=10)
        w.cylinder(0.17, 0.32, (x, y, z), "steel", rot=(0, 90, 0), segments=8, bevel=0.0)
        # Hub bolts off the axle, so the turning reads.
        for a in (0, 120, 240):
            ca, sa = math.cos(math.radians(a)), math.sin(math.radians(a))
            w.block((0.04, 0.05, 0.05), (x + (0.17 if x > 0 else -0.17), y + 0.1 * ca, z + 0.1 * sa), "dark",
                    bevel=0.0, panel=False)
        parts[bone] = w
    x, y, z = FORKLIFT_JOINTS["Lever"]
    lever = kit.Part("LeverMesh", m)
    lever.block((0.03, 0.03, 0.34), (x, y, z + 0.17), "dark", bevel=0.0, panel=False)
    lever.block((0.06, 0.06, 0.07), (x, y, z + 0.36), "glow", bevel=0.01, panel=False)  # knob
    parts["Lever"] = lever
    for bone in ("SprocketL", "SprocketR"):
        x, y, z = FORKLIFT_JOINTS[bone]
        sp = kit.Part(bone + "Mesh", m)
        sp.cylinder(0.1, 0.05, (x, y, z), "dark", rot=(0, 90, 0), segments=6, bevel=0.0)
        sp.block((0.06, 0.03, 0.2), (x, y, z), "steel", bevel=0.0, panel=False)  # spoke
        parts[bone] = sp
    arm = kit.rig(FORKLIFT_JOINTS, {b: "Root" for b in FORKLIFT_JOINTS if b != "Root"})
    for bone, part in parts.items():
        obj = part.finish(origin=FORKLIFT_JOINTS[bone])
        kit.attach(obj, arm, bone, FORKLIFT_JOINTS[bone])
    kit.key_clips(arm, forklift_clips(), interpolation="LINEAR")
    kit.export(os.path.join(OUT, "forklift.glb"))

    kit.reset()
    m = kit.standard_materials("Forks", lin((0.95, 0.71, 0.12)), lin((0.17, 0.18, 0.19)), (1.0, 0.55, 0.1))
    m["steel"] = kit.material("ForksSteel", lin((0.55, 0.58, 0.61)), 0.8, 0.35)
    f = kit.Part("Forks", m)
    f.block((1.0, 0.08, 0.16), (0, 0.0, 0.12), "trim", panel=False)  # lower carriage bar
    f.block((1.0, 0.08, 0.16), (0, 0.0, 0.78), "trim", panel=False)  # upper bar
    for x in (-0.45, -0.15, 0.15, 0.45):
        f.block((0.05, 0.05, 0.9), (x, 0.02, 0.45), "dark", bevel=0.0, panel=False)  # load backrest
    f.block((0.9, 0.04, 0.05), (0, 0.0, 0.94), "glow", bevel=0.0, panel=False)  # warning strip
    # The inner mast stage rides up with the carriage and shows above the outer mast when raised.
    for s in (1, -1):
        f.block((0.07, 0.1, 1.85), (s * 0.35, 0.1, 1.0), "steel", bevel=0.015, panel=False)
    f.block((0.77, 0.1, 0.08), (0, 0.1, 1.9), "steel", bevel=0.0, panel=False)
    for s in (1, -1):
        f.block((0.12, 0.06, 0.85), (s * 0.26, -0.06, 0.42), "steel", bevel=0.015, panel=False)  # shank
        f.block((0.12, 1.15, 0.05), (s * 0.26, -0.6, 0.03), "steel", bevel=0.015, taper=(1.0, 1.0), panel=False)
        f.block((0.06, 0.16, 0.3), (s * 0.42, 0.06, 0.45), "paint", bevel=0.0, panel=False)  # rollers
    f.finish()
    kit.export(os.path.join(OUT, "forklift_forks.glb"), animations=False)


if __name__ == "__main__":
    truck()
    truck(wrecked=True)
    forklift()
