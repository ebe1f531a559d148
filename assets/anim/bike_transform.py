#!/usr/bin/env python3
"""Writes bike_transform.json: the robot folding into the bike and back, and the ground bike
changing into the flying bike (taking off) and back (landing). Run from this folder after changing a pose."""
import json

# Robot pose and bike pose of each part of a transformation body: position, rotation, scale.
ROBOT_BIKE = {
    "Torso": ([0, 3.2, 0], [0, 0, 0], [1.6, 1.8, 1.0]),
    "Head": ([0, 4.55, 0], [0, 0, 0], [0.8, 0.8, 0.8]),
    "ArmLeft": ([-1.25, 3.1, 0], [0, 0, 0], [0.5, 1.9, 0.5]),
    "ArmRight": ([1.25, 3.1, 0], [0, 0, 0], [0.5, 1.9, 0.5]),
    "LegLeft": ([-0.5, 1.15, 0], [0, 0, 0], [0.6, 2.3, 0.7]),
    "LegRight": ([0.5, 1.15, 0], [0, 0, 0], [0.6, 2.3, 0.7]),
}
BIKE = {
    "Torso": ([0, 1.15, 0], [90, 0, 0], [0.7, 2.2, 0.6]),
    "Head": ([0, 1.55, 1.15], [0, 0, 0], [0.45, 0.35, 0.45]),
    "ArmLeft": ([0, 0.55, 1.35], [0, 0, 90], [1.1, 0.3, 1.1]),
    "ArmRight": ([0, 0.55, -1.25], [0, 0, 90], [1.1, 0.3, 1.1]),
    "LegLeft": ([-0.3, 1.3, -0.5], [80, 0, 0], [0.35, 1.2, 0.4]),
    "LegRight": ([0.3, 1.3, -0.5], [80, 0, 0], [0.35, 1.2, 0.4]),
}


def clip(name, start, end, length, spin=False):
    """Moves every part from its start pose to its end pose, with a little overshoot."""
    tracks = []
    for part in start:
        (p0, r0, s0), (p1, r1, s1) = start[part], end[part]
        mid = lambda a, b, t: [round(x + (y - x) * t, 4) for x, y in zip(a, b)]
        t1, t2 = round(length * 0.35, 4), round(length * 0.8, 4)
        lift = [0, 0.6, 0]
        tracks.append({"path": part, "property": "position", "keys": [
            [0, p0], [t1, [a + b for a, b in zip(mid(p0, p1, 0.4), lift)]], [t2, mid(p0, p1, 1.0)], [length, p1]]})
        rot_mid = mid(r0, r1, 0.5)
        if spin:
            rot_mid = [rot_mid[0], rot_mid[1] + 180, rot_mid[2]]
        tracks.append({"path": part, "property": "rotation", "keys": [[0, r0], [t1, rot_mid], [t2, r1], [length, r1]]})
        tracks.append({"path": part, "property": "scale", "keys": [
            [0, s0], [t1, mid(s0, s1, 0.5)], [t2, mid(s0, s1, 1.05)], [length, s1]]})
    return {"name": name, "wrap": "once", "length": length, "tracks": tracks}


def sequence(name, call, length):
    """The gameplay robot's change: its models fold and unfold in the TransformationSequence on
    the same object, which the clip starts."""
    return {"name": name, "wrap": "once", "length": length, "tracks": [],
            "events": [{"time": 0, "target": "", "call": call}]}


def lift(name, call, keys, length=1.2):
    """The flying bike's take-off or landing: the change of shape, and the lift from the road
    (3 m below, where the ground bike was) to the flying bike's height."""
    c = sequence(name, call, length)
    c["tracks"] = [{"path": "Lift", "property": "position", "keys": keys}]
    return c


clips = [
    sequence("converttobike", "TransformationSequence.ToVehicle", 1.2),
    sequence("converttorobot", "TransformationSequence.ToRobot", 1.2),
    clip("RobotToBike", ROBOT_BIKE, BIKE, 2.4),
    clip("BikeToRobot", BIKE, ROBOT_BIKE, 2.4),
    lift("StartFly", "TransformationSequence.ToVehicle", [[0, [0, -3, 0]], [0.35, [0, -2.75, 0]], [0.9, [0, -0.7, 0]], [1.2, [0, 0, 0]]]),
    lift("CloseFly", "TransformationSequence.ToRobot", [[0, [0, 0, 0]]]),
]
with open("bike_transform.json", "w") as f:
    json.dump({"clips": clips}, f, separators=(",", ":"))
    f.write("\n")
