#pragma once

#include <numeric>
#include <vector>

namespace qx::capture::ocr {

// Groups of numbers 0..n-1, joined pairwise.
class UnionFind {
public:
    explicit UnionFind(int count)
        : parent_(count)
    {
        std::iota(parent_.begin(), parent_.end(), 0);
    }

    // The group's root, halving the path on the way.
    int root(int i)
    {
        while (parent_[i] != i) {
            parent_[i] = parent_[parent_[i]];
            i = parent_[i];
        }
        return i;
    }
    // The root of b's group is attached to the root of a's.
    void join(int a, int b) { parent_[root(b)] = root(a); }

private:
    std::vector<int> parent_;
};

} // namespace qx::capture::ocr
