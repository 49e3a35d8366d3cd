-- The longest text the server holds: 1073741819 nines (2969 times 361651), whose sum, 9663676371,
-- needs more than 32 bits. It takes 1 GB of the server's memory and most of this run's time.
SELECT check_digit(repeat(repeat('9', 2969), 361651));
-- Appending to it would pass the largest value: an error, not a crash.
SELECT length(check_digit_append(repeat(repeat('9', 2969), 361651)));
