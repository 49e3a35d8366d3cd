// The slices of a file shared out among threads: each thread takes the next slice and answers it
// into an output of its own, which is written into the run's output in the slices' order, so that
// what is written is byte for byte what one reader writes. A slice's lines may be answered first
// with what they write dropped, and then again numbered on from those of the slices before it.
#ifndef CHECKDIGIT_BATCH_SLICE_QUEUE_H
#define CHECKDIGIT_BATCH_SLICE_QUEUE_H

#include "output.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class SliceQueue {
  public:
    // `slices` slices for `threads` threads, whose outputs go into `out`.
    SliceQueue(std::size_t slices, Output& out, unsigned threads);

    SliceQueue(const SliceQueue&) = delete;
    SliceQueue& operator=(const SliceQueue&) = delete;
    SliceQueue(SliceQueue&&) = delete;
    SliceQueue& operator=(SliceQueue&&) = delete;

    // Stops the threads and waits for them.
    ~SliceQueue();

    // Starts the threads, each running `work`, which answers the slices that take() gives it.
    void start(const std::function<void()>& work);

    std::size_t size() const {
        return slices_.size();
    }

    // The threads' side.

    // The next slice to answer, once few enough wait to be written; none when all are taken or
    // the run has stopped.
    std::optional<std::size_t> take();
    // Takes what slice `index`'s lines write, as Output's write function: held until its turn,
    // or once that outgrows the limit written into the run's output when the slices before it
    // are; dropped while `dropping`.
    long hold(std::size_t index, const char* bytes, std::size_t size);
    // Drops what the slice's lines write from now on, or stops dropping it.
    void drop(std::size_t index, bool dropping);
    // Whether what was dropped was not nothing.
    bool wrote_dropped(std::size_t index) const {
        return slices_[index].wrote_dropped;
    }
    // Says how many lines the slice holds, as the slices after it count theirs from; none when
    // they may not be counted so.
    void count(std::size_t index, std::optional<std::uint64_t> lines);
    // The lines before slice `index`, once the slices before it have counted theirs: none when
    // one of them could not, or the run has stopped.
    std::optional<std::uint64_t> counted_before(std::size_t index);
    // The slice is answered: its output may be written.
    void answered(std::size_t index);

    // The side that writes the slices' outputs in order.

    // Waits until the slice is answered, giving it its turn if its output outgrows the limit.
    void wait_answered(std::size_t index);
    // Writes the output held for the slice, once answered, and flushes the run's output.
    void write(std::size_t index);
    // The slice's output is written: its memory goes to a slice still to be taken, which may now
    // be, or back to the system when none is left, while the threads answer the last slices
    // rather than after them.
    void written(std::size_t index);

    // Either side.

    // Stops the run: no slice is taken any more, and none waits for its turn.
    void stop();
    bool stopped();
    // Waits until `ready` or the run has stopped: false when it has. `ready` is called under the
    // queue's lock, as is `change` in changed(), which then wakes those who wait.
    bool wait_until(const std::function<bool()>& ready);
    void changed(const std::function<void()>& change);

  private:
    struct Slice {
        std::string output;         // what its lines wrote, until its turn
        bool dropping = false;      // what they write is dropped
        bool wrote_dropped = false; // what was dropped was not nothing
        bool wants_turn = false;    // its output outgrew the limit
        bool has_turn = false; // every slice before it is written: it writes into the run's output
        bool counted = false;  // `lines` is said
        std::optional<std::uint64_t> lines;
        bool done = false;
    };

    Output& out_;
    std::vector<Slice> slices_;
    const std::size_t ahead_;
    std::vector<std::string> spare_outputs_; // emptied outputs, for the slices to come
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;    // the next slice to be taken
    std::size_t written_ = 0; // the slices written
    bool stopped_ = false;
    const unsigned threads_count_;
    std::vector<std::thread> threads_;
};

#endif
