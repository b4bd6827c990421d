"""Folds the scalar steps of a recognition model into its convolutions, for
the install step. The models scale and shift each convolution's output by a
scalar, spell hard-swish as four element-wise nodes and scale and shift the
activation again; every such node is a pass over the whole tensor that the
runtime cannot fuse. The folded graph computes the same function up to float
rounding:

- conv, then x * s or x + b with a scalar: into the conv's weights and bias;
- x * clip(x + 3, 0, 6) / 6: x * HardSigmoid(x) (alpha 1/6, beta 0.5), which
  the runtime runs as one conv activation;
- (x * s + b) read only by convolutions: s into their weights, and b into
  their bias when they are 1 x 1 without padding; else x + b / s stays (the
  zero padding of x * s + b is the zero padding of x + b / s, times s), as a
  depthwise 1 x 1 convolution of weight 1 that keeps the runtime's blocked
  layout where an Add would convert the tensor out of it and back;
- (x * s + b) read by global average pools, squeeze-and-excitation gate
  products and convolutions, each pool and product read only by
  convolutions: s into those convolutions' weights (the gate, computed from
  the pool, stays as it was), and x + b / s in place of the two passes;
- transposed conv, then a constant Add or a batch normalisation: into its
  weights and bias;
- a transposed conv whose kernel is its stride (no padding, one group): a
  1 x 1 conv to one channel per output channel and kernel place, then
  DepthToSpace; the runtime runs that conv in its blocked layout with an
  element-wise activation that followed fused into it, where the transposed
  conv is a matrix product and a scatter and the activation another pass;
- DepthToSpace, then such a 1 x 1 conv and its DepthToSpace: the conv reads
  the blocks directly (zero weights across kernel places) and one
  DepthToSpace of both block sizes follows, so the larger picture between
  the two is never made;
- a product with a wide constant matrix, then a constant Add along its rows:
  the bias as one more row of the matrix against a column of ones beside
  the input, one matrix product where the Add was another pass over the
  wide result;
- x + x * g with g a squeeze-and-excitation gate (one value a channel, from
  a global average pool): x * (g + 1), one pass over x where there were two.

usage: fold_model.py MODEL OUT
"""
import sys

import numpy as np
import onnx
from onnx import helper, numpy_helper


class Graph:
    def __init__(self, model):
        self.graph = model.graph
        self.constants = {i.name: i for i in self.graph.initializer}
        self.outputs = {o.name for o in self.graph.output}
        nodes = []
        for node in self.graph.node:
            value = node.attribute[0] if node.op_type == "Constant" and len(node.attribute) == 1 else None
            if value is not None and value.name == "value":
                self.set_constant(node.output[0], numpy_helper.to_array(value.t))
            else:
                nodes.append(node)
        self.replace_nodes(nodes)

    def replace_nodes(self, nodes):
        del self.graph.node[:]
        self.graph.node.extend(nodes)

    def set_constant(self, name, array):
        tensor = numpy_helper.from_array(array, name)
        if name in self.constants:
            self.constants[name].CopyFrom(tensor)
        else:
            self.graph.initializer.append(tensor)
            self.constants[name] = self.graph.initializer[-1]

    def constant(self, name):
        return numpy_helper.to_array(self.constants[name]) if name in self.constants else None

    def scalar(self, name):
        value = self.constant(name)
        return float(value.reshape(-1)[0]) if value is not None and value.size == 1 else None

    def readers(self):
        found = {}
        for node in self.graph.node:
            for name in node.input:
                found.setdefault(name, []).append(node)
        return found

    def producers(self):
        return {name: node for node in self.graph.node for name in node.output}

    def scalar_operand(self, node):
        """(tensor input, scalar) of a Mul, Add or Div with one scalar constant."""
        if node.op_type not in ("Mul", "Add", "Div") or len(node.input) != 2:
            return None, None
        a, b = node.input
        if self.constant(a) is None and self.scalar(b) is not None:
            return a, self.scalar(b)
        if node.op_type != "Div" and self.constant(b) is None and self.scalar(a) is not None:
            return b, self.scalar(a)
        return None, None

    def conv_weights(self, conv):
        if conv.op_type != "Conv" or self.constant(conv.input[1]) is None:
            return None, None
        weights = self.constant(conv.input[1])
        if len(conv.input) > 2 and conv.input[2]:
            bias = self.constant(conv.input[2])
            if bias is None:
                return None, None
        else:
            bias = np.zeros(weights.shape[0], weights.dtype)
        return weights, bias

    def set_conv_weights(self, conv, weights, bias):
        """Gives a conv or transposed conv weights and bias of its own."""
        name = conv.name or conv.output[0]
        self.set_constant(name + ".folded_w", weights.astype(np.float32))
        self.set_constant(name + ".folded_b", bias.astype(np.float32))
        conv.input[:] = [conv.input[0], name + ".folded_w", name + ".folded_b"]

    def absorb(self, node, step):
        """The node takes the place of the step that read it."""
        node.output[0] = step.output[0]
        self.replace_nodes([n for n in self.graph.node if n is not step])

    def drop_unused_constants(self):
        used = {name for node in self.graph.node for name in node.input}
        kept = [c for c in self.graph.initializer if c.name in used]
        del self.graph.initializer[:]
        self.graph.initializer.extend(kept)


def attributes(node):
    return {a.name: helper.get_attribute_value(a) for a in node.attribute}


def fold_following_steps(g, fold_step):
    """Over and over: a node read by one step only takes that step's place when
    fold_step(node, step) gives the node's new weights and bias."""
    while True:
        readers = g.readers()
        for node in g.graph.node:
            users = readers.get(node.output[0], [])
            if len(users) != 1 or node.output[0] in g.outputs:
                continue
            folded = fold_step(g, node, users[0])
            if folded is not None:
                g.set_conv_weights(node, *folded)
                g.absorb(node, users[0])
                break
        else:
            return


def conv_scalar_step(g, conv, step):
    """Conv, then a scalar Mul or Add."""
    weights, bias = g.conv_weights(conv)
    tensor, value = g.scalar_operand(step)
    if weights is None or tensor != conv.output[0] or step.op_type == "Div":
        return None
    if step.op_type == "Mul":
        return weights * value, bias * value
    return weights, bias + value


def fold_hard_swish(g):
    readers = g.readers()
    producers = g.producers()
    replaced = {}
    for clip in g.graph.node:
        if clip.op_type != "Clip":
            continue
        bounds = attributes(clip)
        low = bounds.get("min", g.scalar(clip.input[1]) if len(clip.input) > 1 and clip.input[1] else None)
        high = bounds.get("max", g.scalar(clip.input[2]) if len(clip.input) > 2 and clip.input[2] else None)
        shift = producers.get(clip.input[0])
        if low != 0.0 or high != 6.0 or shift is None or len(readers[shift.output[0]]) != 1:
            continue
        x, three = g.scalar_operand(shift)
        if shift.op_type != "Add" or three != 3.0:
            continue
        users = readers.get(clip.output[0], [])
        if len(users) != 1 or users[0].op_type != "Mul" or sorted(users[0].input) != sorted([x, clip.output[0]]):
            continue
        product = users[0]
        after = readers.get(product.output[0], [])
        if len(after) != 1 or product.output[0] in g.outputs:
            continue
        _, six = g.scalar_operand(after[0])
        if after[0].op_type != "Div" or after[0].input[0] != product.output[0] or six != 6.0:
            continue
        gate = clip.output[0] + ".gate"
        replaced[id(after[0])] = [
            helper.make_node("HardSigmoid", [x], [gate], alpha=1.0 / 6.0, beta=0.5),
            helper.make_node("Mul", [x, gate], [after[0].output[0]]),
        ]
        replaced.update({id(shift): [], id(clip): [], id(product): []})
    nodes = []
    for node in g.graph.node:
        nodes.extend(replaced.get(id(node), [node]))
    g.replace_nodes(nodes)


def fold_affine_into_convs(g):
    """x * s + b (or x + b) read only by convolutions."""
    readers = g.readers()
    producers = g.producers()
    dropped = set()
    for shift in list(g.graph.node):
        x, b = g.scalar_operand(shift)
        if shift.op_type != "Add" or x is None or shift.output[0] in g.outputs:
            continue
        scale, source, scaling = 1.0, x, producers.get(x)
        if scaling is not None and len(readers.get(x, [])) == 1 and x not in g.outputs:
            y, s = g.scalar_operand(scaling)
            if scaling.op_type == "Mul" and y is not None and s != 0.0:
                scale, source = s, y
        convs = readers.get(shift.output[0], [])
        if not convs or any(c.input[0] != shift.output[0] or g.conv_weights(c)[0] is None for c in convs):
            continue

        def plain(conv):
            a = attributes(conv)
            return (all(k == 1 for k in a.get("kernel_shape", [])) and not any(a.get("pads", []))
                    and a.get("auto_pad", b"NOTSET") in (b"NOTSET", "NOTSET"))

        if all(plain(c) for c in convs):
            for conv in convs:
                weights, bias = g.conv_weights(conv)
                g.set_conv_weights(conv, weights * scale, bias + b * weights.sum(axis=(1, 2, 3)))
                conv.input[0] = source
            dropped.add(id(shift))
        else:
            for conv in convs:
                weights, bias = g.conv_weights(conv)
                g.set_conv_weights(conv, weights * scale, bias)
            channels = g.conv_weights(convs[0])[0].shape[1] * attributes(convs[0]).get("group", 1)
            g.set_constant(shift.output[0] + ".ones", np.ones((channels, 1, 1, 1), np.float32))
            g.set_constant(shift.output[0] + ".shift", np.full(channels, b / scale, np.float32))
            shift.op_type = "Conv"
            shift.input[:] = [source, shift.output[0] + ".ones", shift.output[0] + ".shift"]
            shift.attribute.extend([helper.make_attribute("group", channels),
                                    helper.make_attribute("kernel_shape", [1, 1])])
        if source != x:
            dropped.add(id(scaling))
    g.replace_nodes([n for n in g.graph.node if id(n) not in dropped])


def push_scales_past_gates(g):
    """x * s + b read by pools, gate products and convolutions."""
    readers = g.readers()
    producers = g.producers()

    def convs_only(name):
        users = readers.get(name, [])
        return (bool(users) and name not in g.outputs
                and all(u.op_type == "Conv" and u.input[0] == name and g.conv_weights(u)[0] is not None
                        for u in users))

    dropped = set()
    for shift in list(g.graph.node):
        x, b = g.scalar_operand(shift)
        scaling = producers.get(x) if shift.op_type == "Add" and x is not None else None
        if scaling is None or len(readers.get(x, [])) != 1 or x in g.outputs or shift.output[0] in g.outputs:
            continue
        source, scale = g.scalar_operand(scaling)
        if scaling.op_type != "Mul" or source is None or scale == 0.0:
            continue
        z = shift.output[0]
        users = readers.get(z, [])
        scaled = []  # the names whose convolutions take the scale
        for user in users:
            if user.op_type == "Conv" and user.input[0] == z and g.conv_weights(user)[0] is not None:
                continue
            if user.op_type == "GlobalAveragePool" or (user.op_type == "Mul" and len(user.input) == 2
                                                       and list(user.input).count(z) == 1):
                if convs_only(user.output[0]):
                    scaled.append(user.output[0])
                    continue
            break
        else:
            if not scaled:
                continue
            convs = [u for u in users if u.op_type == "Conv"]
            convs += [u for name in scaled for u in readers[name]]
            for conv in convs:
                weights, bias = g.conv_weights(conv)
                g.set_conv_weights(conv, weights * scale, bias)
            g.set_constant(z + ".shift", np.array(b / scale, np.float32))
            shift.input[:] = [source, z + ".shift"]
            dropped.add(id(scaling))
    g.replace_nodes([n for n in g.graph.node if id(n) not in dropped])


def transposed_conv_step(g, conv, step):
    """ConvTranspose, then an Add of a constant (one value, or one a channel)
    or a BatchNormalization."""
    if conv.op_type != "ConvTranspose" or attributes(conv).get("group", 1) != 1:
        return None
    weights = g.constant(conv.input[1])  # [in, out, kh, kw]
    has_bias = len(conv.input) > 2 and conv.input[2]
    bias = g.constant(conv.input[2]) if has_bias else None
    if weights is None or (has_bias and bias is None):
        return None
    channels = weights.shape[1]
    bias = np.zeros(channels, np.float32) if bias is None else bias
    if step.op_type == "Add":
        other = [name for name in step.input if name != conv.output[0]]
        value = g.constant(other[0]) if len(other) == 1 else None
        # One value, or one a channel laid along the channel axis.
        along_channels = value is not None and tuple(value.shape) in ((1, channels, 1, 1), (channels, 1, 1))
        if value is None or (value.size != 1 and not along_channels):
            return None
        return weights, bias + value.reshape(-1)
    if step.op_type == "BatchNormalization" and len(step.output) == 1:
        parts = [g.constant(name) for name in step.input[1:5]]
        if any(part is None for part in parts):
            return None
        gamma, beta, mean, variance = parts
        factor = gamma / np.sqrt(variance + attributes(step).get("epsilon", 1e-5))
        return weights * factor.reshape(1, -1, 1, 1), (bias - mean) * factor + beta
    return None


ELEMENTWISE_ACTIVATIONS = ("Relu", "Sigmoid", "Tanh")


def unpack_transposed_convs(g):
    readers = g.readers()
    replaced = {}
    for conv in g.graph.node:
        if conv.op_type != "ConvTranspose" or conv.output[0] in g.outputs:
            continue
        a = attributes(conv)
        weights = g.constant(conv.input[1])  # [in, out, kh, kw]
        has_bias = len(conv.input) > 2 and conv.input[2]
        bias = g.constant(conv.input[2]) if has_bias else None
        if weights is None or weights.ndim != 4 or (has_bias and bias is None):
            continue
        block = weights.shape[2]
        if (weights.shape[3] != block or list(a.get("strides", [1, 1])) != [block, block] or a.get("group", 1) != 1
                or any(a.get("pads", [])) or any(a.get("output_padding", [])) or "output_shape" in a
                or any(d != 1 for d in a.get("dilations", [1, 1]))
                or a.get("auto_pad", b"NOTSET") not in (b"NOTSET", "NOTSET")):
            continue
        inputs, outputs = weights.shape[0], weights.shape[1]
        bias = np.zeros(outputs, np.float32) if bias is None else bias
        # Channel c * block² + row * block + column holds output channel c at
        # that kernel place, the order DepthToSpace's CRD mode lays out.
        name = conv.name or conv.output[0]
        g.set_constant(name + ".unpacked_w", weights.transpose(1, 2, 3, 0).reshape(-1, inputs, 1, 1).copy())
        g.set_constant(name + ".unpacked_b", np.repeat(bias, block * block).astype(np.float32))
        blocks = conv.output[0] + ".blocks"
        unpacked = helper.make_node("Conv", [conv.input[0], name + ".unpacked_w", name + ".unpacked_b"], [blocks],
                                    name=name, kernel_shape=[1, 1])
        users = readers.get(conv.output[0], [])
        activation = users[0] if len(users) == 1 and users[0].op_type in ELEMENTWISE_ACTIVATIONS else None
        if activation is None:
            replaced[id(conv)] = [unpacked, helper.make_node("DepthToSpace", [blocks], [conv.output[0]],
                                                             blocksize=block, mode="CRD")]
            continue
        activated = activation.output[0] + ".blocks"
        replaced[id(conv)] = [unpacked]
        replaced[id(activation)] = [
            helper.make_node(activation.op_type, [blocks], [activated]),
            helper.make_node("DepthToSpace", [activated], [activation.output[0]], blocksize=block, mode="CRD"),
        ]
    nodes = []
    for node in g.graph.node:
        nodes.extend(replaced.get(id(node), [node]))
    g.replace_nodes(nodes)


def merge_unpacked_convs(g):
    while True:
        readers = g.readers()
        producers = g.producers()
        for first in g.graph.node:
            if first.op_type != "DepthToSpace" or attributes(first).get("mode") not in (b"CRD", "CRD"):
                continue
            users = readers.get(first.output[0], [])
            conv = users[0] if len(users) == 1 and first.output[0] not in g.outputs else None
            weights, bias = g.conv_weights(conv) if conv is not None else (None, None)
            if weights is None or conv.input[0] != first.output[0] or not plain_pointwise(conv):
                continue
            step = readers.get(conv.output[0], [])
            activation = step[0] if len(step) == 1 and step[0].op_type in ELEMENTWISE_ACTIVATIONS else None
            last = readers.get(activation.output[0] if activation else conv.output[0], [])
            if (len(last) != 1 or last[0].op_type != "DepthToSpace" or conv.output[0] in g.outputs
                    or attributes(last[0]).get("mode") not in (b"CRD", "CRD")
                    or (activation is not None and activation.output[0] in g.outputs)):
                continue
            inner, outer = attributes(first)["blocksize"], attributes(last[0])["blocksize"]
            block = inner * outer
            channels = weights.shape[1]
            outputs = weights.shape[0] // (outer * outer)
            merged = np.zeros((outputs, block, block, channels, inner, inner), np.float32)
            pointwise = weights.reshape(outputs, outer, outer, channels)
            for row in range(inner):
                for column in range(inner):
                    merged[:, row * outer:(row + 1) * outer, column * outer:(column + 1) * outer, :, row, column] = \
                        pointwise
            g.set_conv_weights(conv, merged.reshape(outputs * block * block, channels * inner * inner, 1, 1),
                               np.tile(bias.reshape(outputs, outer, outer), (1, inner, inner)).reshape(-1))
            conv.input[0] = first.input[0]
            for a in last[0].attribute:
                if a.name == "blocksize":
                    a.i = block
            g.replace_nodes([n for n in g.graph.node if n is not first])
            break
        else:
            return


def plain_pointwise(conv):
    a = attributes(conv)
    return (all(k == 1 for k in a.get("kernel_shape", [1, 1])) and not any(a.get("pads", []))
            and all(s == 1 for s in a.get("strides", [1, 1])) and a.get("group", 1) == 1
            and a.get("auto_pad", b"NOTSET") in (b"NOTSET", "NOTSET"))


# Columns from which a bias Add costs more than making the column of ones.
WIDE_PRODUCT = 1024


def fold_bias_into_products(g, opset):
    readers = g.readers()
    replaced = {}
    for product in g.graph.node:
        matrix = g.constant(product.input[1]) if product.op_type == "MatMul" else None
        users = readers.get(product.output[0], [])
        if (matrix is None or matrix.ndim != 2 or matrix.shape[1] < WIDE_PRODUCT or len(users) != 1
                or product.output[0] in g.outputs or users[0].op_type != "Add"):
            continue
        add = users[0]
        other = [name for name in add.input if name != product.output[0]]
        bias = g.constant(other[0]) if len(other) == 1 else None
        if bias is None or bias.size != matrix.shape[1] or bias.ndim > 1 and bias.shape[-1] != bias.size:
            continue
        x = product.input[0]
        name = product.name or product.output[0]
        g.set_constant(name + ".with_bias", np.concatenate([matrix, bias.reshape(1, -1)]).astype(np.float32))
        g.set_constant(name + ".one", np.array([1], np.int64))
        if opset >= 10:  # Slice takes its bounds as inputs
            for bound, value in (("start", 0), ("end", -1)):
                g.set_constant(name + "." + bound, np.array([value], np.int64))
            lead = helper.make_node("Slice", [x + ".shape", name + ".start", name + ".end"], [x + ".lead"])
        else:
            lead = helper.make_node("Slice", [x + ".shape"], [x + ".lead"], starts=[0], ends=[-1])
        replaced[id(product)] = [
            helper.make_node("Shape", [x], [x + ".shape"]),
            lead,
            helper.make_node("Concat", [x + ".lead", name + ".one"], [x + ".ones_shape"], axis=0),
            helper.make_node("ConstantOfShape", [x + ".ones_shape"], [x + ".ones"],
                             value=numpy_helper.from_array(np.array([1], np.float32))),
            helper.make_node("Concat", [x, x + ".ones"], [x + ".with_ones"], axis=-1),
            helper.make_node("MatMul", [x + ".with_ones", name + ".with_bias"], [add.output[0]], name=name),
        ]
        replaced[id(add)] = []
    nodes = []
    for node in g.graph.node:
        nodes.extend(replaced.get(id(node), [node]))
    g.replace_nodes(nodes)


def fold_gated_residuals(g):
    readers = g.readers()
    producers = g.producers()

    def pooled(name):
        """Whether the tensor comes from a global average pool through convs and activations."""
        node = producers.get(name)
        while node is not None and node.op_type in ("Conv", "Relu", "HardSigmoid", "Sigmoid"):
            node = producers.get(node.input[0])
        return node is not None and node.op_type == "GlobalAveragePool"

    replaced = {}
    for add in g.graph.node:
        if add.op_type != "Add" or len(add.input) != 2:
            continue
        for x, other in (add.input, reversed(add.input)):
            product = producers.get(other)
            if product is None or product.op_type != "Mul" or len(readers.get(other, [])) != 1:
                continue
            if x not in product.input or other in g.outputs:
                continue
            gate = [name for name in product.input if name != x]
            if len(gate) != 1 or not pooled(gate[0]):
                continue
            one = gate[0] + ".one"
            g.set_constant(one, np.array(1.0, np.float32))
            replaced[id(add)] = [
                helper.make_node("Add", [gate[0], one], [gate[0] + ".plus_one"]),
                helper.make_node("Mul", [x, gate[0] + ".plus_one"], [add.output[0]]),
            ]
            replaced[id(product)] = []
            break
    nodes = []
    for node in g.graph.node:
        nodes.extend(replaced.get(id(node), [node]))
    g.replace_nodes(nodes)


def fold(model):
    """The model with its scalar steps folded (changed in place and returned)."""
    g = Graph(model)
    opset = max((o.version for o in model.opset_import if o.domain in ("", "ai.onnx")), default=0)
    fold_following_steps(g, conv_scalar_step)
    fold_hard_swish(g)
    fold_affine_into_convs(g)
    push_scales_past_gates(g)
    fold_following_steps(g, transposed_conv_step)
    if opset >= 11:  # DepthToSpace's mode
        unpack_transposed_convs(g)
        merge_unpacked_convs(g)
    if opset >= 9:  # ConstantOfShape
        fold_bias_into_products(g, opset)
    fold_gated_residuals(g)
    g.drop_unused_constants()
    return model


if __name__ == "__main__":
    onnx.save(fold(onnx.load(sys.argv[1])), sys.argv[2])
