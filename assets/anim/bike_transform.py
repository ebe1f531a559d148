#!/usr/bin/env python3
"""Writes bike_transform.json: the clips that start the changes between the chosen robot's
models (robot and ground bike, ground bike and flying bike), each folded and unfolded by a
TransformationSequence beside the clip's player. Run from this folder after changing one."""
import json


def sequence(name, call, length):
    """A change of body: the clip's event starts the TransformationSequence on the same object,
    which folds the leaving model and unfolds the arriving one."""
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
    # GameManagerBike's change (played at 1.5 times: 1.6 s) on prefabs/bike_transformer.json.
    sequence("RobotToBike", "TransformationSequence.ToVehicle", 2.4),
    sequence("BikeToRobot", "TransformationSequence.ToRobot", 2.4),
    lift("StartFly", "TransformationSequence.ToVehicle", [[0, [0, -3, 0]], [0.35, [0, -2.75, 0]], [0.9, [0, -0.7, 0]], [1.2, [0, 0, 0]]]),
    lift("CloseFly", "TransformationSequence.ToRobot", [[0, [0, 0, 0]]]),
]
with open("bike_transform.json", "w") as f:
    json.dump({"clips": clips}, f, separators=(",", ":"))
    f.write("\n")
