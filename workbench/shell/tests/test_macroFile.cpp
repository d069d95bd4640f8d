// The keyboard macro file: what the reader makes of lines, and round trips.
#include "shell/macroFile.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

QStringList heads(const QList<Macro> &ms)
{
    QStringList out;
    for (const Macro &m : ms)
        out << m.head;
    return out;
}

// A macro with no lines and one with a single empty line both give an empty string here, so these
// lists can't tell the two apart.
QStringList bodies(const QList<Macro> &ms)
{
    QStringList out;
    for (const Macro &m : ms)
        out << m.body();
    return out;
}

} // namespace

TEST(MacroFile, ReadsLines)
{
    struct Case {
        const char *why;
        const char *text;
        QStringList keys, keyBodies, titles, popupBodies;
    } cases[] = {
        {"empty file", "", {}, {}, {}, {}},
        {"lines before the first header belong to nothing", "junk\r\n\r\n#a\r\nx\r\n", {"a"}, {"x"}, {}, {}},
        {"rest of a shortcut header is ignored", "#abc\r\nbody\r\n", {"a"}, {"body"}, {}, {}},
        {"body lines joined with CR LF, empty ones kept", "/T\r\na\r\n\r\nb\r\n", {}, {}, {"T"}, {"a\r\n\r\nb"}},
        {"LF-only file", "#k\nv1\nv2\n/P\nq\n", {"k"}, {"v1\r\nv2"}, {"P"}, {"q"}},
        {"no final line end", "/P\nq", {}, {}, {"P"}, {"q"}},
        {"title is characters 2 to 51", "/0123456789012345678901234567890123456789012345678901234\r\n", {}, {},
         {"01234567890123456789012345678901234567890123456789"}, {""}},
        {"body lines that start with / or # are headers", "#a\r\n#b\r\n/c\r\n", {"a", "b"}, {"", ""}, {"c"}, {""}},
        {"a lone # has a blank key", "#\r\nx\r\n", {" "}, {"x"}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const MacroFile f = readMacroFile(QString::fromUtf8(c.text));
        EXPECT_EQ(heads(f.shortcuts), c.keys);
        EXPECT_EQ(bodies(f.shortcuts), c.keyBodies);
        EXPECT_EQ(heads(f.popups), c.titles);
        EXPECT_EQ(bodies(f.popups), c.popupBodies);
    }
}

// The inputs must already be in the writer's own form: CR LF ends, shortcuts before popups,
// one-character shortcut headers and titles of at most 50 characters. A header such as "#abc"
// would come back as "#a" and fail the comparison.
TEST(MacroFile, WrittenFilesReadAndWriteBackByteForByte)
{
    // The second text puts a popup without lines next to one with a single empty line. Their
    // bodies are equal, so only the byte comparison shows that the reader and writer keep them
    // distinct.
    const char *files[] = {
        "#a\r\nselect * from dual\r\n/First popup\r\nbody one\r\n/Second popup\r\nline 1\r\nline 2\r\n",
        "#x\r\n/empty body popup\r\n/one empty line\r\n\r\n",
        "#1\r\n\r\n\r\n#2\r\nš č ž\r\n",
    };
    for (const char *text : files) {
        SCOPED_TRACE(text);
        EXPECT_EQ(writeMacroFile(readMacroFile(QString::fromUtf8(text))), QString::fromUtf8(text));
    }
}

TEST(MacroFile, WriterPutsShortcutsFirstAndKeepsEveryMacro)
{
    MacroFile f;
    // 27 is more than the 25 popups that parseMacros holds, so this shows that reading and writing
    // the file don't share that limit.
    for (int i = 0; i < 27; ++i)
        f.popups.append({QStringLiteral("p%1").arg(i), {QStringLiteral("b%1").arg(i)}});
    f.shortcuts.append({QStringLiteral("k"), {QStringLiteral("v")}});
    const QString text = writeMacroFile(f);
    EXPECT_TRUE(text.startsWith(QLatin1String("#k\r\nv\r\n/p0\r\nb0\r\n")));
    EXPECT_EQ(readMacroFile(text).popups.size(), 27);
}

// The same argument gives two results, depending on the current text. While the body is already
// empty, setBody with an empty string leaves the single empty line in place; after "a\r\nb" it is
// a change and leaves no lines at all.
TEST(MacroFile, SetBodyKeepsLinesOfAnUnchangedText)
{
    Macro m{QStringLiteral("k"), {QString()}};
    m.setBody(QString());  // same text: the one empty line stays
    EXPECT_EQ(m.lines, QStringList{QString()});
    m.setBody(QStringLiteral("a\r\nb"));
    EXPECT_EQ(m.lines, QStringList({"a", "b"}));
    m.setBody(QString());
    EXPECT_TRUE(m.lines.isEmpty());
}
