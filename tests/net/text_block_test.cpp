// The dot-terminated block reader against scripted peers, each case fed
// whole, one byte at a time and in random chunks: pieces and whole lines,
// where a block ends, dot-stuffing, and every way a block can stop coming.
#include <gtest/gtest.h>

#include <optional>

#include <zlib.h>

#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/text_block.h"
#include "support/net_fixture.h"
#include "support/scripted_server.h"

namespace {

struct Piece {
    std::string text;
    bool lineStart;
    bool complete;
    bool operator==(const Piece&) const = default;
};

void PrintTo(const Piece& p, std::ostream* os)
{
    *os << "{\"" << p.text << "\" (" << p.text.size() << "), start " << p.lineStart << ", complete " << p.complete
        << "}";
}

const char* readName(BlockRead read)
{
    switch (read) {
    case BlockRead::Line:
        return "Line";
    case BlockRead::End:
        return "End";
    case BlockRead::Lost:
        return "Lost";
    case BlockRead::TimedOut:
        return "TimedOut";
    }
    return "?";
}

struct BlockCase {
    const char* name;
    std::string script; // the server's part, a block that starts at once
    std::vector<Piece> pieces; // as readPiece hands them out, 255 at most
    std::vector<std::string> lines; // as readLine hands them out, whole
    BlockRead last; // what ends the block
    bool silent = false; // the block ends in silence past the time-out
};

std::string chars(size_t n, char c)
{
    return std::string(n, c);
}

const std::vector<BlockCase>& blockCases()
{
    const std::string a255 = chars(255, 'a'), b255 = chars(255, 'b'), c45 = chars(45, 'c');
    static const std::vector<BlockCase> cases = {
        { "ShortLines", "S: one\nS: two\nS: .\n", { { "one", true, true }, { "two", true, true } }, { "one", "two" },
            BlockRead::End },
        { "LinesEndedByLfAlone", "R: one\\ntwo\\n.\\n", { { "one", true, true }, { "two", true, true } },
            { "one", "two" }, BlockRead::End },
        { "EmptyLines", "S:\nS:\nS: .\n", { { "", true, true }, { "", true, true } }, { "", "" }, BlockRead::End },
        // A line that fills a piece exactly ends with that piece: no empty
        // piece after it, which a caller would store as a line of its own.
        { "Line255", "S: " + a255 + "\nS: next\nS: .\n", { { a255, true, true }, { "next", true, true } },
            { a255, "next" }, BlockRead::End },
        { "Line510", "S: " + a255 + b255 + "\nS: .\n", { { a255, true, false }, { b255, false, true } },
            { a255 + b255 }, BlockRead::End },
        { "Line300", "S: " + a255 + c45 + "\nS: .\n", { { a255, true, false }, { c45, false, true } }, { a255 + c45 },
            BlockRead::End },
        // A "." that is a piece of a longer line, or part of a line, ends
        // nothing.
        { "DotAsTheRestOfALongLine", "S: " + a255 + ".\nS: .\n", { { a255, true, false }, { ".", false, true } },
            { a255 + "." }, BlockRead::End },
        { "DotInsideLines", "S: a.b\nS: .x\nS: . \nS: x.\nS: .\n",
            { { "a.b", true, true }, { ".x", true, true }, { ". ", true, true }, { "x.", true, true } },
            { "a.b", ".x", ". ", "x." }, BlockRead::End },
        // ".." is undone at a line start only: inside a line, and at the
        // start of a later piece of a long line, it is text.
        { "DoubleDots", "S: ..leading\nS: ..\nS: ...\nS: a..b\nS: " + a255 + "..c\nS: .\n",
            { { ".leading", true, true }, { ".", true, true }, { "..", true, true }, { "a..b", true, true },
                { a255, true, false }, { "..c", false, true } },
            { ".leading", ".", "..", "a..b", a255 + "..c" }, BlockRead::End },
        // The first 255 characters come as one piece, less the undone dot.
        { "LongDotStuffedLine", "S: .." + chars(254, 'd') + "\nS: .\n",
            { { "." + chars(253, 'd'), true, false }, { "d", false, true } }, { "." + chars(254, 'd') },
            BlockRead::End },
        { "CloseAfterALineEndedByLfAlone", "R: one\\nlast\\n\n-- close\n",
            { { "one", true, true }, { "last", true, true } }, { "one", "last" }, BlockRead::Lost },
        { "CloseAfterALineEndedByCrLf", "S: one\n-- close\n", { { "one", true, true } }, { "one" }, BlockRead::Lost },
        { "CloseMidLine", "S: one\nR: half a li\n-- close\n", { { "one", true, true } }, { "one" }, BlockRead::Lost },
        { "CloseMidLineAt255", "S: one\nR: " + a255 + "\n-- close\n", { { "one", true, true }, { a255, true, false } },
            { "one" }, BlockRead::Lost },
        { "CloseMidLineAt510", "R: " + a255 + b255 + "\n-- close\n", { { a255, true, false }, { b255, false, false } },
            {}, BlockRead::Lost },
        { "CloseBeforeAnything", "-- close\n", {}, {}, BlockRead::Lost },
        { "SilenceAfterALine", "S: one\n-- silent\n", { { "one", true, true } }, { "one" }, BlockRead::TimedOut, true },
        { "SilenceMidLineAt255", "R: " + a255 + "\n-- silent\n", { { a255, true, false } }, {}, BlockRead::TimedOut,
            true },
    };
    return cases;
}

// Lines: TextBlockReader::readLine; EachLine: forEachBlockLine, which the
// protocols use, must hand out the same lines and end the same way.
enum class Mode { Pieces, Lines, EachLine };
// Every case also runs over a deflate-compressed conversation, whose bytes
// the feeds then cut.
enum class Wire { Plain, Compressed };

struct BlockParam {
    size_t index;
    Feed feed;
    Mode mode;
    Wire wire;
};

std::vector<BlockParam> blockParams()
{
    std::vector<BlockParam> params;
    for (size_t i = 0; i < blockCases().size(); ++i)
        for (Feed feed : { Feed::Whole, Feed::ByteAtATime, Feed::RandomChunks })
            // Silence is timed by a clock that runs fast; bytes that trickle
            // in would run out of time too, so silent cases come whole.
            if (!blockCases()[i].silent || feed == Feed::Whole)
                for (Mode mode : { Mode::Pieces, Mode::Lines, Mode::EachLine })
                    for (Wire wire : { Wire::Plain, Wire::Compressed })
                        params.push_back({ i, feed, mode, wire });
    return params;
}

// A connection to server, compressing when the case asks for it.
bool openFor(Connection& conn, const ScriptedServer& server, Wire wire)
{
    return conn.open(ScriptedServer::loopback(), server.port()) && (wire == Wire::Plain || conn.startCompression());
}

std::string scriptFor(const std::string& script, Wire wire)
{
    return wire == Wire::Plain ? script : "-- compress\n" + script;
}

class TextBlock : public NetTest, public ::testing::WithParamInterface<BlockParam> { };

TEST_P(TextBlock, HandsOutTheSameLinesHoweverTheBytesArriveAndEndsEveryBlock)
{
    const BlockCase& c = blockCases()[GetParam().index];
    settings().timeout = 1;
    ScriptedServer server(scriptFor(c.script, GetParam().wire), GetParam().feed, 11);
    Connection conn;
    ASSERT_TRUE(openFor(conn, server, GetParam().wire));
    TextBlockReader block(conn, LineTrace::Off);
    std::optional<FastClock> clock;
    if (c.silent)
        clock.emplace(2);
    if (GetParam().mode == Mode::EachLine) {
        std::vector<std::string> got;
        const bool ended = forEachBlockLine(
            conn, [&got](std::string& line) { got.push_back(line); }, 4096);
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(ended, c.last == BlockRead::End);
        EXPECT_EQ(conn.isConnected(), c.last == BlockRead::End);
        clock.reset();
        conn.close();
        EXPECT_EQ(server.problems(), "");
        return;
    }
    BlockRead read = BlockRead::Line;
    // Far more reads than any case needs: a reader that never ends fails
    // here instead of hanging.
    constexpr int Bound = 64;
    if (GetParam().mode == Mode::Pieces) {
        std::vector<Piece> got;
        TextPiece piece;
        for (int i = 0; i < Bound && (read = block.readPiece(piece)) == BlockRead::Line; ++i)
            got.push_back({ piece.text, piece.lineStart, piece.complete });
        EXPECT_EQ(got, c.pieces);
        EXPECT_EQ(block.readPiece(piece), read) << "the end stays";
    } else {
        std::vector<std::string> got;
        std::string line;
        for (int i = 0; i < Bound && (read = block.readLine(line, 4096)) == BlockRead::Line; ++i)
            got.push_back(line);
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(line, "");
        EXPECT_EQ(block.readLine(line), read) << "the end stays";
    }
    EXPECT_STREQ(readName(read), readName(c.last));
    // A time-out leaves nothing open that could answer the next command.
    EXPECT_EQ(conn.isConnected(), c.last == BlockRead::End);
    clock.reset();
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, TextBlock, ::testing::ValuesIn(blockParams()), [](const auto& info) {
    return std::string(blockCases()[info.param.index].name) + "_" + feedName(info.param.feed)
        + (info.param.mode == Mode::Pieces       ? "_Pieces"
                : info.param.mode == Mode::Lines ? "_Lines"
                                                 : "_EachLine")
        + (info.param.wire == Wire::Plain ? "" : "_Compressed");
});

// What forEachBlockLine made of one connection: the lines and whether the
// block ended.
struct BlockOutcome {
    std::vector<std::string> lines;
    bool ended = false;
    bool operator==(const BlockOutcome&) const = default;
};

BlockOutcome readBlock(const std::string& script, Wire wire)
{
    ScriptedServer server(script);
    Connection conn;
    BlockOutcome outcome;
    if (!openFor(conn, server, wire))
        return outcome;
    outcome.ended = forEachBlockLine(conn, [&outcome](const std::string& line) { outcome.lines.push_back(line); });
    conn.close();
    EXPECT_EQ(server.problems(), "");
    return outcome;
}

// The text a compressed stream cut after `bytes` of its bytes inflates to.
std::string inflatedPrefix(const std::string& compressed, size_t bytes)
{
    std::string text;
    z_stream in {};
    inflateInit2(&in, -15);
    in.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    in.avail_in = uInt(bytes);
    char chunk[4096];
    for (;;) {
        in.next_out = reinterpret_cast<Bytef*>(chunk);
        in.avail_out = sizeof chunk;
        const int result = inflate(&in, Z_SYNC_FLUSH);
        text.append(chunk, sizeof chunk - in.avail_out);
        if (result != Z_OK || in.avail_out != 0)
            break;
    }
    inflateEnd(&in);
    return text;
}

using CompressedBlock = NetTest;

// Cut at every byte of its compressed form, a block gives the lines and the
// end that a plain peer sending what those bytes inflate to and then closing
// gives.
TEST_F(CompressedBlock, CutAtAnyByteEndsAsThePlainTextCutThereDoes)
{
    settings().timeout = 1;
    const std::string text = "1 first line\r\n..2 stuffed\r\n" + chars(300, 'w') + "\r\n.\r\n";
    const std::string compressed = deflateBytes(text);
    for (size_t cut = 0; cut <= compressed.size(); ++cut) {
        const std::string plain = inflatedPrefix(compressed, cut);
        const BlockOutcome expected = readBlock("R: " + escapeBytes(plain) + "\n-- close\n", Wire::Plain);
        const BlockOutcome got
            = readBlock("-- compress\nW: " + escapeBytes(compressed.substr(0, cut)) + "\n-- close\n", Wire::Compressed);
        EXPECT_EQ(got, expected) << "cut after " << cut << " of " << compressed.size() << " bytes";
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(readBlock("-- compress\nW: " + escapeBytes(compressed) + "\n-- close\n", Wire::Compressed).ended);
}

// Bytes that are no deflate data end the block at once, as a close does,
// after the lines that came whole before them; never a wait for a time-out.
TEST_F(CompressedBlock, BytesThatAreNoDeflateDataEndTheBlockAsAClose)
{
    struct Row {
        const char* name;
        std::string script;
        std::vector<std::string> lines;
    } rows[] = {
        { "FromTheFirstByte", "-- compress\nW: not deflate data\\r\\n.\\r\\n\n-- silent\n", {} },
        { "AfterALine", "-- compress\nS: one\nW: \xff\xfe\xfd\xfc\n-- silent\n", { "one" } },
    };
    // A wait for the time-out would show as TimedOut, well within the test's limit.
    settings().timeout = 5;
    for (const Row& row : rows) {
        ScriptedServer server(row.script);
        Connection conn;
        ASSERT_TRUE(openFor(conn, server, Wire::Compressed));
        TextBlockReader block(conn, LineTrace::Off);
        std::vector<std::string> got;
        std::string line;
        BlockRead read;
        while ((read = block.readLine(line)) == BlockRead::Line)
            got.push_back(line);
        EXPECT_EQ(got, row.lines) << row.name;
        EXPECT_STREQ(readName(read), "Lost") << row.name;
        EXPECT_FALSE(conn.isConnected()) << row.name;
        conn.close();
        EXPECT_EQ(server.problems(), "") << row.name;
    }
}

// A few kilobytes that inflate to 16 MiB without a line end: the reply
// bound stops them as it stops the same bytes sent plain.
TEST_F(CompressedBlock, AStreamThatInflatesWithoutEndMeetsTheReplyBound)
{
    const std::string bomb = deflateBytes("200 " + chars(16 << 20, 'g'));
    ASSERT_LT(bomb.size(), size_t(64 << 10));
    ScriptedServer server("-- compress\nW: " + escapeBytes(bomb) + "\n-- silent\n");
    Connection conn;
    ASSERT_TRUE(openFor(conn, server, Wire::Compressed));
    Reply reply;
    readReply(conn, reply);
    EXPECT_EQ(reply.failure(), ReplyFailure::TooLong);
    EXPECT_EQ(reply.text(), ReplyTooLong);
    EXPECT_FALSE(conn.isConnected());
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

using TextBlockUse = NetTest;

TEST_F(TextBlockUse, WholeLinesKeepTheirFirstCharactersAndDropTheRest)
{
    ScriptedServer server("S: " + chars(300, 'x') + "\nS: short\nS: .\n");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    TextBlockReader block(conn, LineTrace::Off);
    std::string line;
    EXPECT_EQ(block.readLine(line), BlockRead::Line);
    EXPECT_EQ(line, chars(255, 'x'));
    EXPECT_EQ(block.readLine(line, 3), BlockRead::Line);
    EXPECT_EQ(line, "sho");
    EXPECT_EQ(block.readLine(line), BlockRead::End);
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

TEST_F(TextBlockUse, SmallPiecesOfALineAndTheReplyAfterTheBlockStaysUnread)
{
    ScriptedServer server("S: abcdefg\nS: ..hij\nS: .\nS: 205 bye\n");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    TextBlockReader block(conn, LineTrace::Off);
    std::vector<Piece> got;
    TextPiece piece;
    while (block.readPiece(piece, 3) == BlockRead::Line)
        got.push_back({ piece.text, piece.lineStart, piece.complete });
    EXPECT_EQ(got,
        (std::vector<Piece> { { "abc", true, false }, { "def", false, false }, { "g", false, true },
            { ".hi", true, false }, { "j", false, true } }));
    Reply reply;
    readReply(conn, reply);
    EXPECT_EQ(reply.text(), "205 bye");
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

TEST_F(TextBlockUse, TracesEachLineOnceAsReceivedWhenAskedAndTheTraceIsOn)
{
    const std::string script = "S: ..dots\nS: " + chars(300, 'y') + "\nS: .\n";
    struct Row {
        LineTrace asked;
        bool traceOn;
        std::vector<std::string> traced;
    } rows[] = {
        { LineTrace::On, true, { "S: ..dots", "S: " + chars(300, 'y'), "S: ." } },
        { LineTrace::Off, true, {} },
        { LineTrace::On, false, {} },
    };
    for (const Row& row : rows) {
        trace.clear();
        settings().trace = row.traceOn;
        ScriptedServer server(script);
        Connection conn;
        ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
        TextBlockReader block(conn, row.asked);
        TextPiece piece;
        while (block.readPiece(piece) == BlockRead::Line) { }
        conn.close();
        EXPECT_EQ(server.problems(), "");
        EXPECT_EQ(trace, row.traced);
    }
}

TEST_F(TextBlockUse, EachLineIsTracedCanBeChangedAndTheReplyAfterTheBlockStaysUnread)
{
    settings().trace = true;
    ScriptedServer server("S: 12 one\nS: ..two\nS: " + chars(300, 'z') + "\nS: .\nS: 205 bye\n");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    std::vector<std::string> got;
    EXPECT_TRUE(forEachBlockLine(conn, [&got](std::string& line) {
        takeNumber(line);
        got.push_back(line);
    }));
    EXPECT_EQ(got, (std::vector<std::string> { "one", ".two", chars(255, 'z') }));
    EXPECT_EQ(trace, (std::vector<std::string> { "S: 12 one", "S: ..two", "S: " + chars(300, 'z'), "S: ." }));
    Reply reply;
    readReply(conn, reply);
    EXPECT_EQ(reply.text(), "205 bye");
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

TEST_F(TextBlockUse, NotConnectedIsALostBlockNotALine)
{
    Connection conn;
    setSocketLayerReady(true);
    TextBlockReader block(conn, LineTrace::Off);
    std::string line;
    EXPECT_EQ(block.readLine(line), BlockRead::Lost);
    EXPECT_EQ(line, "");
    bool handedOut = false;
    EXPECT_FALSE(forEachBlockLine(conn, [&handedOut](const std::string&) { handedOut = true; }));
    EXPECT_FALSE(handedOut) << "\"580 Not connected\" is no line of a block";
}

} // namespace
