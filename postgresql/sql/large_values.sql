-- Long values, as the server stores them: compressed, or out of line, give the exact answer.

-- 1 MiB of "12": each pair adds 4, so 524288 pairs sum to 2097152.
CREATE TABLE out_of_line (name text, code text);
ALTER TABLE out_of_line ALTER code SET STORAGE EXTERNAL;
INSERT INTO out_of_line VALUES
    ('pairs', repeat('12', 524288)),
    ('pairs then unsupported', repeat('12', 524288) || '?'),
    ('unsupported then pairs', '?' || repeat('12', 524288));
SELECT name, length(code), check_digit(code), check_digit(convert_to(code, 'UTF8')) AS of_bytes,
       check_digit_is_valid(code || '2') AS valid_with_2,
       check_digit_is_valid(check_digit_append(code)) AS valid_appended,
       right(check_digit_append(code), 3) AS appended_end
FROM out_of_line
ORDER BY name;

-- 1 MiB of the worked example, whose sum is 19, compressed: 131072 times 19 is 2490368.
CREATE TABLE compressed (code text);
INSERT INTO compressed VALUES (repeat('DE-12*ab', 131072));
SELECT pg_column_compression(code), length(code), check_digit(code),
       check_digit_is_valid(code || '8') AS valid_with_8
FROM compressed;
