"""The 8-bit forms the install step makes: which convolutions are quantized,
the steps around them, and older models brought to opset 13.

usage: quantize_model_test.py SOURCE_DIR
"""
import os
import sys
import unittest

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

sys.path.insert(0, os.path.join(sys.argv.pop(1), "capture/ocr/tools"))
import quantize_model as qm  # noqa: E402


def conv_model(convs, opset=13):
    """A chain of convolutions [(name, out, in, kernel, group, with bias)] from x."""
    rng = np.random.default_rng(3)
    nodes, constants = [], []
    source = "x"
    for name, out, into, kernel, group, bias in convs:
        weights = rng.normal(0, 0.5, (out, into // group, kernel, kernel)).astype(np.float32)
        weights[0] *= 4  # channels of different sizes
        constants.append(numpy_helper.from_array(weights, name + ".w"))
        inputs = [source, name + ".w"]
        if bias:
            constants.append(numpy_helper.from_array(rng.normal(0, 1, out).astype(np.float32), name + ".b"))
            inputs.append(name + ".b")
        nodes.append(helper.make_node("Conv", inputs, [name], name=name, group=group,
                                      pads=[kernel // 2] * 4))
        source = name
    channels = convs[0][2]
    graph = helper.make_graph(nodes, "convs", [helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, channels, 8, 8])],
                              [helper.make_tensor_value_info(source, TensorProto.FLOAT, [1, convs[-1][1], 8, 8])],
                              constants)
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", opset)])


def seen(least, most, values):
    return {"least": least, "most": most, "values": values}


class Choice(unittest.TestCase):
    def test_the_convolutions_that_do_the_work_and_are_worth_their_steps(self):
        model = conv_model([("wide", 64, 128, 1, 1, True), ("small", 64, 64, 1, 1, False),
                            ("grouped", 64, 64, 3, 64, False), ("rare", 256, 64, 3, 1, False)])
        calibration = {"x": seen(-1, 1, 8192), "wide": seen(-2, 3, 4096), "small": seen(-1, 1, 4096),
                       "grouped": seen(-1, 1, 4096), "rare": seen(-1, 1, 16)}
        # wide: 128 a value; small: too few a value; grouped: groups; rare: 576 a value, but
        # 16 values a run are under 4 % of the work.
        self.assertEqual(qm.chosen(model, calibration), {"wide"})
        # Without its output's range a convolution stays as it is.
        del calibration["wide"]
        self.assertNotIn("wide", qm.chosen(model, calibration))


class Steps(unittest.TestCase):
    def setUp(self):
        self.model = conv_model([("a", 16, 128, 1, 1, True), ("b", 8, 16, 3, 1, False)])
        self.calibration = {"x": seen(-2, 6, 8192), "a": seen(-10, 30, 1024), "b": seen(0.5, 4, 512)}

    def test_quantize_and_dequantize_around_each_chosen_convolution(self):
        original = numpy_helper.to_array(next(i for i in self.model.graph.initializer if i.name == "a.w"))
        quantized = qm.quantized(self.model, self.calibration)
        onnx.checker.check_model(quantized)
        nodes = {n.output[0]: n for n in quantized.graph.node}
        constants = {i.name: numpy_helper.to_array(i) for i in quantized.graph.initializer}
        conv = nodes["a.float"]
        self.assertEqual(conv.op_type, "Conv")
        # Its input, weights and bias come dequantized; its output is quantized
        # and dequantized again under its old name, which b still reads.
        into, weights, bias = (nodes[name] for name in conv.input)
        self.assertEqual([into.op_type, weights.op_type, bias.op_type], ["DequantizeLinear"] * 3)
        self.assertEqual(nodes[into.input[0]].op_type, "QuantizeLinear")
        self.assertEqual(nodes[into.input[0]].input[0], "x")
        self.assertEqual(nodes["a"].op_type, "DequantizeLinear")
        self.assertEqual(nodes[nodes["a"].input[0]].input[0], "a.float")
        self.assertIn("a", [n.input[0] for n in quantized.graph.node if n.op_type == "QuantizeLinear"])

        # The input over its range, zero included, each end a fortieth further out.
        scale, zero = float(constants[into.input[1]]), int(constants[into.input[2]])
        margin = 8 / 40
        self.assertAlmostEqual(scale, (8 + 2 * margin) / 255, places=6)
        self.assertEqual(zero, round((2 + margin) / scale))
        self.assertEqual(constants[into.input[2]].dtype, np.uint8)

        # The weights: signed 8 bits, one scale a channel, the largest at ±127.
        steps, weight_scale = constants[weights.input[0]], constants[weights.input[1]]
        self.assertEqual(steps.dtype, np.int8)
        self.assertEqual(weight_scale.shape, (16,))
        self.assertTrue((np.abs(steps.reshape(16, -1)).max(axis=1) == 127).all())
        self.assertFalse(constants[weights.input[2]].any())
        restored = steps * weight_scale.reshape(-1, 1, 1, 1)
        self.assertLess(np.abs(restored - original).max(), weight_scale.max() / 2 + 1e-6)

        # The bias: 32 bits at the input's scale times the weights'.
        bias_steps, bias_scale = constants[bias.input[0]], constants[bias.input[1]]
        self.assertEqual(bias_steps.dtype, np.int32)
        np.testing.assert_allclose(bias_scale, scale * weight_scale, rtol=1e-6)

        # b (16 × 9 = 144 a value) reads a's output through its own steps.
        self.assertEqual(nodes["b.float"].op_type, "Conv")
        self.assertEqual(len(nodes["b.float"].input), 2)

    def test_a_tensor_that_held_only_zero_leaves_its_convolution_float(self):
        self.calibration["a"] = seen(0, 0, 1024)
        quantized = qm.quantized(self.model, self.calibration)
        self.assertEqual(next(n for n in quantized.graph.node if n.output[0] == "a").op_type, "Conv")


class Opset13(unittest.TestCase):
    def test_older_forms_become_inputs_and_softmax_keeps_its_rows(self):
        nodes = [
            helper.make_node("Squeeze", ["x"], ["s"], axes=[0]),
            helper.make_node("Slice", ["s"], ["c"], starts=[0], ends=[2], axes=[1]),
            helper.make_node("Clip", ["c"], ["k"], min=0.0, max=6.0),
            helper.make_node("Softmax", ["k"], ["y"], axis=1),
        ]
        graph = helper.make_graph(nodes, "old", [helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 3, 4])],
                                  [helper.make_tensor_value_info("y", TensorProto.FLOAT, [3, 2])])
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 9)])
        qm.to_opset13(model)
        onnx.checker.check_model(model)
        self.assertEqual(qm.opset(model), 13)
        ops = [n.op_type for n in model.graph.node]
        self.assertEqual(ops, ["Squeeze", "Slice", "Clip", "Flatten", "Softmax", "Shape", "Reshape"])
        constants = {i.name: numpy_helper.to_array(i).tolist() for i in model.graph.initializer}
        squeeze, slice_, clip = model.graph.node[:3]
        self.assertEqual([constants[name] for name in squeeze.input[1:]], [[0]])
        self.assertEqual([constants[name] for name in slice_.input[1:]], [[0], [2], [1]])
        self.assertEqual([constants[name] for name in clip.input[1:]], [0.0, 6.0])
        # Softmax over all from axis 1 on, as before 13, whatever the rank.
        flatten, softmax, shape, reshape = model.graph.node[3:]
        self.assertEqual(helper.get_attribute_value(flatten.attribute[0]), 1)
        self.assertEqual(helper.get_attribute_value(softmax.attribute[0]), -1)
        self.assertEqual(reshape.output[0], "y")
        self.assertEqual(shape.input[0], "k")

    def test_an_operator_it_cannot_carry_over_is_refused(self):
        graph = helper.make_graph([helper.make_node("Pad", ["x"], ["y"], pads=[0, 1, 0, 1])], "pad",
                                  [helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 3])],
                                  [helper.make_tensor_value_info("y", TensorProto.FLOAT, [1, 5])])
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 9)])
        with self.assertRaises(ValueError):
            qm.to_opset13(model)

    def test_exposed_outputs_are_every_convolutions_input_and_output(self):
        model = conv_model([("a", 4, 3, 1, 1, False), ("b", 4, 4, 1, 1, False)], opset=11)
        exposed = qm.exposed(model)
        self.assertEqual([o.name for o in exposed.graph.output], ["b", "x", "a"])
        self.assertEqual(qm.opset(exposed), 13)
        self.assertEqual(qm.opset(model), 11)  # a copy


if __name__ == "__main__":
    unittest.main()
