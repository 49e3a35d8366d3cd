// Cuts a stream of bytes, handed over in chunks of any size, into lines without copying them.
#ifndef CHECKDIGIT_LINE_SPLITTER_H
#define CHECKDIGIT_LINE_SPLITTER_H

#include <cstring>
#include <string_view>

// A line ends at LF; a CR right before that LF is dropped, so CR LF files read the same; a last
// line without LF counts. A line that spans chunks comes out as several pieces, the last of which
// ends it, so that no line of any length has to be held whole.
class LineSplitter {
  public:
    // Calls piece(std::string_view bytes, bool ends_line) for each piece of a line, in order.
    // The bytes point into `chunk`, or into static storage.
    template <typename Piece>
    void feed(std::string_view chunk, Piece&& piece) {
        if (chunk.empty()) {
            return;
        }
        if (pending_cr_) {
            // The CR that ended the previous chunk: dropped if this LF follows it, else a byte.
            pending_cr_ = false;
            if (chunk.front() != '\n') {
                piece(std::string_view("\r", 1), false);
            }
        }
        for (;;) {
            const void* found = std::memchr(chunk.data(), '\n', chunk.size());
            if (found == nullptr) {
                break;
            }
            const auto end =
                static_cast<std::size_t>(static_cast<const char*>(found) - chunk.data());
            const std::size_t length = end > 0 && chunk[end - 1] == '\r' ? end - 1 : end;
            piece(chunk.substr(0, length), true);
            line_open_ = false;
            chunk.remove_prefix(end + 1);
        }
        if (chunk.empty()) {
            return;
        }
        line_open_ = true;
        if (chunk.back() == '\r') {
            pending_cr_ = true; // the next chunk tells whether an LF follows
            chunk.remove_suffix(1);
        }
        if (!chunk.empty()) {
            piece(chunk, false);
        }
    }

    // Ends the stream: a last line without LF is ended, and the splitter is ready for another.
    template <typename Piece>
    void finish(Piece&& piece) {
        if (pending_cr_) {
            piece(std::string_view("\r", 1), true); // no LF follows, so the CR is the line's
        } else if (line_open_) {
            piece(std::string_view(), true);
        }
        pending_cr_ = false;
        line_open_ = false;
    }

    // Whether some bytes of a line that has not ended yet have been fed.
    bool line_open() const {
        return line_open_ || pending_cr_;
    }

  private:
    bool pending_cr_ = false; // the last chunk ended in a CR that was held back
    bool line_open_ = false;  // some bytes of an unended line have been seen
};

#endif
