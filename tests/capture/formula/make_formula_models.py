"""Makes stand-in formula model components for the formula model tests.

Each component folder holds "encoder_model.onnx", "decoder_model.onnx" and
"tokenizer.json" with the inputs, outputs and shapes the formula model expects.
The encoder averages the picture's planes into hidden states [1, 1, 3]. A
scripted decoder ignores what it is given but the sequence length n: its
logits [1, n, V] are the first n rows of a fixed table whose row t peaks at the
t-th id of its script (logit PEAK, every other logit 0), so decoding follows
the script exactly. The tests compute the same score from PEAK.

"sample/formula-mfr-1.5" spells the preview check's sample formula with a
higher peak, so that its reading is sure; "sample" is a components root.

usage: make_formula_models.py OUT_DIR
"""
import json
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

out = sys.argv[1]
V = 120  # logits per row; ids from VOCABULARY_SIZE up are outside the vocabulary
VOCABULARY_SIZE = 110
ROWS = 401
PEAK = 5.0

# Token texts in the byte alphabet: "Ġ" is a space, "Î±" the UTF-8 bytes of "α".
TOKENS = {5: "x", 6: "+", 7: "1", 8: "y", 9: "Ġ=", 10: "Î±", 11: "Ġ"}


def save(graph, path):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, path)


def encoder(path):
    nodes = [
        helper.make_node("ReduceMean", ["pixel_values"], ["m"], axes=[2, 3], keepdims=1),
        helper.make_node("Reshape", ["m", "shape"], ["last_hidden_state"]),
    ]
    graph = helper.make_graph(nodes, "encoder",
        [helper.make_tensor_value_info("pixel_values", TensorProto.FLOAT, [1, 3, 384, 384])],
        [helper.make_tensor_value_info("last_hidden_state", TensorProto.FLOAT, [1, 1, 3])],
        [numpy_helper.from_array(np.array([1, 1, 3], np.int64), "shape")])
    save(graph, path)


def table(script, ties=(), peak=PEAK):
    rows = np.zeros((ROWS, V), np.float32)
    for t, token in enumerate(script[:ROWS]):
        rows[t, token] = peak
    for t, token in ties:
        rows[t, token] = peak
    return rows


def decoder(path, script, ties=(), ids_name="input_ids", extra_input=False, rank=3, fixed_rows=None,
            element=TensorProto.FLOAT, peak=PEAK):
    rows = table(script, ties, peak)
    nodes = [
        helper.make_node("Shape", [ids_name], ["shape"]),
        helper.make_node("Gather", ["shape", "one"], ["n"], axis=0),
        helper.make_node("Slice", ["table", "zero", "fixed" if fixed_rows else "n", "zero"], ["rows"]),
        helper.make_node("ReduceSum", ["encoder_hidden_states"], ["s"], keepdims=0),
        helper.make_node("Mul", ["s", "nothing"], ["z"]),
        helper.make_node("Add", ["rows", "z"], ["flat"]),
    ]
    if rank == 3:
        nodes.append(helper.make_node("Unsqueeze", ["flat", "zero"], ["wide"]))
    else:
        nodes.append(helper.make_node("Identity", ["flat"], ["wide"]))
    nodes.append(helper.make_node("Cast", ["wide"], ["logits"], to=element))
    initializers = [
        numpy_helper.from_array(rows, "table"),
        numpy_helper.from_array(np.array([1], np.int64), "one"),
        numpy_helper.from_array(np.array([0], np.int64), "zero"),
        numpy_helper.from_array(np.array([fixed_rows or 1], np.int64), "fixed"),
        numpy_helper.from_array(np.zeros((), np.float32), "nothing"),
    ]
    inputs = [helper.make_tensor_value_info(ids_name, TensorProto.INT64, [1, "n"]),
              helper.make_tensor_value_info("encoder_hidden_states", TensorProto.FLOAT, [1, "s", "h"])]
    if extra_input:
        inputs.append(helper.make_tensor_value_info("attention_mask", TensorProto.INT64, [1, "n"]))
    shape = [1, "n", V] if rank == 3 else ["n", V]
    graph = helper.make_graph(nodes, "decoder", inputs,
        [helper.make_tensor_value_info("logits", element, shape)], initializers)
    save(graph, path)


def tokenizer(path, tokens=TOKENS):
    vocab = {"<pad>": 0, "<s>": 1, "</s>": 2, "<unk>": 3, "<mask>": 4}
    for token_id, text in tokens.items():
        vocab[text] = token_id
    for token_id in range(len(vocab), VOCABULARY_SIZE):
        vocab["t%d" % token_id] = token_id
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"version": "1.0", "model": {"type": "BPE", "vocab": vocab}}, f, ensure_ascii=False)


def component(name, script, tokens=TOKENS, **options):
    folder = os.path.join(out, name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, ".ready"), "w") as marker:
        marker.write("formula-mfr-1.5")
    encoder(os.path.join(folder, "encoder_model.onnx"))
    decoder(os.path.join(folder, "decoder_model.onnx"), script, **options)
    tokenizer(os.path.join(folder, "tokenizer.json"), tokens)


END = 2
# " x =+α" then an id outside the vocabulary, then "1" (a tie of 7 and 8 at that step picks 7).
component("plain", [11, 5, 9, 6, 10, 115, 7, END], ties=[(6, 8)])
component("end_first", [END])
component("repeat24", [5] * 24 + [END])
component("repeat23", [5] * 23 + [END])
component("block2", [5, 6] * 12 + [END])
component("block5", [5, 6, 7, 8, 9] * 6 + [END])
# 400 ids without the end id and without a period of 12 or less.
component("endless", [5 + (t % 105) for t in range(ROWS)])
component("rank2", [5, END], rank=2)
component("one_row", [5, 6, END], fixed_rows=1)
component("double_logits", [5, END], element=TensorProto.DOUBLE)
component("wrong_names", [5, END], ids_name="ids")
component("three_inputs", [5, END], extra_input=True)

# The sample formula x=\frac{-b\pm\sqrt{b^{2}-4ac}}{2a}, one token per command or character.
SAMPLE_PIECES = ["x", "=", "\\frac", "{", "-", "b", "\\pm", "\\sqrt", "{", "b", "^", "{", "2", "}", "-", "4",
                 "a", "c", "}", "}", "{", "2", "a", "}"]
SAMPLE_TOKENS = {5 + i: text for i, text in enumerate(dict.fromkeys(SAMPLE_PIECES))}
SAMPLE_IDS = {text: token_id for token_id, text in SAMPLE_TOKENS.items()}
component("sample/formula-mfr-1.5", [SAMPLE_IDS[piece] for piece in SAMPLE_PIECES] + [END], tokens=SAMPLE_TOKENS,
          peak=12.0)

for root, dirs, files in os.walk(out):
    os.chmod(root, 0o755)
    for name in files:
        os.chmod(os.path.join(root, name), 0o644)
