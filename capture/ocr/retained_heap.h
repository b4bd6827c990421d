#pragma once

// While at least one RetainedHeap lives, the C library keeps the large blocks
// that are freed for reuse (no separate mappings, no trimming of the heap's
// top), so a model's tensors do not fault in afresh on every run. When the
// last one goes, the default thresholds come back and the free memory is
// given back to the system. Any thread.
namespace qx::capture::ocr {

class RetainedHeap {
public:
    RetainedHeap();
    ~RetainedHeap();
    RetainedHeap(const RetainedHeap&) = delete;
    RetainedHeap& operator=(const RetainedHeap&) = delete;

    // Whether a RetainedHeap lives in this process.
    static bool held();
    // Gives the free memory back to the system now, held or not (the next
    // use faults it in afresh).
    static void trim();
};

} // namespace qx::capture::ocr
