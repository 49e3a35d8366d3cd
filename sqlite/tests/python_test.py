"""The SQLite module as Python's sqlite3 module loads it: python_test.py MODULE, where MODULE is
the module's path without its suffix."""

import re
import sqlite3
import sys
import unittest
from pathlib import Path

MODULE = sys.argv.pop(1)


def read_cases():
    """The table of cases that the tests of every form share, as (code's bytes, check)."""
    table = Path(__file__).resolve().parents[2] / "tests" / "check_digit_cases.tsv"
    rows = [
        line.split(b"\t")
        for line in table.read_bytes().split(b"\n")
        if line and not line.startswith(b"#")
    ]
    return [
        (
            re.sub(rb"\\x([0-9A-Fa-f]{2})", lambda m: bytes.fromhex(m[1].decode()), code),
            check.decode(),
        )
        for code, check, _ in rows[1:]
    ]


CASES = read_cases()


def is_utf8(code):
    try:
        code.decode()
        return True
    except UnicodeDecodeError:
        return False


def connect():
    connection = sqlite3.connect(":memory:")
    if not hasattr(connection, "enable_load_extension"):
        sys.exit(f"{sys.executable} was built without loading SQLite extensions: use Debian's")
    connection.enable_load_extension(True)
    connection.load_extension(MODULE)
    connection.enable_load_extension(False)
    return connection


class Functions(unittest.TestCase):
    def setUp(self):
        self.db = connect()

    def tearDown(self):
        self.db.close()

    def one(self, sql, *parameters):
        return self.db.execute(sql, parameters).fetchone()[0]

    def test_cases_as_text_and_blob(self):
        for code, check in CASES:
            # A BLOB gives a BLOB, and TEXT of the same bytes (where they are UTF-8) TEXT.
            forms = [(code, code + check.encode())]
            if is_utf8(code):
                forms.append((code.decode(), (code + check.encode()).decode()))
            for value, appended in forms:
                with self.subTest(value=value):
                    self.assertEqual(self.one("SELECT check_digit(?)", value), check)
                    self.assertEqual(self.one("SELECT check_digit_append(?)", value), appended)
                    self.assertEqual(
                        self.one("SELECT check_digit_is_valid(?)", appended), int(check != "?")
                    )

    def test_verifying(self):
        for code, valid in [
            ("", 0),
            ("124", 1),
            ("125", 0),
            ("DE-12*Ab9", 1),
            ("DE-12*ab8", 0),
            ("x?1?", 0),
            ("?", 0),
        ]:
            with self.subTest(code=code):
                self.assertEqual(self.one("SELECT check_digit_is_valid(?)", code), valid)

    def test_null_gives_null(self):
        for function in ("check_digit", "check_digit_is_valid", "check_digit_append"):
            with self.subTest(function=function):
                self.assertIsNone(self.one(f"SELECT {function}(NULL)"))

    def test_every_byte_of_a_blob(self):
        checks = "".join(self.one("SELECT check_digit(?)", bytes([byte])) for byte in range(256))
        self.assertEqual(
            checks,
            "?" * 42
            + "0??0??0246813579"
            + "?" * 7
            + "57902468135790246813579024"
            + "?" * 6
            + "57902468135790246813579024"
            + "?" * 133,
        )
        valid_last = [
            byte
            for byte in range(256)
            if self.one("SELECT check_digit_is_valid(?)", b"12" + bytes([byte]))
        ]
        self.assertEqual(valid_last, [ord("4")])

    def test_other_values_as_their_text(self):
        self.assertEqual(self.one("SELECT check_digit(12)"), "4")
        self.assertEqual(self.one("SELECT check_digit_append(12)"), "124")
        self.assertEqual(self.one("SELECT check_digit_is_valid(124)"), 1)
        self.assertEqual(self.one("SELECT check_digit(1.5)"), "?")

    def test_a_long_text(self):
        code = "12" * 524288
        self.assertEqual(self.one("SELECT check_digit(?)", code), "2")
        self.assertEqual(self.one("SELECT check_digit_is_valid(?)", code + "2"), 1)


class Loading(unittest.TestCase):
    """The module loaded into a connection that has it already."""

    def setUp(self):
        self.db = connect()
        self.db.enable_load_extension(True)

    def tearDown(self):
        self.db.close()

    def test_loaded_again_it_replaces_its_functions(self):
        self.db.load_extension(MODULE)
        self.assertEqual(self.db.execute("SELECT check_digit_append('12')").fetchone(), ("124",))

    def test_loaded_again_while_a_statement_runs_it_says_why_it_cannot(self):
        # SQLite replaces no function while a statement runs: load_extension() in SQL runs in one.
        running = self.db.execute("SELECT 1 UNION ALL SELECT 2")
        next(running)
        for way, load in [
            ("in SQL", lambda: self.db.execute("SELECT load_extension(?)", (MODULE,))),
            ("through the C API", lambda: self.db.load_extension(MODULE)),
        ]:
            with self.subTest(way), self.assertRaises(sqlite3.OperationalError) as raised:
                load()
            self.assertRegex(
                str(raised.exception),
                r"^error during initialization: checkdigit: cannot define check_digit\(\), .*: "
                r"unable to delete/modify user-function due to active statements$",
            )
        self.assertEqual(self.db.execute("SELECT check_digit('12')").fetchone(), ("4",))


class InTables(unittest.TestCase):
    """Where codes are stored, also in a schema that is not trusted, which takes only innocuous
    functions."""

    def setUp(self):
        self.db = connect()
        self.db.execute("PRAGMA trusted_schema = OFF")

    def tearDown(self):
        self.db.close()

    def test_check_constraint_rejects_a_wrong_code_and_keeps_the_good_ones(self):
        self.db.execute("CREATE TABLE article (code TEXT CHECK (check_digit_is_valid(code)))")
        self.db.executemany("INSERT INTO article VALUES (?)", [("DE-12*ab9",), ("123455",)])
        for wrong in ("DE-12*ab8", "", "1ä?", b"12\x004"):
            with self.subTest(wrong=wrong), self.assertRaises(sqlite3.IntegrityError):
                self.db.execute("INSERT INTO article VALUES (?)", (wrong,))
        self.assertEqual(
            self.db.execute("SELECT code FROM article ORDER BY code").fetchall(),
            [("123455",), ("DE-12*ab9",)],
        )

    def test_an_integer_column_turns_a_code_into_a_number_that_passes_the_check(self):
        # The warning of checkdigit-sql(7): INTEGER affinity stores '0124' as 124, which ends in
        # its check character, though '0124' does not.
        self.db.execute("CREATE TABLE article (code INTEGER CHECK (check_digit_is_valid(code)))")
        self.db.execute("INSERT INTO article VALUES ('0124')")
        self.assertEqual(
            self.db.execute("SELECT code, typeof(code) FROM article").fetchall(), [(124, "integer")]
        )
        self.assertEqual(self.db.execute("SELECT check_digit_is_valid('0124')").fetchone(), (0,))

    def test_generated_column(self):
        self.db.execute(
            "CREATE TABLE customer (number TEXT, code TEXT"
            " GENERATED ALWAYS AS (check_digit_append(number)) STORED)"
        )
        self.db.execute("INSERT INTO customer (number) VALUES ('4711')")
        self.db.execute("UPDATE customer SET number = '4712'")
        self.assertEqual(self.db.execute("SELECT code FROM customer").fetchall(), [("47129",)])

    def test_index_serves_a_query(self):
        self.db.execute("CREATE TABLE item (number TEXT)")
        self.db.executemany("INSERT INTO item VALUES (?)", ((str(n),) for n in range(1, 10001)))
        self.db.execute("CREATE INDEX item_code ON item (check_digit_append(number))")
        query = "SELECT number FROM item WHERE check_digit_append(number) = '47118'"
        plan = " ".join(row[3] for row in self.db.execute("EXPLAIN QUERY PLAN " + query))
        self.assertIn("USING INDEX item_code", plan)
        self.assertEqual(self.db.execute(query).fetchall(), [("4711",)])


if __name__ == "__main__":
    unittest.main()
