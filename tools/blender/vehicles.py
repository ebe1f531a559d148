"""The vehicles (blocks turned to lie along Y give their length as the third size): the robots' ground bike and flying bike (one of each per robot, in its paint),
the player's propeller fighter and the enemy plane. One .glb each under assets/models/.

    blender -b -P tools/blender/vehicles.py

The models are static shells: wheels, propellers and riders stay game objects of their
prefabs, which spin and pose them. Sizes follow the prefabs' colliders (metres).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import kit  # noqa: E402
from robots import OUT, ROBOTS  # noqa: E402


def mirrored(outline, s):
    pts = [(s * x, y) for x, y in outline]
    return pts if s > 0 else list(reversed(pts))


def ground_bike(key, r):
    """Sport bike: long tank and fairing with a glass screen, glowing head and tail lights."""
    kit.reset()
    m = kit.standard_materials(key.capitalize() + "Bike", r["paint"], r["trim"], r["glow"])
    p = kit.Part("BikeBody", m)
    p.block((0.42, 2.1, 0.42), (0, 0.05, 1.0), "dark", panel=False)  # frame spine
    p.block((0.8, 1.15, 0.55), (0, -0.45, 1.5), "paint", taper=(0.7, 0.8), bevel=0.1)  # tank
    p.block((0.78, 0.7, 0.7), (0, -1.2, 1.45), "paint", taper=(0.75, 0.6), shear=(0, 0.12))  # fairing
    p.block((0.6, 0.1, 0.42), (0, -1.35, 1.9), "glass", rot=(-25, 0, 0), panel=False)  # screen
    p.block((0.34, 0.08, 0.16), (0, -1.58, 1.45), "glow", bevel=0.02, panel=False)  # headlight
    p.block((0.55, 1.05, 0.18), (0, 0.55, 1.55), "dark", taper=(0.9, 0.9))  # seat
    p.block((0.5, 0.75, 0.32), (0, 1.25, 1.5), "trim", taper=(0.6, 0.9), shear=(0, 0.1))  # tail
    p.block((0.34, 0.05, 0.08), (0, 1.63, 1.55), "glow", bevel=0.01, panel=False)  # tail light
    for s in (1, -1):
        p.block((0.06, 1.3, 0.3), (s * 0.4, -0.35, 1.1), "trim", panel=False)  # side panel
        p.block((0.04, 0.9, 0.05), (s * 0.43, -0.35, 1.2), "glow", bevel=0.0, panel=False)
        p.cylinder(0.06, 1.1, (s * 0.2, -1.3, 0.95), "dark", rot=(-20, 0, 0))  # fork
        p.cylinder(0.04, 0.5, (s * 0.45, -0.95, 1.78), "dark", rot=(0, 90, 0))  # handlebar
    p.cylinder(0.12, 0.9, (-0.38, 0.85, 0.8), "dark", rot=(80, 0, 0), radius2=0.09)  # exhaust
    p.finish()
    kit.export(os.path.join(OUT, "bike_" + key + ".glb"), animations=False)


def flying_bike(key, r):
    """The hover bike: a sharper hull, swept wings, glowing lift rings where the wheels were."""
    kit.reset()
    m = kit.standard_materials(key.capitalize() + "Flyer", r["paint"], r["trim"], r["glow"])
    p = kit.Part("FlyerBody", m)
    p.block((0.95, 0.7, 2.6), (0, 0.0, 0.95), "paint", rot=(90, 0, 0), taper=(0.6, 0.7), bevel=0.1)  # hull, narrowing forward
    p.block((0.6, 0.5, 1.0), (0, -1.75, 0.95), "trim", rot=(90, 0, 0), taper=(0.3, 0.4))  # nose
    p.block((0.62, 0.9, 0.3), (0, -0.85, 1.45), "glass", taper=(0.6, 0.7), panel=False)  # windshield
    p.block((0.6, 1.2, 0.2), (0, 0.4, 1.35), "dark")  # seat
    p.cylinder(0.32, 0.6, (0, 1.65, 0.95), "dark", rot=(90, 0, 0), radius2=0.26)  # thruster
    p.cylinder(0.24, 0.1, (0, 1.97, 0.95), "glow", rot=(90, 0, 0), bevel=0.0)
    for s in (1, -1):
        p.wedge(mirrored([(0.35, -0.6), (1.9, 0.2), (1.95, 0.7), (0.35, 0.55)], s), 0.12, (0, -0.2, 0.85), "paint")
        p.wedge(mirrored([(1.6, 0.05), (1.98, 0.25), (1.98, 0.68), (1.6, 0.6)], s), 0.16, (0, -0.2, 0.85), "trim")
        p.block((0.05, 0.9, 0.05), (s * 1.1, 0.0, 0.93), "glow", rot=(0, 0, -s * 27), bevel=0.0, panel=False)
    for y in (-1.3, 1.4):
        p.cylinder(0.5, 0.16, (0, y, 0.5), "dark", segments=16)  # lift ring housing
        p.cylinder(0.38, 0.18, (0, y, 0.48), "glow", segments=16, bevel=0.0)
    p.finish()
    kit.export(os.path.join(OUT, "flyer_" + key + ".glb"), animations=False)


PLANES = {
    # The player's fighter: silver with blue trim, one fin, straight wings with rocket pods.
    "jet": dict(paint=(0.62, 0.64, 0.68), trim=(0.03, 0.2, 0.65), glow=(0.3, 0.8, 1.0), sweep=0.5, twin=False),
    # The enemy: olive with red trim, swept wings and a twin tail, a different outline in the sky.
    "enemy_plane": dict(paint=(0.09, 0.1, 0.075), trim=(0.55, 0.02, 0.015), glow=(1.0, 0.3, 0.1), sweep=1.3, twin=True),
}


def plane(key, c):
    kit.reset()
    m = kit.standard_materials(key.title().replace("_", ""), c["paint"], c["trim"], c["glow"])
    p = kit.Part("Airframe", m)
    p.block((1.6, 1.7, 4.6), (0, -1.9, 0), "paint", rot=(90, 0, 0), taper=(0.85, 0.85), bevel=0.15)  # fore body
    p.block((1.6, 1.7, 4.8), (0, 1.9, 0), "paint", rot=(-90, 0, 0), taper=(0.35, 0.45), bevel=0.12)  # tail cone
    p.cylinder(0.86, 1.1, (0, -4.65, 0), "trim", rot=(90, 0, 0), radius2=0.7, segments=16)  # cowling
    p.cylinder(0.72, 0.3, (0, -5.25, 0), "dark", rot=(90, 0, 0), segments=16, bevel=0.0)
    p.block((0.95, 2.4, 0.75), (0, -1.5, 0.85), "glass", taper=(0.55, 0.8), shear=(0, 0.3), panel=False)  # canopy
    p.block((1.0, 1.0, 0.35), (0, -0.1, 0.8), "dark", taper=(0.6, 0.7))  # canopy back
    sw = c["sweep"]
    for s in (1, -1):
        p.wedge(mirrored([(0.6, -1.2), (5.8, -0.45 + sw), (5.9, 0.55 + sw), (0.6, 1.5)], s), 0.24, (0, 0.2, -0.2), "paint",
                bevel=0.06)
        p.wedge(mirrored([(5.2, -0.45 + sw), (5.9, -0.45 + sw), (5.95, 0.55 + sw), (5.2, 0.6 + sw)], s), 0.3, (0, 0.2, -0.2),
                "trim")
        p.block((0.12, 0.3, 0.08), (s * 5.95, 0.2 + sw, -0.2), "glow", bevel=0.0, panel=False)  # wing-tip light
        p.cylinder(0.18, 2.2, (s * 3.2, -0.4, -0.6), "dark", rot=(90, 0, 0), radius2=0.14)  # rocket pod
        p.wedge(mirrored([(0.3, -0.3), (2.3, 0.3), (2.35, 0.9), (0.3, 0.9)], s), 0.16, (0, 3.9, 0.2), "paint")  # tailplane
        p.cylinder(0.14, 0.5, (s * 0.42, 2.9, -0.35), "dark", rot=(90, 0, 0))  # exhaust stubs
    fins = [(-1.0, 0.5)] if not c["twin"] else [(1.9, 0.08), (-1.9, 0.08)]
    for x, _ in fins:
        xs = 0 if not c["twin"] else x
        p.wedge([(0.0, -0.6), (2.0, 0.5), (2.1, 1.1), (0.0, 1.0)], 0.16, (xs, 3.75, 0.3), "trim" if c["twin"] else "paint",
                rot=(0, -90, 0))
    p.block((0.5, 0.1, 0.25), (0, -3.5, 0.75), "trim", panel=False)  # nose stripe
    p.finish()
    kit.export(os.path.join(OUT, key + ".glb"), animations=False)


if __name__ == "__main__":
    for key, r in ROBOTS.items():
        ground_bike(key, r)
        flying_bike(key, r)
    for key, c in PLANES.items():
        plane(key, c)
