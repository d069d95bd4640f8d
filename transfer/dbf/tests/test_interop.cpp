// Files exchanged with other dBase writers and readers (packages in scripts/deps/dbf.txt).
#include "helpers.h"

#include "common/ansi.h"

#include <cstdio>

using namespace dbftest;
using vesk::TXBase;

namespace {

// Returns what the command prints to standard output; callers add 2>&1 to see errors too. A
// failing exit status is appended to the text, so a comparison with the expected output also fails
// for a command that printed the right thing and then failed.
std::string run(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = pclose(p);
    if (rc != 0)
        out += "\n(exit status " + std::to_string(rc) + ")";
    return out;
}

// Debian's interpreter: the package installs the module there, not for other pythons on PATH.
const std::string kPython = "/usr/bin/python3";

bool have(const std::string &tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

class Interop : public TempDir {};

TEST_F(Interop, DbfreadReadsOurFile)
{
    // An import that works prints nothing and exits with 0, so an empty result means the module is
    // there.
    ASSERT_TRUE(have(kPython) && run(kPython + " -c 'import dbfread' 2>&1").empty())
        << "python3-dbfread is missing: install the packages of scripts/deps/dbf.txt";
    // The script decodes the file as cp1250 with strict errors, so the table has to be written in
    // that code page for "Šček" to come back.
    vesk::setAnsiCodePage(vesk::CodePage::Windows1250);
    const std::string file = path("OUT.DBF");
    ASSERT_TRUE(TXBase().DBFCreate(file, {"KODA=C10", "ZNESEK=N12,2", "KOLICINA=N6", "DATUM=D", "OK=L", "OPIS=M"}));
    // Done before Open, so the table is opened with its memo flag set and the memo file in place.
    announceMemo(file, path("OUT.DBT"));
    {
        TXBase t;
        t.SetFilename(file);
        t.Open();
        const std::vector<std::vector<std::string>> rows = {
            {"Šček", "1234.50", "7", "20240305", "T"},
            {"gone", "1.00", "1", "20000101", "F"},
            {"", "-0.25", "-42", "19991231", "F"},
        };
        for (const auto &row : rows) {
            t.AppendBlank();
            t.UpdFieldStr("KODA", row[0]);
            t.UpdFieldNum("ZNESEK", std::stod(row[1]));
            t.UpdFieldInt("KOLICINA", std::stoll(row[2]));
            t.UpdFieldStr("DATUM", row[3]);
            t.UpdFieldStr("OK", row[4]);
            // The long memo has 700 + 6 = 706 characters, more than one 512-byte block, so the
            // reader must follow it into a second one. The script prints the last five characters
            // and the length: "konec:706", and "ratko:6" for the short memo.
            t.UpdateMemoData(6, row[0] == "Šček" ? std::string(700, 'm') + " konec" : "kratko");
            t.Post();
        }
        t.GotoRecord(2);
        // No Post follows, so Close has to write the deletion mark. The script's first line, "2
        // 1", checks it: two live records and one deleted.
        t.SetDeleted(true);
        t.Close();
    }
    const std::string script =
        "import dbfread, sys\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp1250', char_decode_errors='strict')\n"
        "print(len(t.records), len(t.deleted))\n"
        "for r in t:\n"
        "    v = list(r.values())\n"
        "    v[5] = v[5][-5:] + ':' + str(len(v[5]))\n"
        "    print('|'.join(str(x) for x in v))\n";
    writeBytes(path("read.py"), std::vector<std::uint8_t>(script.begin(), script.end()));
    EXPECT_EQ(run("PYTHONIOENCODING=utf-8 " + kPython + " " + path("read.py") + " " + file + " 2>&1"),
              "2 1\n"
              "Šček|1234.5|7|2024-03-05|True|konec:706\n"
              "|-0.25|-42|1999-12-31|False|ratko:6\n");
}

TEST_F(Interop, ShapelibFileReadsHere)
{
    ASSERT_TRUE(have("dbfcreate") && have("dbfadd"))
        << "shapelib's dbfcreate/dbfadd are missing: install the packages of scripts/deps/dbf.txt";
    const std::string base = path("shp");
    // The empty result stands for success: neither tool may print anything or fail.
    ASSERT_EQ(run("cd " + dir.string() + " && dbfcreate shp -s NAME 10 -n NUM 10 2 -n CNT 5 0 && dbfadd shp Abc 12.5 7 "
                  "&& dbfadd shp 'two words' -3.25 0 2>&1"),
              "");
    TXBase t;
    t.SetFilename(base + ".dbf");
    t.Open();
    ASSERT_EQ(t.RecordCount(), 2u);
    ASSERT_EQ(t.FieldCount(), 3);
    EXPECT_EQ(t.GetFieldDecimals(2), 2);
    EXPECT_EQ(t.GetFieldByName("NAME"), "Abc");
    EXPECT_DOUBLE_EQ(t.GetFieldNum("NUM"), 12.5);
    EXPECT_EQ(t.GetFieldInt("CNT"), 7);
    t.GotoNext();
    EXPECT_EQ(t.GetFieldByName("NAME"), "two words");
    // A number read as text keeps the blanks that align it: five blanks and "-3.25" fill the width
    // of 10.
    EXPECT_EQ(t.GetFieldByName("NUM"), "     -3.25");
    t.GotoNext();
    EXPECT_TRUE(t.Eof());
    // Appending over shapelib's end-of-file byte keeps the file readable by both.
    t.AppendBlank();
    t.PutFieldByName("NAME", "tri");
    // Closes without a Post, so the new record's name reaches the file through Close alone.
    t.Close();
    // Searches for the new name only, so the test does not depend on how dbfdump lays out its
    // output.
    EXPECT_NE(run("dbfdump " + base + ".dbf 2>&1").find("tri"), std::string::npos);
}

} // namespace
