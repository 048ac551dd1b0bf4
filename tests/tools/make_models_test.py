#!/usr/bin/env python3
"""Runs tools/make_models.py into a scratch folder and checks what it writes.

The shipped assets/models/ must be exactly those bytes, and every model must be a glTF file whose
accessors stay inside its buffer, whose skin is the character rig (names, order, rest offsets of
assets/templates/Character.json, with glTF's x mirrored into the game's left-handed world) and whose
weights and joint indices are usable; faces carry their eyelid target first.
"""

import json
import os
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SHIPPED = os.path.join(ROOT, "assets", "models")
RIG = ["Hips", "LegL", "LegR", "Spine", "Head", "ArmL", "ArmR", "HandForCar"]
SIZES = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}
FORMATS = {5126: ("f", 4), 5121: ("B", 1), 5123: ("H", 2), 5125: ("I", 4)}


class Fault(Exception):
    pass


def read_accessor(doc, blob, index):
    acc = doc["accessors"][index]
    view = doc["bufferViews"][acc["bufferView"]]
    fmt, size = FORMATS[acc["componentType"]]
    n = SIZES[acc["type"]]
    start = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
    length = acc["count"] * n * size
    if start % size or start + length > view.get("byteOffset", 0) + view["byteLength"]:
        raise Fault("accessor %d runs outside its view" % index)
    if view.get("byteOffset", 0) + view["byteLength"] > len(blob):
        raise Fault("view of accessor %d runs outside the buffer" % index)
    values = struct.unpack_from("<%d%s" % (acc["count"] * n, fmt), blob, start)
    rows = [values[i * n:(i + 1) * n] for i in range(acc["count"])]
    if "min" in acc or "max" in acc:
        for i in range(n):
            column = [r[i] for r in rows]
            if acc["min"][i] != min(column) or acc["max"][i] != max(column):
                raise Fault("accessor %d's bounds do not match its data" % index)
    return rows


def character_rig():
    """Rest offsets of the rig's joints as the character template places them."""
    with open(os.path.join(ROOT, "assets", "templates", "Character.json")) as f:
        doc = json.load(f)
    found = {}

    def walk(node):
        if node.get("name") in RIG and "position" in node:
            found[node["name"]] = tuple(node["position"])
        for child in node.get("children", []):
            walk(child)

    walk(doc["root"])
    return found


def check_model(folder, name, rig_offsets):
    with open(os.path.join(folder, name + ".gltf")) as f:
        doc = json.load(f)
    if doc["asset"]["version"] != "2.0":
        raise Fault("not glTF 2.0")
    with open(os.path.join(folder, doc["buffers"][0]["uri"]), "rb") as f:
        blob = f.read()
    if len(blob) != doc["buffers"][0]["byteLength"]:
        raise Fault("buffer length differs from its file")
    nodes = doc["nodes"]
    root = nodes[doc["scenes"][doc["scene"]]["nodes"][0]]
    if root["name"] != name:
        raise Fault("root node is %r" % root["name"])
    skin = doc["skins"][0]
    joints = [nodes[j]["name"] for j in skin["joints"]]
    if joints != RIG:
        raise Fault("skin joints %s" % joints)
    for j in skin["joints"]:
        want = rig_offsets.get(nodes[j]["name"])
        got = nodes[j]["translation"]
        if want is not None and any(abs(g - w) > 1e-6 for g, w in zip([-got[0]] + got[1:], want)):
            raise Fault("%s rests at %s (glTF axes), the rig at %s" % (nodes[j]["name"], got, want))
    if len(read_accessor(doc, blob, skin["inverseBindMatrices"])) != len(RIG):
        raise Fault("one inverse bind matrix per joint")
    primitive = doc["meshes"][0]["primitives"][0]
    attrs = {k: read_accessor(doc, blob, v) for k, v in primitive["attributes"].items()}
    count = len(attrs["POSITION"])
    if any(len(rows) != count for rows in attrs.values()):
        raise Fault("attributes of different lengths")
    if any(i >= count for (i,) in read_accessor(doc, blob, primitive["indices"])):
        raise Fault("an index past the last vertex")
    if any(j >= len(RIG) for row in attrs["JOINTS_0"] for j in row):
        raise Fault("a joint index past the skin")
    if any(abs(sum(w) - 1.0) > 1e-5 or min(w) < 0.0 for w in attrs["WEIGHTS_0"]):
        raise Fault("weights that do not sum to 1")
    targets = primitive.get("targets", [])
    if name.startswith("Face"):
        if doc["meshes"][0].get("extras", {}).get("targetNames", [None])[0] != "Blink":
            raise Fault("no eyelid target first")
        delta = read_accessor(doc, blob, targets[0]["POSITION"])
        if not any(d[1] != 0.0 for d in delta) or any(d[0] or d[2] for d in delta):
            raise Fault("the eyelid target does not close the eyes vertically")
    elif targets:
        raise Fault("morph targets on a piece without eyes")


def main():
    tool = os.path.join(ROOT, "tools", "make_models.py")
    faults = []
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, tool, "--out", out], check=True)
        made, shipped = sorted(os.listdir(out)), sorted(os.listdir(SHIPPED))
        if made != shipped:
            faults.append("files differ: made %s, shipped %s" % (made, shipped))
        for file in made:
            path = os.path.join(SHIPPED, file)
            if file in shipped and open(path, "rb").read() != open(os.path.join(out, file),
                                                                    "rb").read():
                faults.append("%s differs from a fresh run of the tool" % file)
        rig = character_rig()
        for file in made:
            if file.endswith(".gltf"):
                try:
                    check_model(out, file[:-5], rig)
                except (Fault, KeyError, IndexError, struct.error) as e:
                    faults.append("%s: %s" % (file, e))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
