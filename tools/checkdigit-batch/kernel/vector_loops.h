// The loops of the vector paths around their lane operations. A vector path's unit defines
// CHECKDIGIT_LOOP_TARGET, the instruction set that its lanes need, before it includes this
// header, so that the loops are compiled for it: a vector kept on the stack of a function
// compiled without it need not be aligned for it.
#ifndef CHECKDIGIT_KERNEL_VECTOR_LOOPS_H
#define CHECKDIGIT_KERNEL_VECTOR_LOOPS_H

#include "check_digit.h"
#include "line_loop.h"
#include "vector_lanes.h"

#include <cstddef>
#include <cstdint>

#ifndef CHECKDIGIT_LOOP_TARGET
#error "a vector path defines CHECKDIGIT_LOOP_TARGET before it includes vector_loops.h"
#endif

namespace kernel {

// The add and short_check of a vector path, around the operations of its lanes, which `Lanes`
// gives. `Lanes` gives: `width` lanes of type V, load(), none() (all lanes 0) and any(), added()
// (each byte's weighted value in the lanes asked for, and its unsupported lanes), and sums of those
// values through no_sums(), plus() and total().
template <typename Lanes>
struct VectorLoops : Lanes {
    using V = typename Lanes::V;
    using Lanes::Lanes;

    CHECKDIGIT_LOOP_TARGET void add(check_digit_state& line, const char* text,
                                    std::size_t size) const {
        const V weight_two = this->load(weight_two_lanes[line.odd_length]);
        auto sums = this->no_sums();
        V unsupported = this->none();
        for (std::size_t at = 0; at < size; at += Lanes::width) {
            const V lanes = this->load(lanes_below(size - at, Lanes::width));
            sums = this->plus(sums,
                              this->added(this->load(text + at), weight_two, lanes, unsupported));
        }
        line = fed(line, this->total(sums), this->any(unsupported), size);
    }

    // The check character of a line of up to 32 bytes, in a fixed number of vectors.
    CHECKDIGIT_LOOP_TARGET char short_check(const char* text, std::size_t size) const {
        const V weight_two = this->load(weight_two_lanes[0]);
        auto sums = this->no_sums();
        V unsupported = this->none();
        for (std::size_t at = 0; at < 32; at += Lanes::width) {
            const V lanes = this->load(lanes_below(size > at ? size - at : 0, Lanes::width));
            sums = this->plus(sums,
                              this->added(this->load(text + at), weight_two, lanes, unsupported));
        }
        return this->any(unsupported) ? '?' : static_cast<char>('0' + this->total(sums) % 10U);
    }
};

} // namespace kernel

#endif
