"""Lays out a model components folder for the recognition tests and benchmarks.

The runtime component holds the recognition files as the set-up lays them out
beside the program (scripts/lay_out_recognition.py). Small stand-in models for
shapes no package ships are made here too.

usage: make_components.py DEPS_DIR OUT_DIR [PREPARE_TOOL]
"""
import os
import shutil
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

deps, out = sys.argv[1], sys.argv[2]
tool = sys.argv[3] if len(sys.argv) > 3 else None
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from lay_out_recognition import ASSETS, lay_out  # noqa: E402

assets = os.path.join(deps, ASSETS)
runtime = os.path.join(out, "components/ppocr-v6-ort1.30.0-x64")
os.makedirs(runtime, exist_ok=True)
with open(os.path.join(runtime, ".ready"), "w") as marker:
    marker.write("ppocr-v6-ort1.30.0-x64")
lay_out(deps, runtime, tool)
shutil.copyfile(os.path.join(assets, "ppocr_keys_v1.txt"), os.path.join(out, "ppocr_keys_v1.txt"))


def save(graph, path, metadata=None):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
    model.ir_version = 8
    for key, value in (metadata or {}).items():
        item = model.metadata_props.add()
        item.key, item.value = key, value
    onnx.checker.check_model(model)
    onnx.save(model, path)


def stand_in_reader(path, metadata):
    """[N, 3, 48, W] -> [N, W / 8, 5]. Class k at step t is the sum of the blue
    plane's row k over columns 8t..8t+7, so a picture with row k painted white
    in a block of 8 columns reads class k there (row 0 is the blank)."""
    classes = 5
    weights = np.zeros((classes, 3, 48, 8), np.float32)
    for k in range(classes):
        weights[k, 0, k, :] = 1.0
    nodes = [
        helper.make_node("Conv", ["x", "w"], ["c"], strides=[48, 8]),
        helper.make_node("Squeeze", ["c", "axes"], ["s"]),
        helper.make_node("Transpose", ["s"], ["t"], perm=[0, 2, 1]),
        helper.make_node("Softmax", ["t"], ["y"], axis=2),
    ]
    initializers = [numpy_helper.from_array(weights, "w"), numpy_helper.from_array(np.array([2], np.int64), "axes")]
    graph = helper.make_graph(nodes, "reader",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, ["n", 3, 48, "w"])],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, ["n", "t", classes])], initializers)
    save(graph, path, metadata)


models = os.path.join(out, "models")
os.makedirs(models, exist_ok=True)
# Five classes: blank, "a", "b", "c", space.
stand_in_reader(os.path.join(models, "reader_abc.onnx"), {"character": "a\nb\nc\n"})
stand_in_reader(os.path.join(models, "reader_mismatch.onnx"), {"character": "a\nb\nc\nd\n"})
stand_in_reader(os.path.join(models, "reader_plain.onnx"), {})


# Table-structure stand-ins: whatever the picture, they emit one fixed token
# sequence (the structure output, 0.99 for the token of each step) and one box
# a step. Words: "", <tr>, </tr>, <td, colspan="2", >, </td>, <td></td>, "".
TABLE_WORDS = "<tr>\n</tr>\n<td>\n<td\n colspan=\"2\"\n>\n</td>\n"
END = 8
STEPS = [END, 1, 3, 4, 5, 6, 7, 2, 1, 7, 7, 7, 2, END, END, END]
BOXES = {2: (0.0, 0.0, 0.5, 0.1), 6: (0.5, 0.0, 0.75, 0.1), 9: (0.0, 0.1, 0.25, 0.2), 10: (0.25, 0.1, 0.5, 0.2),
         11: (0.5, 0.1, 0.75, 0.2)}


def table_model(path, steps, words=9, corners=4, location_steps=None, metadata=None):
    structure = np.zeros((1, len(steps), words), np.float32)
    for t, token in enumerate(steps):
        structure[0, t, token] = 0.99
    location = np.zeros((1, location_steps or len(steps), corners), np.float32)
    for t, (x1, y1, x2, y2) in BOXES.items():
        if t < location.shape[1] and corners >= 4:
            location[0, t, :4] = (x1, y1, x2, y2)
    nodes = [
        helper.make_node("ReduceMean", ["x"], ["m"], keepdims=0),
        helper.make_node("Mul", ["m", "zero"], ["z"]),
        helper.make_node("Add", ["structure", "z"], ["s"]),
        helper.make_node("Add", ["location", "z"], ["l"]),
    ]
    initializers = [numpy_helper.from_array(np.zeros((), np.float32), "zero"),
                    numpy_helper.from_array(structure, "structure"), numpy_helper.from_array(location, "location")]
    graph = helper.make_graph(nodes, "table",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 3, 488, 488])],
        [helper.make_tensor_value_info("s", TensorProto.FLOAT, list(structure.shape)),
         helper.make_tensor_value_info("l", TensorProto.FLOAT, list(location.shape))], initializers)
    save(graph, path, {"character": TABLE_WORDS} if metadata is None else metadata)


table_model(os.path.join(models, "table.onnx"), STEPS)
table_model(os.path.join(models, "table_endless.onnx"), [END] + [7] * 15)
table_model(os.path.join(models, "table_steps_differ.onnx"), STEPS, location_steps=len(STEPS) + 1)
table_model(os.path.join(models, "table_corners_differ.onnx"), STEPS, corners=5)
table_model(os.path.join(models, "table_no_words.onnx"), STEPS, metadata={})

for root, dirs, files in os.walk(out):
    os.chmod(root, 0o755)
    for name in files:
        os.chmod(os.path.join(root, name), 0o644)
