// Mivonel — the text of a profile (INI) file, without a file: values found, decoded and encoded,
// the charset judged, keys written into the text, the file's bytes in their code units.
#include "platform/core/inifile.h"
#include "testcore.h"

#include <QTest>

using namespace platform;
using testsupport::utf16;

namespace {

// Most rows look up or write this section. Lookups ignore the case of its name, so a file may
// spell it [message1], and a missing section is appended as [Message1].
const QString Section = QStringLiteral("Message1");

// Byte strings with NUL bytes inside.
template <std::size_t N> QByteArray bytes(const char (&text)[N])
{
    // N counts the literal's closing NUL, so N - 1 is the real length. Passing it keeps the inner
    // NULs, where a construction from the pointer alone would stop at the first: bytes("a\0b") has
    // N = 4 and gives three bytes.
    return QByteArray(text, N - 1);
}

// A UTF-16 file's bytes from a literal of its code units.
template <std::size_t N> QByteArray le(const char16_t (&units)[N])
{
    return utf16(units, false);
}
template <std::size_t N> QByteArray be(const char16_t (&units)[N])
{
    return utf16(units, true);
}

} // namespace

// Table columns of these types and QFETCH need them known to Qt's meta-type system. The macro has
// to stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(platform::ini::Encoding)
Q_DECLARE_METATYPE(platform::ini::Charset)

class tst_IniText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot first, then findValue() once for each row. The values of a row must
    // follow the order of the columns, and "found" tells an absent key from one whose value is
    // empty.
    void findValue_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QByteArray>("value");

        const QString s = Section;
        QTest::newRow("plain") << QByteArray("[Message1]\nText=hello\n") << s << "Text" << true
                               << QByteArray("hello");
        QTest::newRow("names ignore case") << QByteArray("[MESSAGE1]\ntext=hello\n") << "message1"
                                           << "TEXT" << true << QByteArray("hello");
        // C3 9C and C3 BC are the two cases of one letter, as are C3 A4 and C3 84, so names must
        // be decoded before they are compared. Folding ASCII letters byte by byte would miss both.
        QTest::newRow("UTF-8 names ignore case")
            << QByteArray("[Nachricht\xc3\x9c]\n\xc3\xa4nderung=ja\n")
            << QString::fromUtf8("nachricht\xc3\xbc") << QString::fromUtf8("\xc3\x84nderung")
            << true << QByteArray("ja");
        // C9 opens a two-byte UTF-8 sequence, but "]" cannot continue it, so the name is read as
        // Windows-1252, where C9 is the capital of U+00E9.
        QTest::newRow("Windows-1252 names ignore case")
            << QByteArray("[Caf\xc9]\nK=1\n") << QString::fromUtf8("caf\xc3\xa9") << "k" << true
            << QByteArray("1");
        // Spaces and tabs go from both edges of the key and the value, while the two spaces inside
        // the value stay. The CR belongs to the line ending and not to the value.
        QTest::newRow("blanks around key and value")
            << QByteArray("[Message1]\n \tText \t= \t two  words \t\r\n") << s << "Text" << true
            << QByteArray("two  words");
        QTest::newRow("blanks around section name")
            << QByteArray("  [ Message1 ] \nText=x\n") << s << "Text" << true << QByteArray("x");
        QTest::newRow("value after the first equals sign")
            << QByteArray("[Message1]\nText=a=b\n") << s << "Text" << true << QByteArray("a=b");
        QTest::newRow("long value read whole")
            << QByteArray("[Message1]\nText=" + QByteArray(5000, 'x')) << s << "Text" << true
            << QByteArray(5000, 'x');
        // An existing key with nothing after the equals sign is found and gives an empty value. A
        // caller can so tell it from a missing key, which gives no value at all.
        QTest::newRow("empty value")
            << QByteArray("[Message1]\nText=\nType=1") << s << "Text" << true << QByteArray("");
        QTest::newRow("quotes kept")
            << QByteArray("[Message1]\nText=\"q\"\n") << s << "Text" << true << QByteArray("\"q\"");
        // The three mark bytes have to be passed over before the first line is parsed, or the line
        // would not begin with "[" and the section would be missed.
        QTest::newRow("BOM, section on the first line")
            << QByteArray("\xef\xbb\xbf[Message1]\r\nText=yes\r\n") << s << "Text" << true
            << QByteArray("yes");
        QTest::newRow("CR line endings")
            << QByteArray("[Other]\rText=no\r[Message1]\rType=1\rText=yes\r") << s << "Text" << true
            << QByteArray("yes");
        QTest::newRow("mixed line endings")
            << QByteArray("[Other]\r\nText=no\n[Message1]\rType=1\r\nText=yes") << s << "Text"
            << true << QByteArray("yes");
        // Only CR followed by LF is one ending. Here the LF ends the header and the CR ends an
        // empty line, so Text still starts a line of its own.
        QTest::newRow("LF CR is two line endings")
            << QByteArray("[Message1]\n\rText=yes\n\r") << s << "Text" << true << QByteArray("yes");
        QTest::newRow("comment skipped")
            << QByteArray("[Message1]\n;Text=no\n  ; Text=no\nText=yes\n") << s << "Text" << true
            << QByteArray("yes");
        QTest::newRow("first key wins")
            << QByteArray("[Message1]\nText=1\ntext=2\n") << s << "Text" << true << QByteArray("1");
        // NULs neither end the search nor cut the value: the lines holding them are passed over
        // like other lines without a key, and the value comes back as three bytes.
        QTest::newRow("NUL bytes")
            << bytes("[Message1]\n\0\0junk\0\nText=a\0b\n") << s << "Text" << true << bytes("a\0b");
        QTest::newRow("key of another section")
            << QByteArray("[Other]\nText=no\n[Message1]\nType=1\n") << s << "Text" << false
            << QByteArray();
        QTest::newRow("key before any section")
            << QByteArray("Text=no\n[Message1]\n") << s << "Text" << false << QByteArray();
        // The second header names the same section, since case is ignored, but the search does not
        // go on into it. A key that stands only there counts as missing.
        QTest::newRow("only the first section of a name counts")
            << QByteArray("[Message1]\nType=1\n[message1]\nText=no\n") << s << "Text" << false
            << QByteArray();
        QTest::newRow("longer key")
            << QByteArray("[Message1]\nTextColor=red\n") << s << "Text" << false << QByteArray();
        QTest::newRow("longer section")
            << QByteArray("[Message10]\nText=no\n") << s << "Text" << false << QByteArray();
        QTest::newRow("line without equals sign")
            << QByteArray("[Message1]\nText\n") << s << "Text" << false << QByteArray();
        QTest::newRow("section missing")
            << QByteArray("[Other]\nText=no\n") << s << "Text" << false << QByteArray();
        QTest::newRow("empty content") << QByteArray() << s << "Text" << false << QByteArray();
        QTest::newRow("BOM only") << QByteArray("\xef\xbb\xbf") << s << "Text" << false
                                  << QByteArray();
    }

    void findValue()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(bool, found);
        QFETCH(QByteArray, value);
        const std::optional<QByteArray> result = ini::findValue(content, section, key);
        QCOMPARE(result.has_value(), found);
        // Without a result there is nothing to dereference, so the value column of the rows not
        // found is never compared.
        if (found)
            QCOMPARE(*result, value);
    }

    void decodeValue_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("text");
        // A code point past U+FFFF takes two UTF-16 units, here D83D DE00, so the expected text is
        // built from UCS-4. In UTF-8 it is the four bytes F0 9F 98 80.
        const char32_t emoji = 0x1F600;
        QTest::newRow("ASCII") << QByteArray("Hello") << "Hello";
        QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9") << QStringLiteral("Caf\u00e9");
        QTest::newRow("UTF-8 four bytes")
            << QByteArray("\xf0\x9f\x98\x80") << QString::fromUcs4(&emoji, 1);
        // E9 would open a three-byte UTF-8 sequence, but nothing follows it. One such fault makes
        // the whole value read as Windows-1252.
        QTest::newRow("Windows-1252 letter")
            << QByteArray("Caf\xe9") << QStringLiteral("Caf\u00e9");
        // In this range Windows-1252 differs from Latin-1: 80 is the euro sign U+20AC and not the
        // control U+0080. A plain Latin-1 conversion would fail here.
        QTest::newRow("Windows-1252 0x80 to 0x9F")
            << QByteArray("\x80\x85\x8a\x91\x92\x93\x94\x96\x97\x99\x9f")
            << QStringLiteral("\u20ac\u2026\u0160\u2018\u2019\u201c\u201d\u2013\u2014\u2122\u0178");
        // The five bytes without a character become the controls of the same number, so no byte is
        // lost in reading. encodeWindows1252 turns them back the same way.
        QTest::newRow("unassigned Windows-1252 bytes")
            << QByteArray("\x81\x8d\x8f\x90\x9d")
            << QStringLiteral("\u0081\u008d\u008f\u0090\u009d");
        // C0 AF would be "/" (2F) spread over two bytes, which UTF-8 forbids. The decoder has to
        // be strict and read both bytes as Windows-1252.
        QTest::newRow("overlong form") << QByteArray("\xc0\xaf") << QStringLiteral("\u00c0\u00af");
        // ED A0 80 works out to U+D800, a surrogate, which UTF-8 may not carry. The bytes are read
        // one by one instead, the last of them as the euro sign.
        QTest::newRow("encoded surrogate")
            << QByteArray("\xed\xa0\x80") << QStringLiteral("\u00ed\u00a0\u20ac");
        QTest::newRow("sequence cut at the end")
            << QByteArray("ab\xe2\x82") << QStringLiteral("ab\u00e2\u201a");
        // F4 90 80 80 works out to 0x110000, one more than the highest code point, so it is no
        // UTF-8 although its lead and continuation bytes have the right shape.
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\u00f4\u0090\u20ac\u20ac");
        QTest::newRow("NUL kept") << bytes("a\0b") << QStringView(u"a\0b", 3).toString();
        QTest::newRow("empty") << QByteArray() << QString();
        // QString::fromUtf8 drops a leading EF BB BF, so the decoder must not lose it that way. A
        // value starts in the middle of a file, where these bytes are an ordinary character.
        QTest::newRow("a leading U+FEFF is text, not a mark to drop")
            << QByteArray("\xef\xbb\xbfx") << QStringLiteral("\uFEFFx");
    }

    void decodeValue()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, text);
        QCOMPARE(ini::decodeValue(raw), text);
    }

    void encodeValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("raw");
        // Each CR and each LF becomes a caret of its own, which keeps the value on one line. The
        // step cannot be undone, as a caret already in the text is written unchanged.
        QTest::newRow("CR LF gives two carets") << "a\r\nb" << QByteArray("a^^b");
        QTest::newRow("lone CR and LF") << "a\rb\nc" << QByteArray("a^b^c");
        QTest::newRow("caret kept") << "a^b" << QByteArray("a^b");
        QTest::newRow("UTF-8") << QStringLiteral("Caf\u00e9\u20ac")
                               << QByteArray("Caf\xc3\xa9\xe2\x82\xac");
        // The two units must be joined before encoding. Taken one at a time, each would be a lone
        // surrogate and come out as EF BF BD.
        QTest::newRow("a surrogate pair is one character")
            << QStringLiteral("\U0001F600") << QByteArray("\xf0\x9f\x98\x80");
        // UTF-8 has no form for them; the file keeps no bytes that would not read as UTF-8.
        QTest::newRow("unpaired surrogates written as U+FFFD")
            << QString(QChar(0xDC00)) + QChar(0xD83D) + u'x' + QChar(0xDBFF)
            << QByteArray("\xef\xbf\xbd\xef\xbf\xbd"
                          "x\xef\xbf\xbd");
    }

    void encodeValue()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, raw);
        QCOMPARE(ini::encodeValue(value), raw);
    }

    // A big value that the encoder is given to keep is encoded in parts from its end, each cut off
    // as it goes: the bytes are those of the whole, wherever a pair or a lone surrogate falls.
    void encodeValueTakenInParts_data()
    {
        QTest::addColumn<QString>("value");
        constexpr qsizetype Part = ini::EncodedPart;
        // The text spans two whole parts and 17 units more, so parts taken from the end meet more
        // than one cut and leave a short rest. The sizes follow EncodedPart if it changes.
        const qsizetype size = 2 * Part + 17;
        const qsizetype cut = size - Part; // the first cut, from the end
        // Fills the text with "a" and writes the given units over it from the index on. Starting
        // at cut - 1 puts the first unit just before the cut and the second just after it.
        const auto with = [&](qsizetype at, std::initializer_list<char16_t> units) {
            QString value(size, u'a');
            for (const char16_t unit : units)
                value[at++] = QChar(unit);
            return value;
        };
        QTest::newRow("ASCII") << QString(size, u'a');
        // The high surrogate is at cut - 1 and the low one at cut. Splitting there would give EF
        // BF BD twice in place of one four-byte sequence, so the encoder has to keep the pair
        // together.
        QTest::newRow("a pair across the first cut") << with(cut - 1, {0xD83D, 0xDE00});
        QTest::newRow("a lone high surrogate before the cut") << with(cut - 1, {0xD83D, u'b'});
        QTest::newRow("a lone low surrogate after the cut") << with(cut - 1, {u'b', 0xDE00});
        // The first high surrogate stands alone and becomes U+FFFD, while the second pairs with
        // the low one beyond the cut. Looking only at whether a high surrogate comes before the
        // cut is not enough to pair them rightly.
        QTest::newRow("two high surrogates, then a low one, across the cut")
            << with(cut - 2, {0xD83D, 0xD83D, 0xDE00});
        QTest::newRow("line breaks") << with(cut - 1, {u'\r', u'\n', u'\n'});
        // One repeat is 5 UTF-16 units, as the emoji takes two, and 2 + 3 + 4 + 1 = 10 bytes of
        // UTF-8. The result therefore has twice as many bytes as the text has units.
        QTest::newRow("characters of two, three and four bytes throughout")
            << QStringLiteral("\u00E9\u20AC\U0001F600x").repeated(size / 5);
    }

    void encodeValueTakenInParts()
    {
        QFETCH(QString, value);
        // A deep copy through the pointer and size, as a plain QString copy would share the
        // buffer. If the encoder changed that buffer, a sharing copy would change with it and the
        // last comparison would prove nothing.
        const QString original(value.constData(), value.size());
        // The const argument cannot be taken over, so this is the reference result that both moved
        // calls below must match.
        const QByteArray whole = ini::encodeValue(std::as_const(value));
        // QFETCH leaves value sharing its data with the test table, so moving value itself would
        // not hand over a buffer of its own. This copy has one owner, which lets the encoder cut
        // it down; it is not read after the move.
        QString taken(original.constData(), original.size());
        QCOMPARE(ini::encodeValue(std::move(taken)), whole);
        // Held elsewhere too, it is encoded whole, and what holds it keeps it.
        QString shared = value;
        QCOMPARE(ini::encodeValue(std::move(shared)), whole);
        QCOMPARE(value, original);
    }

    void encodeWindows1252_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QByteArray>("raw");
        QTest::newRow("ASCII, line breaks as carets")
            << "a\r\nb\nc" << true << QByteArray("a^^b^c");
        // The literal is split after \xdf because a hex escape takes in every hex digit that
        // follows, and "e" is one. Other literals in these tables are split for the same reason.
        QTest::newRow("Latin-1 letters") << QStringLiteral("Gr\u00fc\u00dfe, Caf\u00e9") << true
                                         << QByteArray("Gr\xfc\xdf"
                                                       "e, Caf\xe9");
        QTest::newRow("the letters of 0x80 to 0x9F")
            << QStringLiteral("\u20ac\u201a\u0192\u2026\u0160\u2018\u2122\u0153\u017e\u0178")
            << true << QByteArray("\x80\x82\x83\x85\x8a\x91\x99\x9c\x9e\x9f");
        QTest::newRow("the five unassigned bytes, as they are read")
            << QStringLiteral("\u0081\u008d\u008f\u0090\u009d") << true
            << QByteArray("\x81\x8d\x8f\x90\x9d");
        // C3 A9 alone is valid UTF-8, but the later FC is not, so the whole value will be read
        // back as Windows-1252 and may be written.
        QTest::newRow("UTF-8 among other bytes stays Windows-1252")
            << QStringLiteral("\u00c3\u00a9 \u00fc") << true << QByteArray("\xc3\xa9 \xfc");
        QTest::newRow("a character it lacks")
            << QStringLiteral("ok \u2713") << false << QByteArray();
        // Byte 80 is read as the euro sign, so no byte would give U+0080 back. The encoder reports
        // failure and does not write another character.
        QTest::newRow("a control that 0x80 is not read as")
            << QStringLiteral("\u0080") << false << QByteArray();
        // The text would become C3 A9, which decodeValue reads as the single character U+00E9.
        // Having a byte for every character is not enough: the bytes must also read back as the
        // same text.
        QTest::newRow("bytes that would be read as UTF-8")
            << QStringLiteral("\u00c3\u00a9") << false << QByteArray();
        QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) << false << QByteArray();
    }

    void encodeWindows1252()
    {
        QFETCH(QString, value);
        QFETCH(bool, fits);
        QFETCH(QByteArray, raw);
        const std::optional<QByteArray> bytes = ini::encodeWindows1252(value);
        QCOMPARE(bytes.has_value(), fits);
        if (fits) {
            QCOMPARE(*bytes, raw);
            // Whatever the encoder accepts must decode to the same text, apart from the line
            // breaks turned into carets. The replacing is done on a copy, since QString::replace
            // changes the string it is called on.
            QCOMPARE(ini::decodeValue(*bytes),
                     QString(value).replace("\r", "^").replace("\n", "^"));
        }
    }

    // A large file's encoding is judged as a whole, wherever its characters of several bytes fall.
    void charsetOfALargeFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<ini::Charset>("charset");
        // Sequences of one to four bytes in turn, so that every length meets every alignment.
        const QByteArray mixed = QStringLiteral("a\u00e9\u20ac\U0001F600").toUtf8().repeated(20000);
        QByteArray flipped = mixed;
        // The content ends in F0 9F 98 80, so size - 3 is the 9F right after the last lead byte. A
        // check that stops early or samples the content would miss it.
        flipped[flipped.size() - 3] = 'x'; // a lead byte followed by a letter
        QByteArray cut = mixed;
        // Drops the final 80 and leaves F0 9F 98, a sequence that is right as far as it goes but
        // incomplete. The check must not accept an unfinished sequence at the end.
        cut.chop(1);
        QTest::newRow("all of it UTF-8") << mixed << ini::Charset::Utf8;
        QTest::newRow("one bad byte near the end") << flipped << ini::Charset::Windows1252;
        QTest::newRow("a sequence cut at the end") << cut << ini::Charset::Windows1252;
        QTest::newRow("a Windows-1252 letter after much UTF-8")
            << mixed + QByteArray("\xe9") << ini::Charset::Windows1252;
    }

    void charsetOfALargeFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(ini::Charset, charset);
        QCOMPARE(ini::charsetOf(content), charset);
    }

    void updateValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<IniEntries>("entries");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("replaced in place, the rest kept")
            << QByteArray(
                   "; by hand\r\n[Other]\r\nText=keep\r\n\r\n[Message1]\r\nText=old\r\nType=1\r\n")
            << IniEntries{{"Text", "new"}}
            << QByteArray(
                   "; by hand\r\n[Other]\r\nText=keep\r\n\r\n[Message1]\r\nText=new\r\nType=1\r\n");
        // Only the bytes of the old value are replaced. The indent, the blanks around the equals
        // sign, the blank before the line ending and the lower-case keys stay as they were.
        QTest::newRow("only the value changes, the key keeps the file's spelling")
            << QByteArray("[message1]\n  text = old value \nbuttons=OK\n")
            << IniEntries{{"Text", "v"}, {"Buttons", "YESNO"}}
            << QByteArray("[message1]\n  text = v \nbuttons=YESNO\n");
        // The new value goes directly after the equals sign and the blanks that stood there end up
        // behind it: "Type= \t" becomes "Type=1 \t".
        QTest::newRow("an empty value is filled where it was")
            << QByteArray("[Message1]\nText=\nType= \t\r\n")
            << IniEntries{{"Text", "a"}, {"Type", "1"}}
            << QByteArray("[Message1]\nText=a\nType=1 \t\r\n");
        // The new line goes after the last key of the section and not at its end, so the empty
        // line and the comment before [Other] stay below it.
        QTest::newRow("missing key after the section's last key")
            << QByteArray("[Message1]\nText=a\nType=1\n\n; end\n[Other]\nX=1\n")
            << IniEntries{{"Delay", "TRUE"}}
            << QByteArray("[Message1]\nText=a\nType=1\nDelay=TRUE\n\n; end\n[Other]\nX=1\n");
        // With no key to follow, the new line goes right under the header, ahead of any comment.
        QTest::newRow("missing key in a section without keys")
            << QByteArray("[Message1]\n; nothing yet\n[Other]\n") << IniEntries{{"Time", "5"}}
            << QByteArray("[Message1]\nTime=5\n; nothing yet\n[Other]\n");
        QTest::newRow("commented key is no key")
            << QByteArray("[Message1]\n;Text=old\n") << IniEntries{{"Text", "new"}}
            << QByteArray("[Message1]\nText=new\n;Text=old\n");
        QTest::newRow("longer key is another key")
            << QByteArray("[Message1]\nTextColor=red\n") << IniEntries{{"Text", "a"}}
            << QByteArray("[Message1]\nTextColor=red\nText=a\n");
        QTest::newRow("key before any section is not the section's")
            << QByteArray("Text=stray\n[Message1]\n") << IniEntries{{"Text", "a"}}
            << QByteArray("Text=stray\n[Message1]\nText=a\n");
        QTest::newRow("missing section appended")
            << QByteArray("[Other]\r\nX=1\r\n") << IniEntries{{"Text", "a"}, {"Type", "1"}}
            << QByteArray("[Other]\r\nX=1\r\n[Message1]\r\nText=a\r\nType=1\r\n");
        // The last line is first given an ending, or the header would be joined to it as
        // "X=1[Message1]". That ending, like those of the new lines, is the CR LF already used in
        // the content.
        QTest::newRow("missing section after a last line without ending")
            << QByteArray("[Other]\r\nX=1") << IniEntries{{"Text", "a"}}
            << QByteArray("[Other]\r\nX=1\r\n[Message1]\r\nText=a\r\n");
        // With no line ending in the content to copy, new lines end in LF.
        QTest::newRow("empty content")
            << QByteArray() << IniEntries{{"Text", "a"}} << QByteArray("[Message1]\nText=a\n");
        QTest::newRow("BOM only") << QByteArray("\xef\xbb\xbf") << IniEntries{{"Text", "a"}}
                                  << QByteArray("\xef\xbb\xbf[Message1]\nText=a\n");
        // EF BB BF is a byte order mark only at the very start of the content. Here it begins a
        // key, and a second update must find that key and not add it again.
        QTest::newRow("a key that begins with U+FEFF, found again")
            << QByteArray("[Message1]\nType=1\n")
            << IniEntries{{QChar(0xFEFF) + QString("Text"), "x"}}
            << QByteArray("[Message1]\nType=1\n\xef\xbb\xbfText=x\n");
        // Each edge is handled on its own: a new value with blanks at an edge replaces the old
        // blanks there, otherwise they stay. "2 " therefore keeps the two spaces before it. If the
        // old blanks were kept beside the new ones, every repeated update would make the line
        // longer.
        QTest::newRow("blanks at a value's edges take those beside the old value")
            << QByteArray("\xef\xbb\xbf[Other]\nText=x\n[Message1]\nText = old \nType=  1\n")
            << IniEntries{{"Text", "  padded\t"}, {"Type", "2 "}}
            << QByteArray("\xef\xbb\xbf[Other]\nText=x\n[Message1]\nText =  padded\t\nType=  2 \n");
        QTest::newRow("BOM kept, section on the first line")
            << QByteArray("\xef\xbb\xbf[Message1]\r\nText=old\r\n") << IniEntries{{"Text", "new"}}
            << QByteArray("\xef\xbb\xbf[Message1]\r\nText=new\r\n");
        QTest::newRow("CR line endings")
            << QByteArray("[Message1]\rText=old\r") << IniEntries{{"Text", "new"}, {"Type", "2"}}
            << QByteArray("[Message1]\rText=new\rType=2\r");
        // The first ending in the content is CR LF, so the added line takes it, and so does the
        // old last line, which had none. Lines that already have an ending keep their own.
        QTest::newRow("mixed line endings kept, new lines take the first")
            << QByteArray("[Message1]\r\nText=old\nType=1\rDelay=TRUE")
            << IniEntries{{"Type", "3"}, {"Buttons", "OK"}}
            << QByteArray("[Message1]\r\nText=old\nType=3\rDelay=TRUE\r\nButtons=OK\r\n");
        QTest::newRow("header as the last line without ending")
            << QByteArray("[Message1]") << IniEntries{{"Text", "a"}}
            << QByteArray("[Message1]\nText=a\n");
        QTest::newRow("only the first of two sections")
            << QByteArray("[Message1]\nText=1\n[Message1]\nText=2\n")
            << IniEntries{{"Text", "x"}, {"Type", "1"}}
            << QByteArray("[Message1]\nText=x\nType=1\n[Message1]\nText=2\n");
        QTest::newRow("only the first of two keys")
            << QByteArray("[Message1]\nText=1\nText=2\n") << IniEntries{{"Text", "x"}}
            << QByteArray("[Message1]\nText=x\nText=2\n");
        QTest::newRow("UTF-8 key name ignores case") << QByteArray("[Message1]\n\xc3\x9c"
                                                                   "ber=1\n")
                                                     << IniEntries{{QString::fromUtf8("\xc3\xbc"
                                                                                      "ber"),
                                                                    "2"}}
                                                     << QByteArray("[Message1]\n\xc3\x9c"
                                                                   "ber=2\n");
        // Bytes that are no valid text, and the NUL after the last line ending, come through
        // unchanged. The new key goes after Text, the section's last key, and so before that NUL.
        QTest::newRow("binary and undecodable lines kept")
            << bytes("[A]\nBin=\0\xff\xfe\r\n[Message1]\nText=Caf\xe9\n\0")
            << IniEntries{{"Type", "1"}}
            << bytes("[A]\nBin=\0\xff\xfe\r\n[Message1]\nText=Caf\xe9\nType=1\n\0");
        QTest::newRow("line breaks in a value become carets")
            << QByteArray("[Message1]\nText=old\nType=1\n")
            << IniEntries{{"Text", "a\r\nb\nc\rd"}, {"Time", "x\ny"}}
            << QByteArray("[Message1]\nText=a^^b^c^d\nType=1\nTime=x^y\n");
        // Entries match without regard to case, so both name the same key. The line is written
        // once, with the value given last.
        QTest::newRow("a key given twice takes the later value")
            << QByteArray("[Message1]\nText=old\n") << IniEntries{{"Text", "1"}, {"TEXT", "2"}}
            << QByteArray("[Message1]\nText=2\n");
    }

    void updateValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(IniEntries, entries);
        QFETCH(QByteArray, expected);
        const QByteArray updated = ini::updateValues(content, Section, entries);
        QCOMPARE(updated, expected);
        // Writing the same entries again must change nothing: no key added twice, no blanks or
        // line endings piling up.
        QCOMPARE(ini::updateValues(updated, Section, entries), updated);

        // Whatever was written reads back, without blanks at its edges, the last value of a key
        // winning.
        QStringList seen;
        // Walking from the end meets the value that wins first, and the names seen so far skip the
        // earlier ones. For Text=1, TEXT=2 only the 2 is looked up.
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            if (seen.contains(it->first, Qt::CaseInsensitive))
                continue;
            seen.append(it->first);
            const QByteArray written = ini::encodeValue(it->second);
            qsizetype begin = 0;
            qsizetype end = written.size();
            // findValue strips spaces and tabs at the edges, so the expected bytes are stripped as
            // well. For "  padded\t", 9 bytes, begin stops at 2 and end at 8, which leaves
            // "padded". The bound on both loops makes a value of blanks alone come out empty.
            while (begin < end && (written[begin] == ' ' || written[begin] == '\t'))
                ++begin;
            while (end > begin && (written[end - 1] == ' ' || written[end - 1] == '\t'))
                --end;
            // A key that was not written shows up as a mismatch with this text, where
            // dereferencing an empty optional would be undefined.
            QCOMPARE(ini::findValue(updated, Section, it->first).value_or("<missing>"),
                     written.mid(begin, end - begin));
        }
    }

    void undecodableValueSurvivesWritingAnotherKey()
    {
        // FC, DF and 80 are no valid UTF-8 here. Decoding the content and writing it back as UTF-8
        // would change Text, so the update must copy the bytes it does not replace.
        const QByteArray content("[Message1]\r\nText=Gr\xfc\xdf"
                                 "e \x80 5\r\nType=1\r\n");
        const QByteArray updated = ini::updateValues(content, Section, {{"Type", "2"}});
        QCOMPARE(updated, QByteArray("[Message1]\r\nText=Gr\xfc\xdf"
                                     "e \x80 5\r\nType=2\r\n"));
        const std::optional<QByteArray> raw = ini::findValue(updated, Section, "Text");
        // QVERIFY leaves the test when there is no value, so the dereference below is reached only
        // with one.
        QVERIFY(raw);
        QCOMPARE(ini::decodeValue(*raw), QStringLiteral("Gr\u00fc\u00dfe \u20ac 5"));
    }

    void fileBytes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<ini::Encoding>("encoding");
        QTest::addColumn<QByteArray>("content"); // an 8-bit file's
        QTest::addColumn<QString>("units");      // a UTF-16 file's
        QTest::addColumn<QByteArray>("oddByte");
        const ini::Encoding bytes8 = ini::Encoding::Bytes;
        const ini::Encoding le16 = ini::Encoding::Utf16LE;
        const ini::Encoding be16 = ini::Encoding::Utf16BE;
        // Builds the expected text unit by unit, since a string literal cannot name a lone
        // surrogate by its code point.
        const auto units = [](std::initializer_list<char16_t> list) {
            QString text;
            for (const char16_t unit : list)
                text += QChar(unit);
            return text;
        };
        // An 8-bit file is handed on byte for byte, its mark included. The functions that work on
        // the content pass over the mark themselves.
        QTest::newRow("UTF-8 as it is")
            << QByteArray("\xef\xbb\xbf[A]\r\nX=\xc3\xa9\n") << bytes8
            << QByteArray("\xef\xbb\xbf[A]\r\nX=\xc3\xa9\n") << QString() << QByteArray();
        // Only the two-byte mark makes a file UTF-16; the NUL after every letter is not taken as a
        // sign of it. The length is given because the literal holds NULs.
        QTest::newRow("UTF-16 without a mark is bytes")
            << QByteArray("[\0A\0]\0", 6) << bytes8 << QByteArray("[\0A\0]\0", 6) << QString()
            << QByteArray();
        QTest::newRow("a lone FF is bytes")
            << QByteArray("\xff") << bytes8 << QByteArray("\xff") << QString() << QByteArray();
        // The mark stays in the text as its first unit, U+FEFF, so 12 bytes give 6 units and
        // writing them back restores the mark.
        QTest::newRow("LE") << QByteArray("\xff\xfe[\0A\0]\0\r\0\n\0", 12) << le16 << QByteArray()
                            << QStringLiteral("\uFEFF[A]\r\n") << QByteArray();
        QTest::newRow("BE") << QByteArray("\xfe\xff\0[\0A\0]\0\r\0\n", 12) << be16 << QByteArray()
                            << QStringLiteral("\uFEFF[A]\r\n") << QByteArray();
        QTest::newRow("LE, units of one and two bytes")
            << QByteArray("\xff\xfe"
                          "A\0"
                          "\xe9\0"
                          "\xac\x20",
                          8)
            << le16 << QByteArray() << units({0xFEFF, u'A', 0xE9, 0x20AC}) << QByteArray();
        QTest::newRow("BE, a surrogate pair")
            << QByteArray("\xfe\xff\xd8\x3d\xde\x00", 6) << be16 << QByteArray()
            << units({0xFEFF, 0xD83D, 0xDE00}) << QByteArray();
        QTest::newRow("LE, NUL units")
            << QByteArray("\xff\xfe\0\0X\0\0\0", 8) << le16 << QByteArray()
            << units({0xFEFF, 0, u'X', 0}) << QByteArray();
        // A converter that checks its text would turn D800 into U+FFFD and the file's bytes would
        // be lost. The units are therefore taken as they are, valid or not.
        QTest::newRow("LE, lone high surrogate before a letter")
            << QByteArray("\xff\xfe\x00\xd8"
                          "B\0",
                          6)
            << le16 << QByteArray() << units({0xFEFF, 0xD800, u'B'}) << QByteArray();
        QTest::newRow("LE, lone high surrogate at the end")
            << QByteArray("\xff\xfe"
                          "A\0"
                          "\x3d\xd8",
                          6)
            << le16 << QByteArray() << units({0xFEFF, u'A', 0xD83D}) << QByteArray();
        QTest::newRow("BE, low before high is two lone surrogates")
            << QByteArray("\xfe\xff\xde\x00\xd8\x3d", 6) << be16 << QByteArray()
            << units({0xFEFF, 0xDE00, 0xD83D}) << QByteArray();
        // Five bytes are the mark, one whole unit and a single byte over. That byte is no unit, so
        // it is kept in oddByte and can be written back at the end.
        QTest::newRow("LE, odd last byte kept apart")
            << QByteArray("\xff\xfe"
                          "A\0"
                          "B",
                          5)
            << le16 << QByteArray() << units({0xFEFF, u'A'}) << QByteArray("B");
        // The byte left over is a NUL, which must still count as one byte and not as an empty
        // oddByte.
        QTest::newRow("LE, mark and an odd byte")
            << QByteArray("\xff\xfe\x00", 3) << le16 << QByteArray() << units({0xFEFF})
            << QByteArray("\0", 1);
    }

    void fileBytes()
    {
        QFETCH(QByteArray, file);
        QFETCH(ini::Encoding, encoding);
        QFETCH(QByteArray, content);
        QFETCH(QString, units);
        QFETCH(QByteArray, oddByte);
        const ini::FileText text = ini::fromFileBytes(file);
        QCOMPARE(text.encoding, encoding);
        QCOMPARE(text.content, content);
        QCOMPARE(text.units, units);
        QCOMPARE(text.oddByte, oddByte);
        // Reading and writing back must give the very same file, whatever its encoding, lone
        // surrogates, NULs or odd last byte.
        QCOMPARE(ini::toFileBytes(text), file);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so moc's output is
// included at the end, where the class is complete.
MIVONEL_TEST_APPLESS_MAIN(tst_IniText)
#include "tst_initext.moc"
