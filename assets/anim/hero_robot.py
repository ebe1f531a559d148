#!/usr/bin/env python3
"""Writes hero_robot.json: the timing side of the robot's clips on foot and in flight.

Each clip is a list of keyed pose parameters (thigh and knee swing, arm swing and spread,
crouch, lean, flight pitch). tools/blender/robots.py reads the same parameters to key the
joints of the three robot models, which bring those joint tracks with them; this file keeps
what the models cannot hold: each clip's length and wrap, its events, the carried person
("Model/CarriedPerson", shown by the clips that need it) and the flight jets ("Model/Jets").
The game merges both by clip name. The robot faces +Z.

Run `python3 assets/anim/hero_robot.py` after changing a pose, then the Blender script.
"""
import json
import math
import os

MODEL = "Model"
PERSON = MODEL + "/CarriedPerson"
JETS = MODEL + "/Jets"

# Rest layout of the prefab, reposed to face +Z (visor and core on the front).
REST = {
    "Pelvis": (0.0, 2.3, 0.0),
    "Chest": (0.0, 3.25, 0.0),
    "Belly": (0.0, 2.7, 0.0),
    "Head": (0.0, 4.25, 0.0),
    "Visor": (0.0, 4.3, 0.34),
    "Core": (0.0, 3.35, 0.51),
    "Antenna": (0.2, 4.75, 0.0),
}
LEG = {"Thigh": (1.75, 0.0), "Shin": (0.85, 0.05), "Foot": (0.18, 0.2)}  # y, z
HIP_Y, KNEE_Y = 2.2, 1.3
SHOULDER_X, SHOULDER_Y = 1.15, 3.7
UPPER_ARM, ELBOW = 0.55, 0.95  # from the shoulder pivot
FOREARM, HAND = 0.42, 0.85     # from the elbow
ARM_ROLL = 8.0         # the arms hang slightly outward
FOREARM_BEND = 12.0    # and the forearms slightly forward
BODY_CENTRE_Y = 2.5


def rot_x(y, z, deg):
    """Rotates (y, z) about the X axis; positive tips up toward +Z (the engine's convention)."""
    r = math.radians(deg)
    return y * math.cos(r) - z * math.sin(r), y * math.sin(r) + z * math.cos(r)


def rot_z(x, y, deg):
    r = math.radians(deg)
    return x * math.cos(r) - y * math.sin(r), x * math.sin(r) + y * math.cos(r)


def arm_point(length, ex, ez):
    """A point `length` down an arm turned by Euler (ex, 0, ez): Z first, then X."""
    x, y = rot_z(0.0, -length, ez)
    y, z = rot_x(y, 0.0, ex)
    return x, y, z


def swing(point, pivot, deg):
    y, z = rot_x(point[0] - pivot[0], point[1] - pivot[1], deg)
    return (pivot[0] + y, pivot[1] + z)


def leg_ik(drop, foot_z=0.0):
    """Thigh and knee angles that keep the foot on the ground with the hip `drop` lower."""
    l1, l2 = HIP_Y - KNEE_Y, KNEE_Y
    h = HIP_Y - drop
    d = min(math.hypot(foot_z, h), l1 + l2 - 1e-4)
    knee = math.pi - math.acos((l1 * l1 + l2 * l2 - d * d) / (2 * l1 * l2))
    thigh = math.atan2(foot_z, h) + math.acos((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d))
    return math.degrees(thigh), math.degrees(knee)


def pose(p):
    """Part -> (position, euler) for the pose parameters in `p` (degrees and metres).

    thighL/R swing the leg forward, kneeL/R bend the shin back, armL/R swing the arm forward
    (90 is straight ahead), elbowL/R bend the forearm further forward, spreadL/R lift the arm
    sideways, drop lowers the hips, lean tips the upper body forward about the pelvis, bob
    lifts everything, pitch leans the whole robot about its middle (flight).
    """
    g = lambda k, d=0.0: p.get(k, d)
    drop, lean, bob = g("drop"), g("lean"), g("bob")
    out = {}

    def upper(x, y, z, ex, ez):
        # Upper body: tipped about the pelvis, then lowered with the hips.
        y, z = swing((y, z), (2.3, 0.0), lean)
        return ((x, y - drop + bob, z), (ex + lean, 0.0, ez))

    for name, (x, y, z) in REST.items():
        if name == "Pelvis":
            out[name] = ((x, y - drop + bob, z), (lean * 0.3, 0.0, 0.0))
        else:
            out[name] = upper(x, y, z, 0.0, 0.0)

    for side, sx in (("L", -1.0), ("R", 1.0)):
        thigh, knee = g("thigh" + side), g("knee" + side)
        hip = (HIP_Y - drop + bob, 0.0)
        for name, (y, z) in LEG.items():
            pt = (y - HIP_Y + hip[0], z)
            angle = -thigh
            if name != "Thigh":
                pt = swing(pt, (KNEE_Y - HIP_Y + hip[0], 0.0), knee)
                angle += knee
            pt = swing(pt, hip, -thigh)
            out[name + side] = ((sx * 0.42, pt[0], pt[1]), (angle, 0.0, 0.0))

        arm, bend, spread = g("arm" + side), g("elbow" + side), g("spread" + side)
        roll = sx * (ARM_ROLL + spread)
        upper_x = -arm
        fore_x = -arm - FOREARM_BEND - bend
        ux, uy, uz = arm_point(UPPER_ARM, upper_x, roll)
        elx, ely, elz = arm_point(ELBOW, upper_x, roll)
        fx, fy, fz = arm_point(FOREARM, fore_x, roll)
        base = (sx * SHOULDER_X, SHOULDER_Y, 0.0)
        out["Shoulder" + side] = upper(base[0], base[1] + 0.05, 0.0, 0.0, roll * 0.3)
        out["UpperArm" + side] = upper(base[0] + ux, base[1] + uy, uz, upper_x, roll)
        out["Forearm" + side] = upper(base[0] + elx + fx, base[1] + ely + fy, elz + fz, fore_x, roll)
        if side == "L":
            hx, hy, hz = arm_point(HAND, fore_x, roll)
            hand = upper(0.0, base[1] + ely + hy, elz + hz, 0.0, 0.0)[0]
            out["__hand"] = (hand[1], hand[2])

    # Jets: just under the soles, leaning with the robot.
    foot = out["FootL"][0]
    out["__jets"] = (foot[1] - 0.2, foot[2] - 0.1)

    pitch = g("pitch")
    if pitch:
        for k, (pos, eul) in list(out.items()):
            if k.startswith("__"):
                continue
            y, z = swing((pos[1], pos[2]), (BODY_CENTRE_Y, 0.0), pitch)
            out[k] = ((pos[0], y, z), (eul[0] + pitch, eul[1], eul[2]))
        out["__hand"] = swing(out["__hand"], (BODY_CENTRE_Y, 0.0), pitch)
        y, z = swing(out["__jets"], (BODY_CENTRE_Y, 0.0), pitch)
        out["__jets"] = (y, z)
    out["__jets"] = (out["__jets"][0], out["__jets"][1], pitch)
    return out


def r3(v):
    return [round(float(c), 3) for c in v]


# (name, keys, wrap, jets) of every clip built: the Blender robots key their joints from these
# same pose parameters (tools/blender/robots.py), so the model's clips and this file's match.
RECORDED = []


def clip(name, keys, wrap="loop", person=False, events=(), length=None, jets=False):
    """keys: [(time, params)]. The joints' poses live in the robot models; this file keeps what
    the models cannot: the carried person, the flight jets and the clip events."""
    RECORDED.append((name, keys, wrap, jets))
    poses = [(t, pose(p)) for t, p in keys]
    tracks = []
    if length is None:
        length = round(keys[-1][0], 3)
    shown = person if isinstance(person, list) else [[0, bool(person)]]
    tracks.append({"path": PERSON, "property": "active", "keys": shown})
    tracks.append({"path": PERSON, "property": "position",
                   "keys": [[round(t, 3), r3((0.0, ps["__hand"][0] + 0.3, ps["__hand"][1] + 0.1))] for t, ps in poses]})
    tracks.append({"path": JETS, "property": "active", "keys": [[0, jets]]})
    if jets:
        tracks.append({"path": JETS, "property": "position",
                       "keys": [[round(t, 3), r3((0.0, ps["__jets"][0], ps["__jets"][1]))] for t, ps in poses]})
        tracks.append({"path": JETS, "property": "rotation",
                       "keys": [[round(t, 3), r3((ps["__jets"][2], 0.0, 0.0))] for t, ps in poses]})
    c = {"name": name, "wrap": wrap, "tracks": tracks}
    if length is not None:
        c["length"] = length
    if events:
        c["events"] = [{"time": t, "target": "", "call": call} for t, call in events]
    return c


def cycle(period, n, fn):
    return [(period * i / n, fn(i / n)) for i in range(n + 1)]


def walk_params(phase, thigh, knee, arm, elbow, bob, lean=0.0, arms=None):
    s = math.sin(2 * math.pi * phase)
    p = {"lean": lean, "drop": bob * (1 - math.cos(4 * math.pi * phase)) * 0.5}
    for side, off in (("L", 0.0), ("R", 0.5)):
        ph = phase + off
        p["thigh" + side] = thigh * math.sin(2 * math.pi * ph)
        p["knee" + side] = 6 + knee * max(0.0, math.cos(2 * math.pi * ph)) ** 1.5
    if arms:
        p.update(arms)
    else:
        p["armL"], p["armR"] = -arm * s, arm * s
        p["elbowL"] = p["elbowR"] = elbow
        p["spreadL"] = p["spreadR"] = 4
    return p


def squat(drop, **more):
    thigh, knee = leg_ik(drop)
    p = {"drop": drop, "thighL": thigh, "thighR": thigh, "kneeL": knee, "kneeR": knee, "lean": drop * 25}
    p.update(more)
    return p


STAND = {"kneeL": 4, "kneeR": 4, "elbowL": 10, "elbowR": 10, "spreadL": 4, "spreadR": 4}
CARRY_ARMS = {"armL": 80, "armR": 80, "elbowL": 25, "elbowR": 25, "spreadL": 2, "spreadR": 2}
COMBAT_ARMS = {"armL": 88, "armR": 88, "elbowL": 0, "elbowR": 0, "spreadL": 0, "spreadR": 0}
HOVER = {"thighL": 6, "thighR": -4, "kneeL": 18, "kneeR": 12, "armL": 8, "armR": 8, "elbowL": 20, "elbowR": 20,
         "spreadL": 22, "spreadR": 22}
FLY_MOVE = {"pitch": 38, "thighL": -8, "thighR": -14, "kneeL": 14, "kneeR": 20, "armL": -22, "armR": -22,
            "elbowL": 8, "elbowR": 8, "spreadL": 12, "spreadR": 12}
RIDE = {"thighL": 78, "thighR": 78, "kneeL": 95, "kneeR": 95, "armL": 62, "armR": 62, "elbowL": 28, "elbowR": 28,
        "spreadL": 10, "spreadR": 10, "lean": 26}


def merged(*dicts, **more):
    out = {}
    for d in dicts:
        out.update(d)
    out.update(more)
    return out


def idle(arms):
    return cycle(3.0, 6, lambda ph: merged(STAND, arms, bob=0.03 * math.sin(2 * math.pi * ph),
                                           armL=arms.get("armL", 3 + 2 * math.sin(2 * math.pi * ph)),
                                           armR=arms.get("armR", 3 + 2 * math.sin(2 * math.pi * ph))))


def hover(base):
    return cycle(2.0, 8, lambda ph: merged(base, bob=0.15 * math.sin(2 * math.pi * ph)))


def build():
    clips = []
    # Ground.
    clips.append(clip("idle", idle({})))
    clips.append(clip("walk", cycle(1.0, 16, lambda ph: walk_params(ph, 24, 40, 22, 14, 0.08))))
    clips.append(clip("run", cycle(0.64, 16, lambda ph: walk_params(ph, 40, 85, 45, 75, 0.16, lean=10))))
    clips.append(clip("jump", [(0.0, squat(0.35, armL=20, armR=20)),
                               (0.15, merged(STAND, armL=150, armR=150, spreadL=15, spreadR=15)),
                               (0.5, merged(thighL=35, thighR=30, kneeL=70, kneeR=65, armL=120, armR=120,
                                            elbowL=20, elbowR=20, spreadL=25, spreadR=25))], wrap="once"))
    fall = lambda ph: merged(thighL=14 + 4 * math.sin(2 * math.pi * ph), thighR=-10 - 4 * math.sin(2 * math.pi * ph),
                             kneeL=25, kneeR=15, armL=30, armR=30, elbowL=20, elbowR=20,
                             spreadL=55 + 8 * math.sin(2 * math.pi * ph), spreadR=55 - 8 * math.sin(2 * math.pi * ph))
    clips.append(clip("fall", cycle(0.8, 8, fall)))
    land = [(0.0, squat(0.75, armL=35, armR=35, elbowL=30, elbowR=30, spreadL=20, spreadR=20)),
            (0.25, squat(0.55, armL=25, armR=25, elbowL=25, elbowR=25, spreadL=12, spreadR=12)),
            (0.6, merged(STAND))]
    clips.append(clip("land", land, wrap="once", events=[(0.02, "HeroCtrl.LandingImpact")]))
    pick = [(0.0, merged(STAND)),
            (0.45, squat(0.95, lean=38, armL=55, armR=55, elbowL=5, elbowR=5)),
            (0.9, squat(0.85, lean=30, armL=70, armR=70, elbowL=20, elbowR=20)),
            (1.4, merged(STAND, CARRY_ARMS))]
    clips.append(clip("pickup", pick, wrap="once", person=[[0, False], [0.9, True]],
                      events=[(0.9, "HeroCtrl.PersonHeld"), (1.4, "HeroCtrl.PickUpAnimEnd")]))
    clips.append(clip("combat_idle", cycle(2.0, 4, lambda ph: merged(
        STAND, COMBAT_ARMS, thighL=8, thighR=-8, kneeL=12, kneeR=12, bob=-0.05 + 0.02 * math.sin(2 * math.pi * ph)))))
    clips.append(clip("combat_walk", cycle(1.2, 16, lambda ph: walk_params(ph, 20, 35, 0, 0, 0.06, arms=COMBAT_ARMS))))

    # Carrying a person.
    clips.append(clip("carry_idle", idle(CARRY_ARMS), person=True))
    clips.append(clip("carry_walk", cycle(1.0, 16, lambda ph: walk_params(ph, 22, 36, 0, 0, 0.07, arms=CARRY_ARMS)),
                      person=True))
    clips.append(clip("carry_run", cycle(0.72, 16, lambda ph: walk_params(ph, 34, 70, 0, 0, 0.12, lean=6, arms=CARRY_ARMS)),
                      person=True))
    clips.append(clip("carry_fall", cycle(0.8, 8, lambda ph: merged(fall(ph), CARRY_ARMS)), person=True))
    clips.append(clip("carry_land", [(t, merged(p, CARRY_ARMS)) for t, p in land], wrap="once", person=True,
                      events=[(0.02, "HeroCtrl.LandingImpact")]))

    # Flight.
    takeoff = [(0.0, squat(0.55, armL=-20, armR=-20, spreadL=10, spreadR=10)),
               (0.25, merged(STAND, armL=165, armR=165, spreadL=12, spreadR=12, bob=0.1)),
               (0.8, merged(HOVER))]
    clips.append(clip("takeoff", takeoff, wrap="once", jets=True))
    clips.append(clip("fly_idle", hover(HOVER), jets=True))
    clips.append(clip("fly_move", hover(FLY_MOVE), jets=True))
    clips.append(clip("carry_takeoff", [(t, merged(p, CARRY_ARMS)) for t, p in takeoff], wrap="once", person=True, jets=True))
    clips.append(clip("carry_fly_idle", hover(merged(HOVER, CARRY_ARMS)), person=True, jets=True))
    clips.append(clip("carry_fly_move", hover(merged(FLY_MOVE, CARRY_ARMS, pitch=22)), person=True, jets=True))

    # Astride the bikes (the rider of the ground and the flying bike): hips on the seat, hands on
    # the bars, leaning into the ride.
    clips.append(clip("ride", cycle(1.6, 4, lambda ph: merged(RIDE, bob=0.03 * math.sin(2 * math.pi * ph)))))

    # Taking fire and going down.
    clips.append(clip("hit", [(0.0, merged(STAND)), (0.08, merged(STAND, lean=-18, armL=25, armR=-10, spreadL=20, spreadR=25, bob=-0.05)),
                              (0.4, merged(STAND))], wrap="once"))
    clips.append(clip("death", [(0.0, merged(STAND)),
                                (0.25, squat(0.5, lean=-20, armL=40, armR=30, spreadL=30, spreadR=35)),
                                (0.7, merged(squat(0.9), pitch=-45, armL=60, armR=50, spreadL=50, spreadR=55)),
                                (1.2, merged(thighL=20, thighR=10, kneeL=30, kneeR=10, pitch=-88, drop=2.05, armL=120, armR=100,
                                             spreadL=60, spreadR=70)),
                                (1.6, merged(thighL=22, thighR=12, kneeL=28, kneeR=8, pitch=-90, drop=2.1, armL=125, armR=105,
                                             spreadL=62, spreadR=72))], wrap="once"))
    return {"clips": clips}


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "hero_robot.json"), "w") as f:
        json.dump(build(), f, separators=(",", ":"))
        f.write("\n")
