-- The module in the sqlite3 shell, loaded by its name: the functions on a few codes (python_test.py
-- takes them through the table of cases), and in a CHECK constraint, a generated column and an
-- index.
.headers on
.mode list
.nullvalue NULL

WITH cases(code) AS (VALUES (''), ('DE-12*ab'), ('1 2'), ('ä'), (NULL))
SELECT code, check_digit(code), check_digit_append(code),
       check_digit_is_valid(check_digit_append(code)) AS appended_valid
FROM cases;

-- A BLOB byte for byte, a zero byte included; other values as their text.
SELECT check_digit(x'310032') AS zero_inside, hex(check_digit_append(x'3132')) AS appended_blob,
       typeof(check_digit_append(x'3132')) AS blob_type, check_digit(12) AS integer_12,
       check_digit(1.5) AS real_1_5, check_digit_is_valid(124) AS integer_124;

-- A wrong code is rejected; the good rows stay.
CREATE TABLE article (code TEXT PRIMARY KEY CHECK (check_digit_is_valid(code)));
INSERT INTO article VALUES ('DE-12*ab9'), ('123455');
INSERT INTO article VALUES ('DE-12*ab8');
INSERT INTO article VALUES ('');
SELECT code FROM article ORDER BY code;

-- The check character kept beside the number, and kept current.
CREATE TABLE customer (
    number TEXT PRIMARY KEY,
    code TEXT GENERATED ALWAYS AS (check_digit_append(number)) STORED
);
INSERT INTO customer (number) VALUES ('DE-12*ab'), ('4711'), ('12 3');
UPDATE customer SET number = '4712' WHERE number = '4711';
SELECT number, code FROM customer ORDER BY number;

-- An index on the code with its check character finds a number from a scanned code.
CREATE TABLE item (number TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
INSERT INTO item SELECT i FROM n;
CREATE INDEX item_code ON item (check_digit_append(number));
.eqp on
SELECT number FROM item WHERE check_digit_append(number) = '47118';
