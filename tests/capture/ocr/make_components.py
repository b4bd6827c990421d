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
from lay_out_recognition import ASSETS, lay_out, prepare  # noqa: E402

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

def fold_cases(path):
    """[1, 3, 32, 40] -> [1, 2, 128, 160], random weights: every step the
    install step folds (scaled and shifted convs, hard-swish, the shifts before
    padded and unpadded convs, a gated residual, a scaled and shifted
    hard-swish under a squeeze-and-excitation gate, a transposed conv with a
    channel Add and a batch normalisation), and a conv read twice that stays."""
    rng = np.random.default_rng(7)
    constants = {}

    def const(name, value):
        constants[name] = np.asarray(value, np.float32)
        return name

    def weights(name, *shape):
        return const(name, rng.normal(0, 0.4, shape))

    def hard_swish(x, name):
        return [
            helper.make_node("Add", [x, const(name + "_3", 3.0)], [name + "_a"]),
            helper.make_node("Clip", [name + "_a", const(name + "_lo", 0.0), const(name + "_hi", 6.0)], [name + "_c"]),
            helper.make_node("Mul", [x, name + "_c"], [name + "_m"]),
            helper.make_node("Div", [name + "_m", const(name + "_6", 6.0)], [name]),
        ]

    nodes = [
        helper.make_node("Conv", ["x", weights("w1", 8, 3, 3, 3), weights("b1", 8)], ["c1"], pads=[1, 1, 1, 1]),
        helper.make_node("Mul", [const("s1", 1.3), "c1"], ["c1s"]),
        helper.make_node("Add", ["c1s", const("o1", 0.2)], ["c1o"]),
        *hard_swish("c1o", "h1"),
        helper.make_node("Mul", ["h1", const("s2", 0.7)], ["h1s"]),
        helper.make_node("Add", ["h1s", const("o2", -0.3)], ["h1o"]),
        helper.make_node("Conv", ["h1o", weights("wd", 8, 1, 3, 3), weights("bd", 8)], ["d"], group=8,
                         pads=[1, 1, 1, 1]),
        *hard_swish("d", "h2"),
        helper.make_node("Mul", ["h2", const("s3", 1.7)], ["h2s"]),
        helper.make_node("Add", ["h2s", const("o3", 0.4)], ["h2o"]),
        helper.make_node("Conv", ["h2o", weights("wp", 8, 8, 1, 1), weights("bp", 8)], ["p"]),
        helper.make_node("GlobalAveragePool", ["p"], ["pool"]),
        helper.make_node("Conv", ["pool", weights("we1", 4, 8, 1, 1)], ["e1"]),
        helper.make_node("Relu", ["e1"], ["e1r"]),
        helper.make_node("Conv", ["e1r", weights("we2", 8, 4, 1, 1)], ["e2"]),
        helper.make_node("HardSigmoid", ["e2"], ["gate"], alpha=0.2, beta=0.5),
        helper.make_node("Mul", ["p", "gate"], ["pg"]),
        helper.make_node("Add", ["p", "pg"], ["r"]),
        helper.make_node("Conv", ["r", weights("wq", 8, 8, 1, 1)], ["q"]),
        helper.make_node("Mul", ["q", const("s4", 0.5)], ["qs"]),
        helper.make_node("Add", ["q", "qs"], ["q2"]),
        *hard_swish("q2", "h3"),
        helper.make_node("Mul", ["h3", const("s5", 1.6)], ["h3s"]),
        helper.make_node("Add", ["h3s", const("o5", -0.2)], ["h3o"]),
        helper.make_node("GlobalAveragePool", ["h3o"], ["pool3"]),
        helper.make_node("Conv", ["pool3", weights("we3", 4, 8, 1, 1), weights("be3", 4)], ["e3"]),
        helper.make_node("Relu", ["e3"], ["e3r"]),
        helper.make_node("Conv", ["e3r", weights("we4", 8, 4, 1, 1)], ["e4"]),
        helper.make_node("HardSigmoid", ["e4"], ["gate3"], alpha=0.2, beta=0.5),
        helper.make_node("Mul", ["h3o", "gate3"], ["h3g"]),
        helper.make_node("Conv", ["h3g", weights("wz", 8, 8, 3, 3), weights("bz", 8)], ["z"], pads=[1, 1, 1, 1]),
        helper.make_node("ConvTranspose", ["z", weights("wt1", 8, 4, 2, 2)], ["t1"], strides=[2, 2]),
        helper.make_node("Add", ["t1", weights("bt1", 1, 4, 1, 1)], ["t1b"]),
        helper.make_node("BatchNormalization", ["t1b", const("g", rng.uniform(0.5, 2, 4)),
                                                const("beta", rng.normal(0, 1, 4)), const("mean", rng.normal(0, 1, 4)),
                                                const("var", rng.uniform(0.5, 2, 4))], ["t1n"]),
        helper.make_node("Relu", ["t1n"], ["t1r"]),
        helper.make_node("ConvTranspose", ["t1r", weights("wt2", 4, 2, 2, 2)], ["t2"], strides=[2, 2]),
        helper.make_node("Add", ["t2", const("bt2", 0.1)], ["t2b"]),
        helper.make_node("Sigmoid", ["t2b"], ["y"]),
    ]
    initializers = [numpy_helper.from_array(value, name) for name, value in constants.items()]
    graph = helper.make_graph(nodes, "fold_cases",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 3, 32, 40])],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, [1, 2, 128, 160])], initializers)
    save(graph, path)




def fold_product(path):
    """[1, 3, 32, W] -> [1, W, 1024], random weights: the columns of the
    picture times a wide matrix, a bias along the rows and a softmax, as a
    reading model ends (of any width, so the fold's shapes are worked out
    as it runs)."""
    rng = np.random.default_rng(11)
    constants = {
        "shape": np.array([1, 96, -1], np.int64),
        "w": rng.normal(0, 1, (96, 1024)).astype(np.float32),
        "b": rng.normal(0, 1, 1024).astype(np.float32),
    }
    nodes = [
        helper.make_node("Reshape", ["x", "shape"], ["columns"]),
        helper.make_node("Transpose", ["columns"], ["steps"], perm=[0, 2, 1]),
        helper.make_node("MatMul", ["steps", "w"], ["product"]),
        helper.make_node("Add", ["product", "b"], ["logits"]),
        helper.make_node("Softmax", ["logits"], ["y"], axis=2),
    ]
    initializers = [numpy_helper.from_array(value, name) for name, value in constants.items()]
    graph = helper.make_graph(nodes, "fold_product",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 3, 32, "width"])],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, [1, "width", 1024])], initializers)
    save(graph, path)


fold_cases(os.path.join(models, "fold_cases.onnx"))
fold_product(os.path.join(models, "fold_product.onnx"))
for name in ("fold_cases.onnx", "fold_product.onnx"):
    prepare(runtime, os.path.join(models, name), tool)

for root, dirs, files in os.walk(out):
    os.chmod(root, 0o755)
    for name in files:
        os.chmod(os.path.join(root, name), 0o644)
