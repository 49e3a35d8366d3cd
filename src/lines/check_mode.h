// The three things that can be done with the codes of a file's lines or of a table's column.
#ifndef CHECKDIGIT_CHECK_MODE_H
#define CHECKDIGIT_CHECK_MODE_H

// compute: each code's check character; append: each code followed by its check character;
// verify: a report of each code that does not end in its check character.
enum class CheckMode { compute, append, verify };

#endif
