"""The enemy robot of the robot battle: one .glb under assets/models/.

    blender -b -P tools/blender/enemy_robot.py

Five parts on the pivots the prefab owns and its clips turn (`ModelInstance.graft`): Hull
(pelvis, torso, head), LegL, LegR at the hips, ArmL, ArmR at the shoulders (the right one holds
the cannon; the prefab raises it to aim). About 4.5 m tall, feet at the origin.

Silhouette rules: the enemy has no wings (every hero robot has them), a hunched armoured back,
one red eye slit, a shield on the left forearm and a long cannon on the right. Gunmetal with
orange trim and red glow: the enemy side's colours, as on the enemy plane.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import kit  # noqa: E402
from people import lin  # noqa: E402
from robots import OUT  # noqa: E402

HIP = (0.38, 2.0)
SHOULDER = (1.1, 3.55)


def build():
    kit.reset()
    m = kit.standard_materials("Enemy", lin((0.3, 0.32, 0.36)), lin((0.78, 0.32, 0.08)), (1.0, 0.05, 0.02),
                               glass=(0.6, 0.05, 0.03))
    h = kit.Part("Hull", m)
    h.block((1.25, 0.8, 0.5), (0, 0, 2.1), "dark", taper=(0.85, 0.9))  # pelvis
    h.block((0.6, 0.12, 0.35), (0, -0.42, 2.05), "trim", panel=False)  # codpiece plate
    h.block((0.85, 0.7, 0.55), (0, 0, 2.55), "dark", taper=(1.3, 1.1))  # waist
    h.block((1.8, 1.1, 1.2), (0, 0.05, 3.25), "paint", taper=(1.05, 0.85), bevel=0.08)  # torso
    h.block((1.1, 0.14, 0.62), (0, -0.55, 3.25), "trim", taper=(0.75, 1.0))  # chest plate
    for s in (1, -1):
        h.block((0.08, 0.05, 0.5), (s * 0.3, -0.63, 3.25), "glow", bevel=0.0, panel=False)  # vents
    h.block((1.5, 0.75, 0.7), (0, 0.45, 3.75), "paint", shear=(0, -0.15), bevel=0.1)  # hunched back
    h.block((0.7, 0.35, 0.35), (0, 0.7, 3.3), "dark", panel=False)  # power pack
    h.cylinder(0.14, 0.5, (0.25, 0.85, 3.95), "dark", segments=8)  # exhausts
    h.cylinder(0.14, 0.5, (-0.25, 0.85, 3.95), "dark", segments=8)
    # A low head sunk between the shoulders: one red eye slit.
    h.block((0.72, 0.72, 0.5), (0, -0.12, 4.05), "paint", taper=(0.8, 0.75), bevel=0.07)
    h.block((0.56, 0.06, 0.1), (0, -0.49, 4.08), "glass", bevel=0.0, panel=False)
    h.block((0.5, 0.04, 0.05), (0, -0.5, 4.08), "glow", bevel=0.0, panel=False)
    h.block((0.12, 0.7, 0.14), (0, -0.1, 4.33), "trim", panel=False)  # crest ridge
    h.cylinder(0.02, 0.6, (-0.28, 0.1, 4.5), "dark", segments=6, bevel=0.0)  # antenna
    h.finish()

    for side, s in (("L", 1), ("R", -1)):
        x, z = HIP
        lg = kit.Part("Leg" + side, m)
        lg.block((0.6, 0.7, 1.05), (s * x, 0, z - 0.55), "paint", taper=(0.85, 0.85))  # thigh
        lg.cylinder(0.25, 0.65, (s * x, 0, z - 1.05), "dark", rot=(0, 90, 0), segments=10)  # knee
        lg.block((0.55, 0.7, 0.85), (s * x, 0.05, z - 1.5), "dark", taper=(1.1, 1.05))  # shin
        lg.block((0.45, 0.12, 0.55), (s * x, -0.34, z - 1.35), "trim", panel=False)  # shin guard
        lg.block((0.7, 1.05, 0.25), (s * x, -0.18, 0.12), "paint", taper=(0.85, 0.8))  # foot
        lg.block((0.5, 0.2, 0.12), (s * x, -0.62, 0.08), "dark", panel=False)  # toe
        lg.finish(origin=(s * x, 0, z))

        x, z = SHOULDER
        a = kit.Part("Arm" + side, m)
        a.block((0.75, 0.85, 0.6), (s * (x + 0.08), 0, z + 0.12), "trim", taper=(0.7, 0.85), bevel=0.08)  # pauldron
        a.block((0.45, 0.5, 0.75), (s * x, 0, z - 0.4), "paint", taper=(0.9, 0.9))  # upper arm
        a.cylinder(0.2, 0.5, (s * x, 0, z - 0.8), "dark", rot=(0, 90, 0), segments=10)  # elbow
        if s > 0:
            a.block((0.45, 0.5, 0.65), (s * x, 0, z - 1.1), "dark")  # forearm
            a.block((0.12, 0.95, 1.15), (s * (x + 0.3), -0.05, z - 1.05), "trim", bevel=0.05)  # shield
            a.block((0.05, 0.5, 0.06), (s * (x + 0.37), -0.05, z - 0.8), "glow", bevel=0.0, panel=False)
            a.block((0.35, 0.4, 0.3), (s * x, 0, z - 1.55), "dark", taper=(0.8, 0.8))  # fist
        else:
            # The cannon: a long barrel down the arm, out to the muzzle the prefab fires from.
            a.block((0.5, 0.55, 0.6), (s * x, 0, z - 1.1), "dark")
            a.cylinder(0.2, 1.1, (s * x, 0, z - 1.7), "dark", segments=12)
            a.cylinder(0.24, 0.22, (s * x, 0, z - 1.5), "trim", segments=12)
            a.cylinder(0.12, 0.06, (s * x, 0, z - 2.26), "glow", segments=10, bevel=0.0)
            a.block((0.1, 0.3, 0.5), (s * (x + 0.28), 0, z - 1.2), "paint", panel=False)  # ammo feed
        a.finish(origin=(s * x, 0, z))
    os.makedirs(OUT, exist_ok=True)
    kit.export(os.path.join(OUT, "enemy_robot.glb"), animations=False)


if __name__ == "__main__":
    build()
