// SPDX-License-Identifier: GPL-3.0-or-later
// The GPX read in chunks against the same file read in one stream: cameras, lines and report
// alike, whatever the cuts meet (comments, CDATA sections and processing instructions holding
// </wpt>, namespaces declared on the root, CR LF and CR line ends); and the chunks really taken
// where the file allows them.
#include "SourceFixture.h"

#include "sources/GpxReader.h"
#include "sources/XmlChunks.h"

#include <gtest/gtest.h>

#include <random>
#include <span>

namespace rq {
namespace {

using test::TempFolder;

// What may stand between and inside waypoints; each cut of the chunked read lands somewhere
// among them.
struct Generated
{
    std::string head;
    std::string tail = "</gpx>";
    std::string eol = "\n";
    bool hostileMarkup = false; // comments, CDATA, PIs holding </wpt>
    bool prefixed = false;      // <g:wpt> under a prefixed root
};

std::string GenerateGpx(const Generated& g, unsigned seed, int waypoints)
{
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    const std::string wpt = g.prefixed ? "g:wpt" : "wpt";
    const std::string name = g.prefixed ? "g:name" : "name";
    std::string out = g.head + g.eol;
    for (int i = 0; i < waypoints; ++i) {
        const std::string lat = pick(17) == 0 ? "95" : std::to_string(47 + pick(8)) + ".25";
        const std::string lon = std::to_string(5 + pick(10)) + ".5";
        std::string w = "<" + wpt + " lat=\"" + lat + "\"" + (pick(3) == 0 ? g.eol : " ") +
                        "lon=\"" + lon + "\">";
        switch (pick(6)) {
        case 0:
            w += "<" + name + ">Camera " + std::to_string(i) + " 50</" + name + ">";
            break;
        case 1:
            w += "<" + name + ">A&amp;B &#233; @70</" + name + ">" + g.eol +
                 "<extensions><rq:type>2</rq:type><rq:speed>80</rq:speed>" +
                 "<rq:dirtype>1</rq:dirtype><rq:direction>45</rq:direction></extensions>";
            break;
        case 2:
            w += g.eol + "<type>Mobile</type>" + g.eol + "<" + name + ">mobile " +
                 std::to_string(i) + "</" + name + ">" + g.eol;
            break;
        case 3:
            w += "<course>123.4</course><" + name + ">Fixed</" + name + ">";
            break;
        case 4:
            w += g.hostileMarkup ? "<" + name + "><![CDATA[x </wpt> y]]></" + name + ">"
                                 : "<" + name + ">plain</" + name + ">";
            break;
        default:
            w += g.hostileMarkup ? "<?note </wpt> ?><" + name + ">pi</" + name + ">"
                                 : "<" + name + "/>";
            break;
        }
        w += "</" + wpt + ">";
        out += w + g.eol;
        if (g.hostileMarkup && pick(4) == 0)
            out += "<!-- between </wpt> and </wpt>" + g.eol + " -->" + g.eol;
        if (pick(5) == 0)
            out += "<trk><name>not a camera</name></trk>" + g.eol;
    }
    return out + g.tail + g.eol;
}

const char* const kRoot =
    "<gpx version=\"1.1\" creator=\"test\"\n     xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
    "     xmlns:rq=\"https://radarquill.org/xmlns/camera/1\">";

struct ChunkCase
{
    const char* name;
    Generated generated;
    // The chunks must be taken (not given up for the read in one stream) at every size.
    bool chunked;
};

// clang-format off
const ChunkCase kChunkCases[] = {
    {"PlainLf", {std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + kRoot}, true},
    {"CrLfWithByteOrderMark", {std::string("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n") + kRoot,
                               "</gpx>", "\r\n"}, true},
    {"LoneCrLineEnds", {std::string("<?xml version=\"1.0\"?>") + kRoot, "</gpx>", "\r"}, true},
    {"NoDeclaration", {kRoot}, true},
    {"Windows1252", {std::string("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n") + kRoot},
     true},
    {"EndTagsInCommentsCdataAndPis", {kRoot, "</gpx>", "\n", true}, false},
    {"PrefixedRootCannotBeCut", {"<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\" "
                                 "xmlns:rq=\"https://radarquill.org/xmlns/camera/1\">",
                                 "</g:gpx>", "\n", false, true}, false},
    {"DoctypeReadsInOneStream", {std::string("<!DOCTYPE gpx>\n") + kRoot}, false},
    {"CutShort", {kRoot, "<wpt lat=\"50\" lon=\"8\">"}, false},
    {"JunkAfterTheRoot", {kRoot, "</gpx><wpt/>"}, false},
};
// clang-format on

void PrintTo(const ChunkCase& c, std::ostream* out)
{
    *out << c.name;
}

class GpxChunks : public ::testing::TestWithParam<ChunkCase>
{
};

TEST_P(GpxChunks, ReadAsInOneStream)
{
    const ChunkCase& c = GetParam();
    const auto settings = ShippedSettings();
    const SourceClassification classification(settings, "cams.gpx");
    SourceReadRequest request;
    request.displayName = "cams.gpx";
    request.classification = &classification;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const std::string gpx = GenerateGpx(c.generated, seed, 300);
        const SourceReadResult inTurn = ReadGpxBytes(gpx, request, GpxReadOptions{0, 0});
        if (c.chunked) {
            ASSERT_EQ(inTurn.status, SourceReadResult::Status::Read) << inTurn.Reason();
            ASSERT_GT(inTurn.cameras.size(), 200u);
            ASSERT_GT(inTurn.passedOver.Count(), 0u);
        }
        for (const std::size_t chunkBytes : {64, 333, 1000, 4096}) {
            for (const int workers : {0, 3}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", chunks of " +
                             std::to_string(chunkBytes) + ", workers " + std::to_string(workers));
                std::uint64_t progressCalls = 0;
                SourceReadRequest counted = request;
                counted.progress = [&progressCalls](std::uint64_t) { ++progressCalls; };
                ExpectSameRead(ReadGpxBytes(gpx, counted, GpxReadOptions{chunkBytes, workers}),
                               inTurn);
                // Bytes held in memory report progress only chunk by chunk.
                if (c.chunked) {
                    EXPECT_GT(progressCalls, 2u);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, GpxChunks, ::testing::ValuesIn(kChunkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Takes the batches a read hands on as the add's writer would: prepared on the parsing
// threads, taken in turn; a restart voids what was taken.
class RecordedBatches final : public CameraBatches
{
public:
    struct Cameras final : Batch
    {
        std::vector<CameraRecord> cameras;
    };

    std::unique_ptr<Batch> Prepare(std::span<const CameraRecord> cameras) const override
    {
        auto batch = std::make_unique<Cameras>();
        batch->cameras.assign(cameras.begin(), cameras.end());
        return batch;
    }
    void Take(std::unique_ptr<Batch> batch) override
    {
        auto& got = static_cast<Cameras&>(*batch);
        ++taken;
        cameras.insert(cameras.end(), got.cameras.begin(), got.cameras.end());
    }
    void Restart() override
    {
        takenBeforeRestart += taken;
        taken = 0;
        cameras.clear();
    }

    std::vector<CameraRecord> cameras;
    std::size_t taken = 0;
    std::size_t takenBeforeRestart = 0;
};

// A read that hands its cameras on in batches hands on every camera once, in the file's order
// (the lines within each batch its own), and keeps the report; a chunked read given up after
// some batches voids them, and the cameras of the read in one stream come in the result.
TEST(GpxChunks, CamerasHandedOnInBatchesInTheFilesOrder)
{
    const auto settings = ShippedSettings();
    const SourceClassification classification(settings, "cams.gpx");
    for (const ChunkCase& c : kChunkCases) {
        SCOPED_TRACE(c.name);
        SourceReadRequest request;
        request.displayName = "cams.gpx";
        request.classification = &classification;
        const std::string gpx = GenerateGpx(c.generated, 5, 300);
        const SourceReadResult inTurn = ReadGpxBytes(gpx, request, GpxReadOptions{0, 0});
        RecordedBatches batches;
        request.batches = &batches;
        SourceReadResult handed = ReadGpxBytes(gpx, request, GpxReadOptions{333, 3});
        if (!c.chunked) {
            EXPECT_TRUE(batches.cameras.empty());
            ExpectSameRead(handed, inTurn);
            continue;
        }
        EXPECT_GT(batches.taken, 2u);
        EXPECT_EQ(batches.takenBeforeRestart, 0u);
        EXPECT_TRUE(handed.cameras.empty());
        handed.cameras = batches.cameras;
        for (std::size_t i = 0; i < handed.cameras.size() && i < inTurn.cameras.size(); ++i)
            handed.cameras[i].line = inTurn.cameras[i].line;
        ExpectSameRead(handed, inTurn);
    }
    // Chunks that cannot be parsed alone (cut in a comment) come after batches were taken:
    // these are voided.
    RecordedBatches batches;
    SourceReadRequest request;
    request.displayName = "cams.gpx";
    request.classification = &classification;
    request.batches = &batches;
    std::string gpx = GenerateGpx({kRoot}, 5, 300);
    for (std::size_t at = gpx.find("</wpt>", gpx.size() / 2); at != std::string::npos;
         at = gpx.find("</wpt>", at + 22))
        gpx.insert(at + 6, "<!-- </wpt> -->");
    const SourceReadResult handed = ReadGpxBytes(gpx, request, GpxReadOptions{333, 0});
    EXPECT_GT(batches.takenBeforeRestart, 2u);
    EXPECT_TRUE(batches.cameras.empty());
    request.batches = nullptr;
    ExpectSameRead(handed, ReadGpxBytes(gpx, request, GpxReadOptions{0, 0}));
}

// The file reader takes the same way, and gives up the chunks for what only the file shows.
TEST(GpxChunks, FileReadAsInOneStream)
{
    TempFolder folder;
    const auto settings = ShippedSettings();
    const SourceClassification classification(settings, "cams.gpx");
    const std::string gpx = GenerateGpx({kRoot, "</gpx>", "\r\n", true}, 7, 2000);
    SourceReadRequest request;
    request.path = folder.Write("cams.gpx", gpx);
    request.displayName = "cams.gpx";
    request.classification = &classification;
    const SourceReadResult inTurn = ReadGpxFile(request, GpxReadOptions{0, 0});
    ASSERT_EQ(inTurn.status, SourceReadResult::Status::Read) << inTurn.Reason();
    for (const std::size_t chunkBytes :
         {std::size_t{200}, std::size_t{5000}, GpxReadOptions::kChunkBytes}) {
        SCOPED_TRACE(chunkBytes);
        ExpectSameRead(ReadGpxFile(request, GpxReadOptions{chunkBytes, 4}), inTurn);
    }
    ExpectSameRead(ReadGpxFile(request), inTurn);
}

// The head as the chunks copy it: the declaration and the root's start tag on one line, and
// nothing for what the chunks could not read as the file reads.
TEST(GpxChunks, RootCopiedFromTheHead)
{
    const auto root = FindXmlRoot("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                  "<!-- a comment -->\n<gpx a=\"1\"\r\n b='2'><wpt/>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->start, "<?xml version=\"1.0\" encoding=\"utf-8\"?><gpx a=\"1\"   b='2'>");
    EXPECT_EQ(root->end, "</gpx>");
    EXPECT_EQ(root->contentStart, 81u);

    // clang-format off
    const std::string refused[] = {
        "<!DOCTYPE gpx [<!ENTITY a \"b\">]><gpx><wpt/></gpx>",
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><gpx><wpt/></gpx>",
        std::string("\xFF\xFE<\0g\0p\0x\0>\0", 12),
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><gpx><wpt/></gpx>",
        "<gpx/>",
        "<!-- the root is further on than the bytes",
        "<gpx <wpt/>",
    };
    // clang-format on
    for (const std::string& bytes : refused) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(FindXmlRoot(bytes));
    }
}

TEST(GpxChunks, LineBreaksCountedAsTheParserCounts)
{
    EXPECT_EQ(CountXmlLineBreaks("a\nb\r\nc\rd\r"), 4u);
    EXPECT_EQ(CountXmlLineBreaks("\r\r\n\n"), 3u);
    EXPECT_EQ(CountXmlLineBreaks(""), 0u);
}

} // namespace
} // namespace rq
