#include "slice_queue.h"

#include "sliced_file.h"

#include <cerrno>
#include <string_view>
#include <utility>

namespace {

// A slice's output is held until its turn to be written up to this size; past it (a long line in
// append mode) the slice waits for its turn and writes the rest itself, so memory stays bounded.
constexpr std::size_t held_output_limit = 2 * slice_size + Output::default_capacity;

// The slices taken beyond one for each thread, ahead of the one being written: so that a thread
// that finishes early finds work, while few outputs wait in memory.
constexpr std::size_t slices_ahead = 2;

} // namespace

SliceQueue::SliceQueue(std::size_t slices, Output& out, unsigned threads)
    : out_(out), slices_(slices), ahead_(threads + slices_ahead), threads_count_(threads) {}

SliceQueue::~SliceQueue() {
    stop();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void SliceQueue::start(const std::function<void()>& work) {
    threads_.reserve(threads_count_);
    for (unsigned i = 0; i < threads_count_; ++i) {
        threads_.emplace_back(work);
    }
}

std::optional<std::size_t> SliceQueue::take() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || next_ < written_ + ahead_; });
    if (stopped_ || next_ == slices_.size()) {
        return std::nullopt;
    }
    Slice& slice = slices_[next_];
    // The memory of an output written before, so that none is taken from the system again, page
    // by page, for each slice,
    if (!spare_outputs_.empty()) {
        slice.output.swap(spare_outputs_.back());
        spare_outputs_.pop_back();
    }
    // and grown at once to what it may hold, rather than copied as it grows.
    slice.output.reserve(held_output_limit);
    return next_++;
}

long SliceQueue::hold(std::size_t index, const char* bytes, std::size_t size) {
    Slice& slice = slices_[index];
    if (slice.dropping) {
        slice.wrote_dropped = slice.wrote_dropped || size > 0;
        return static_cast<long>(size);
    }
    if (!slice.has_turn) {
        if (slice.output.size() + size <= held_output_limit) {
            slice.output.append(bytes, size);
            return static_cast<long>(size);
        }
        std::unique_lock<std::mutex> lock(mutex_);
        slice.wants_turn = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return slice.has_turn || stopped_; });
        if (!slice.has_turn) {
            errno = ECANCELED;
            return -1;
        }
        lock.unlock();
        out_.write(slice.output);
        slice.output = std::string();
    }
    out_.write(std::string_view(bytes, size));
    if (!out_.flush()) {
        errno = out_.error();
        return -1;
    }
    return static_cast<long>(size);
}

void SliceQueue::drop(std::size_t index, bool dropping) {
    slices_[index].dropping = dropping;
}

void SliceQueue::count(std::size_t index, std::optional<std::uint64_t> lines) {
    std::lock_guard<std::mutex> lock(mutex_);
    slices_[index].lines = lines;
    slices_[index].counted = true;
    changed_.notify_all();
}

std::optional<std::uint64_t> SliceQueue::counted_before(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::uint64_t lines = 0;
    for (std::size_t i = 0; i < index; ++i) {
        changed_.wait(lock, [&] { return slices_[i].counted || stopped_; });
        if (stopped_ || !slices_[i].lines) {
            return std::nullopt;
        }
        lines += *slices_[i].lines;
    }
    return lines;
}

void SliceQueue::answered(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    slices_[index].done = true;
    changed_.notify_all();
}

void SliceQueue::wait_answered(std::size_t index) {
    Slice& slice = slices_[index];
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return slice.done || slice.wants_turn; });
    if (!slice.done) {
        slice.has_turn = true; // out_ is flushed: the slice writes into it now
        changed_.notify_all();
        changed_.wait(lock, [&] { return slice.done; });
    }
}

void SliceQueue::write(std::size_t index) {
    out_.write(slices_[index].output);
    out_.flush();
}

void SliceQueue::written(std::size_t index) {
    std::string output;
    output.swap(slices_[index].output);
    output.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    if (next_ < slices_.size()) {
        spare_outputs_.push_back(std::move(output));
    }
    written_ = index + 1;
    changed_.notify_all();
}

void SliceQueue::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

bool SliceQueue::stopped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

bool SliceQueue::wait_until(const std::function<bool()>& ready) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return ready() || stopped_; });
    return !stopped_;
}

void SliceQueue::changed(const std::function<void()>& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change();
    changed_.notify_all();
}
