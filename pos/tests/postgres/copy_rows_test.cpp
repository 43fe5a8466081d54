// Reading the rows of a binary COPY stream, however the server cuts it.
#include "store/postgres/pg_copy_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes the lowest `bytes` bytes of value, most significant first; for example, bigEndian(1, 2)
// gives the bytes 0x00 0x01.
std::string bigEndian(unsigned long value, int bytes)
{
    std::string text;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        text += static_cast<char>((value >> shift) & 0xFF);
    return text;
}

// The length is given explicitly because the signature holds a NUL byte, where a bare char pointer
// would end the string.
const std::string SIGNATURE("PGCOPY\n\xFF\r\n\0", 11);

// The signature, a 4-byte flags word, a 4-byte extension length, and then the extension bytes.
std::string header(const std::string& extension = "", unsigned long flags = 0)
{
    return SIGNATURE + bigEndian(flags, 4) + bigEndian(extension.size(), 4) + extension;
}

// A field count of 1 in two bytes, then the value's 4-byte length, then its bytes.
std::string row(const std::string& value) { return bigEndian(1, 2) + bigEndian(value.size(), 4) + value; }

// A field count of 0xFFFF, which the reader takes as the end of the rows.
const std::string END = bigEndian(0xFFFF, 2);

// A reader and the values it handed on; it stops after `stopAfter` of them.
struct Taken {
    std::vector<std::string> values;
    bool going = true; // what the last read() answered
    CopyRowReader reader;

    explicit Taken(size_t stopAfter = SIZE_MAX)
        : reader([this, stopAfter](std::string_view value) {
              values.emplace_back(value);
              return values.size() < stopAfter;
          })
    {
    }
    Taken& read(const std::vector<std::string>& pieces)
    {
        // Only the answer to the last piece is kept in going.
        for (const std::string& piece : pieces)
            going = reader.read(piece);
        return *this;
    }
};

TEST(CopyRows, EveryRowIsReadWhereverTheStreamIsCut)
{
    // The values cover an empty one, embedded NULs, a 0xFF byte and 70000 bytes, which is past
    // 65535, so the upper bytes of the length are non-zero too.
    const std::vector<std::string> values = {"first line", "", std::string("a \\ \" \n \0 \xFF byte\0", 17),
                                             std::string(70000, 'x')};
    std::string stream = header("ext");
    for (const std::string& value : values)
        stream += row(value);
    stream += END;
    // As one piece, and cut in two at every place (the long value's middle
    // only at a few).
    std::vector<size_t> cuts;
    // Every cut within 100 bytes of either end, covering the header, the short rows and END, is
    // tried; in between, one cut every 9973 bytes samples the long value.
    for (size_t at = 0; at <= stream.size(); at = at < 100 || stream.size() - at < 100 ? at + 1 : at + 9973)
        cuts.push_back(at);
    for (size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Taken taken;
        taken.read({stream.substr(0, cut), stream.substr(cut)});
        EXPECT_EQ(taken.values, values);
        EXPECT_TRUE(taken.reader.ended());
        EXPECT_EQ(taken.reader.error(), "");
        EXPECT_FALSE(taken.going); // nothing more to read after the end
    }
    // A byte a piece.
    const std::string small = header("ext") + row("first") + row("") + row("last") + END;
    std::vector<std::string> bytes;
    for (char c : small)
        bytes.emplace_back(1, c);
    Taken taken;
    taken.read(bytes);
    EXPECT_EQ(taken.values, (std::vector<std::string>{"first", "", "last"}));
    EXPECT_TRUE(taken.reader.ended());
}

TEST(CopyRows, AStreamThatIsNotOneColumnRowsIsRefused)
{
    const struct {
        const char* label;
        std::string stream;
        size_t valuesRead;
        const char* error;
    } cases[] = {
        {"another signature", "PGCOPY\n\xFF\r\n\1" + std::string(8, '\0') + row("a") + END, 0,
         "the rows are not in PostgreSQL's binary COPY format"},
        {"rows led by their OID", header("", 1u << 16) + row("a") + END, 0,
         "the rows come in a binary COPY layout this program does not read"},
        {"a row of two values", header() + row("a") + bigEndian(2, 2) + bigEndian(1, 4) + "b" + bigEndian(1, 4) + "c",
         1, "a row does not hold just one value"},
        {"a NULL", header() + bigEndian(1, 2) + bigEndian(0xFFFFFFFF, 4) + END, 0, "a row holds no value (NULL)"},
        {"bytes after the end", header() + row("a") + END + row("b"), 1, "the rows go on after their end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (bool split : {false, true}) {
            // The split keeps the last 3 bytes apart, so each fault must also be found when its
            // bytes arrive in two reads.
            const std::vector<std::string> pieces =
                split ? std::vector<std::string>{c.stream.substr(0, c.stream.size() - 3), c.stream.substr(c.stream.size() - 3)}
                      : std::vector<std::string>{c.stream};
            Taken taken;
            taken.read(pieces);
            EXPECT_EQ(taken.values.size(), c.valuesRead);
            EXPECT_EQ(taken.reader.error(), c.error);
            // On a refusal, read answers false, and the stream does not count as ended.
            EXPECT_FALSE(taken.going);
            EXPECT_FALSE(taken.reader.ended());
        }
    }
}

TEST(CopyRows, AStreamCutShortIsNotEndedAndTheTakerCanStopIt)
{
    const std::string stream = header() + row("a") + row("b") + row("c") + END;
    Taken cut;
    // Dropping 3 bytes removes END's 2 bytes and the one byte of "c", so only "a" and "b" are
    // whole; the reader still wants more and reports neither an end nor an error.
    cut.read({stream.substr(0, stream.size() - 3)});
    EXPECT_EQ(cut.values, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(cut.going);
    EXPECT_FALSE(cut.reader.ended());
    EXPECT_EQ(cut.reader.error(), "");

    Taken stopped(2);
    // 20 bytes is the 19-byte header (11 + 4 + 4) plus the first byte of row "a", so the rows
    // arrive across the cut.
    stopped.read({stream.substr(0, 20), stream.substr(20)});
    EXPECT_EQ(stopped.values, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(stopped.going);
    // Once the taker has stopped, further reads hand nothing on, yet there is no error and no end:
    // stopping is told apart from failing.
    EXPECT_FALSE(stopped.reader.read(row("d")));
    EXPECT_EQ(stopped.values.size(), 2u);
    EXPECT_FALSE(stopped.reader.ended());
    EXPECT_EQ(stopped.reader.error(), "");
}

} // namespace
