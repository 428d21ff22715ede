// node_blocks.h - the split of a solver's nodes 1..n into the blocks of a
// parallel pass. Each block is a run of consecutive nodes whose results it
// alone writes; on one thread the whole range is one block, so the passes
// run exactly as a plain loop over the nodes. A gel gets no more threads
// than it has nodes to keep them busy between two handovers. The blocks are
// small (a few hundred nodes, at least four for each thread), so that a
// thread held up holds back little; their length does not depend on the
// threads that run them.
#ifndef ZELLOID_NODE_BLOCKS_H
#define ZELLOID_NODE_BLOCKS_H

#include "base/worker_pool.h"
#include "solver/pass_flow.h"

struct ZNodeBlocks {
    int nodes = 0;  ///< n
    int size = 0;   ///< nodes per block (the last may have fewer)
    int count = 0;  ///< blocks
    int threads = 1;  ///< threads that run the blocks, at most
    int most = 1;     ///< threads that may run them (the split's; threads may be fewer)

    /// The split of nodes 1..n for the pool's thread count; `threads` is the
    /// most that may run it.
    static ZNodeBlocks split(int n);

    /// Runs pass(first, last) for every block, on the pool when there is one.
    template <class Pass>
    void run(Pass&& pass) const {
        if (count == 1 || threads <= 1) {
            pass(1, nodes);
            return;
        }
        zl::runBlocksOn(threads, count, [&](int block) {
            const int first = 1 + block * size;
            pass(first, lastOf(first));
        });
    }

    /// Runs pass(p, first, last) for passes p = 0..passes-1 over every block,
    /// in one job (solver/pass_flow.h): pass p of a block once pass p-1 is
    /// done on the blocks of every node within `reach` of the block's nodes.
    template <class Pass>
    void runPasses(int passes, int reach, Pass&& pass) const {
        if (count == 1 || threads <= 1) {
            for (int p = 0; p < passes; ++p) pass(p, 1, nodes);
            return;
        }
        if (passes > ZPassFlow::kMaxPasses || count > ZPassFlow::kMaxBlocks) {
            for (int p = 0; p < passes; ++p) run([&](int first, int last) { pass(p, first, last); });
            return;
        }
        ZPassFlow flow(passes, count, (reach + size - 1) / size);
        auto block = [&](int p, int b) {
            const int first = 1 + b * size;
            pass(p, first, lastOf(first));
        };
        // Every thread of the job takes the flow's tasks in order.
        const int takers = threads < count ? threads : count;
        zl::runBlocksOn(threads, takers, [&](int) { flow.takeTasks(block); });
    }

private:
    int lastOf(int first) const { return first + size - 1 < nodes ? first + size - 1 : nodes; }
};

#endif  // ZELLOID_NODE_BLOCKS_H
