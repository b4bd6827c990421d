"""Quantizes the convolutions that do a recognition model's work to 8 bits,
for the install step on processors with 8-bit dot products (VNNI).

A folded model (fold_model.py) is first run over pictures the preparing tool
draws (ocr_prepare_model --calibrate) with the inputs and outputs of its
convolutions made outputs of the graph (`exposed`); what every one of them
held then, its least and greatest value and how many values a run gave, is
the calibration. `quantized` then puts a quantize and dequantize step (QDQ)
around each convolution worth it, which the runtime runs as one 8-bit
convolution:

- worth it: no groups, at least 128 multiply-adds for each value it gives,
  and at least 4 % of all the model's convolutions' multiply-adds; a cheaper
  one costs more in the steps around it than it saves, and every one
  quantized moves what the model finds a little;
- its input and output as unsigned 8 bits over the range they held, zero
  included, each end a fortieth of the range further out, for pictures
  unlike the calibration's; its weights as signed 8 bits with a scale for
  each output channel, symmetric, so that the dot products need no
  correction; its bias as 32 bits at the input's scale times the weights'.

The runtime's 8-bit convolutions add products exactly only where the
processor has the VNNI instructions; elsewhere a pair of products can
saturate, so the install step quantizes only there.

The quantize steps need opset 13; older models are brought to it first, for
the operators whose form changed on the way that these models hold.

usage: quantize_model.py --expose MODEL OUT
       quantize_model.py MODEL CALIBRATION OUT
"""
import json
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

LEAST_WORK_PER_VALUE = 128
LEAST_SHARE = 0.04
RANGE_MARGIN = 1 / 40
QUANTIZE_OPSET = 13

# Operators whose inputs, attributes or meaning changed before opset 13 in
# ways to_opset13 does not carry over.
NOT_CARRIED_OVER = {"Pad", "Split", "Upsample", "Dropout", "TopK", "Scan", "If", "Loop", "ReduceSum",
                    "LogSoftmax", "Hardmax"}


def opset(model):
    return max((o.version for o in model.opset_import if o.domain in ("", "ai.onnx")), default=0)


def attributes(node):
    return {a.name: helper.get_attribute_value(a) for a in node.attribute}


def drop_attributes(node, names):
    kept = [a for a in node.attribute if a.name not in names]
    del node.attribute[:]
    node.attribute.extend(kept)


def to_opset13(model):
    """The model at opset 13 (changed in place and returned); raises
    ValueError for an operator whose older form it cannot carry over."""
    version = opset(model)
    if version >= QUANTIZE_OPSET:
        return model
    graph = model.graph
    nodes = []
    for node in graph.node:
        nodes.append(node)
        if node.domain not in ("", "ai.onnx"):
            continue
        if node.op_type in NOT_CARRIED_OVER or (node.op_type == "Resize" and version < 11):
            raise ValueError("cannot bring %s from opset %d to %d" % (node.op_type, version, QUANTIZE_OPSET))
        found = attributes(node)
        base = node.name or node.output[0]

        def constant(suffix, array):
            name = base + "." + suffix
            graph.initializer.append(numpy_helper.from_array(array, name))
            return name

        if node.op_type in ("Squeeze", "Unsqueeze") and "axes" in found:
            node.input.append(constant("axes", np.array(found["axes"], np.int64)))
            drop_attributes(node, {"axes"})
        elif node.op_type == "Slice" and "starts" in found:
            inputs = [node.input[0], constant("starts", np.array(found["starts"], np.int64)),
                      constant("ends", np.array(found["ends"], np.int64))]
            if "axes" in found:
                inputs.append(constant("axes", np.array(found["axes"], np.int64)))
            del node.input[:]
            node.input.extend(inputs)
            drop_attributes(node, {"starts", "ends", "axes"})
        elif node.op_type == "Clip" and ("min" in found or "max" in found):
            inputs = [node.input[0]]
            for key in ("min", "max"):
                inputs.append(constant(key, np.array(found[key], np.float32)) if key in found else "")
            del node.input[:]
            node.input.extend(inputs)
            drop_attributes(node, {"min", "max"})
        elif node.op_type == "Softmax" and found.get("axis", 1) != -1:
            # Before 13 the values from the axis on were one row; after, the
            # axis alone is. Flattened to those rows and back, either reads so.
            source, target = node.input[0], node.output[0]
            node.input[0], node.output[0] = base + ".rows", base + ".rows_softmax"
            drop_attributes(node, {"axis"})
            node.attribute.append(helper.make_attribute("axis", -1))
            nodes[-1:] = [
                helper.make_node("Flatten", [source], [node.input[0]], axis=found.get("axis", 1)),
                node,
                helper.make_node("Shape", [source], [base + ".shape"]),
                helper.make_node("Reshape", [node.output[0], base + ".shape"], [target]),
            ]
    del graph.node[:]
    graph.node.extend(nodes)
    for entry in model.opset_import:
        if entry.domain in ("", "ai.onnx"):
            entry.version = QUANTIZE_OPSET
    return model


def exposed(model):
    """A copy at opset 13 whose outputs are also every convolution's input and output."""
    copy = onnx.ModelProto()
    copy.CopyFrom(model)
    to_opset13(copy)
    known = {o.name for o in copy.graph.output}
    for node in copy.graph.node:
        if node.op_type != "Conv":
            continue
        for name in (node.input[0], node.output[0]):
            if name not in known:
                copy.graph.output.append(helper.make_tensor_value_info(name, TensorProto.FLOAT, None))
                known.add(name)
    return copy


def chosen(model, calibration):
    """The convolutions worth quantizing, by name of their output."""
    constants = {i.name for i in model.graph.initializer}
    shapes = {i.name: list(i.dims) for i in model.graph.initializer}
    work = {}
    for node in model.graph.node:
        if node.op_type != "Conv" or node.input[1] not in constants:
            continue
        seen = calibration.get(node.output[0])
        if not seen or node.input[0] not in calibration:
            continue
        if attributes(node).get("group", 1) != 1:
            continue
        out_channels, in_channels, height, width = shapes[node.input[1]]
        per_value = in_channels * height * width
        work[node.output[0]] = (per_value, seen["values"] * per_value)
    total = sum(w for _, w in work.values()) or 1
    return {name for name, (per_value, w) in work.items()
            if per_value >= LEAST_WORK_PER_VALUE and w >= LEAST_SHARE * total}


def activation_scale(seen):
    """(scale, zero point) of an unsigned 8-bit tensor over the range seen, zero
    included; None for a tensor that held nothing but zero."""
    low, high = min(seen["least"], 0.0), max(seen["most"], 0.0)
    if high - low <= 0:
        return None
    margin = RANGE_MARGIN * (seen["most"] - seen["least"])
    low, high = min(seen["least"] - margin, 0.0), max(seen["most"] + margin, 0.0)
    scale = (high - low) / 255.0
    return scale, int(np.clip(round(-low / scale), 0, 255))


def quantized(model, calibration):
    """The model at opset 13 (changed in place and returned) with its chosen
    convolutions between quantize and dequantize steps."""
    to_opset13(model)
    graph = model.graph
    picks = chosen(model, calibration)
    constants = {i.name: i for i in graph.initializer}
    added = []
    nodes = []
    dequantized = {}  # tensor: (its dequantized name, scale)

    def constant(name, array):
        added.append(numpy_helper.from_array(array, name))
        return name

    def quantize_dequantize(source, target, scale, zero):
        scale_name = constant(source + ".scale", np.array(scale, np.float32))
        zero_name = constant(source + ".zero", np.array(zero, np.uint8))
        nodes.append(helper.make_node("QuantizeLinear", [source, scale_name, zero_name], [source + ".q"]))
        nodes.append(helper.make_node("DequantizeLinear", [source + ".q", scale_name, zero_name], [target]))

    def per_channel(name, steps, scale):
        """The dequantized name of a constant of integer steps with a scale for
        each output channel."""
        zero = np.zeros(len(scale), steps.dtype)
        nodes.append(helper.make_node(
            "DequantizeLinear",
            [constant(name + "." + str(steps.dtype), steps), constant(name + ".scale", scale),
             constant(name + ".zero", zero)],
            [name + ".dq"], axis=0))
        return name + ".dq"

    for node in graph.node:
        if node.op_type != "Conv" or node.output[0] not in picks:
            nodes.append(node)
            continue
        source, output = node.input[0], node.output[0]
        into = activation_scale(calibration[source])
        out = activation_scale(calibration[output])
        if not into or not out:
            nodes.append(node)
            continue
        if source not in dequantized:
            quantize_dequantize(source, source + ".dq", *into)
            dequantized[source] = (source + ".dq", into[0])
        input_name, input_scale = dequantized[source]

        weights = numpy_helper.to_array(constants[node.input[1]]).astype(np.float64)
        channels = weights.shape[0]
        largest = np.abs(weights.reshape(channels, -1)).max(axis=1)
        weight_scale = np.where(largest > 0, largest / 127.0, 1.0).astype(np.float32)
        steps = np.clip(np.round(weights / weight_scale.reshape(-1, 1, 1, 1)), -127, 127).astype(np.int8)
        base = node.name or output
        inputs = [input_name, per_channel(base + ".w", steps, weight_scale)]
        if len(node.input) > 2 and node.input[2]:
            bias = numpy_helper.to_array(constants[node.input[2]]).astype(np.float64)
            bias_scale = (input_scale * weight_scale.astype(np.float64)).astype(np.float32)
            bias_steps = np.clip(np.round(bias / bias_scale), -2**31, 2**31 - 1).astype(np.int32)
            inputs.append(per_channel(base + ".b", bias_steps, bias_scale))
        del node.input[:]
        node.input.extend(inputs)
        node.output[0] = output + ".float"
        nodes.append(node)
        quantize_dequantize(output + ".float", output, *out)

    del graph.node[:]
    graph.node.extend(nodes)
    graph.initializer.extend(added)
    used = {name for n in graph.node for name in n.input}
    kept = [i for i in graph.initializer if i.name in used]
    del graph.initializer[:]
    graph.initializer.extend(kept)
    return model


def main():
    if sys.argv[1] == "--expose":
        onnx.save(exposed(onnx.load(sys.argv[2])), sys.argv[3])
    else:
        with open(sys.argv[2], encoding="utf-8") as f:
            calibration = json.load(f)
        onnx.save(quantized(onnx.load(sys.argv[1]), calibration), sys.argv[3])


if __name__ == "__main__":
    main()
