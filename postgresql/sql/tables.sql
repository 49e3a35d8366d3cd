-- The functions where codes are stored: a CHECK constraint, a generated column, an index.

-- A wrong code is rejected; the good rows stay.
CREATE TABLE article (code text PRIMARY KEY CHECK (check_digit_is_valid(code)));
INSERT INTO article VALUES ('DE-12*ab9'), ('123455');
INSERT INTO article VALUES ('DE-12*ab8');
INSERT INTO article VALUES ('1234'), ('12');
INSERT INTO article VALUES ('');
INSERT INTO article VALUES ('1ä?');
UPDATE article SET code = '123456' WHERE code = '123455';
SELECT code FROM article ORDER BY code;

-- The check character kept beside the number, and kept current.
CREATE TABLE customer (
    number text PRIMARY KEY,
    code text GENERATED ALWAYS AS (check_digit_append(number)) STORED
);
INSERT INTO customer (number) VALUES ('DE-12*ab'), ('4711'), ('12 3');
UPDATE customer SET number = '4712' WHERE number = '4711';
SELECT number, code, check_digit_is_valid(code) AS valid FROM customer ORDER BY number;

-- An index on the code with its check character finds a number from a scanned code.
CREATE TABLE item AS SELECT n::text AS number FROM generate_series(1, 10000) AS n;
CREATE INDEX item_code ON item (check_digit_append(number));
ANALYZE item;
EXPLAIN (COSTS OFF) SELECT number FROM item WHERE check_digit_append(number) = '47118';
SELECT number FROM item WHERE check_digit_append(number) = '47118';
SELECT count(*) FROM item WHERE check_digit_append(number) = '47117';

-- A parallel scan runs the functions in its workers.
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SET max_parallel_workers_per_gather = 2;
EXPLAIN (COSTS OFF) SELECT count(*) FROM item WHERE check_digit_is_valid(number);
SELECT count(*) FROM item WHERE check_digit_is_valid(number);
RESET ALL;
