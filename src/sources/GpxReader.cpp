// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/GpxReader.h"

#include "sources/SourceClassification.h"
#include "sources/XmlChunks.h"
#include "sources/XmlStream.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace rq {

namespace {

// A waypoint's texts live in buffers kept from one waypoint to the next: a GPX file of a
// million waypoints then allocates next to nothing per waypoint.
class GpxStream : public XmlStream
{
public:
    GpxStream(const SourceReadRequest& request, SourceReadResult& result)
        : m_request(request), m_result(result)
    {
    }

protected:
    void StartElement(std::string_view name, const char** attributes) override
    {
        if (!m_inPoint) {
            if (LocalName(name) == "wpt") {
                m_inPoint = true;
                // Taken at the start tag, because the camera is made at the end tag, which may be
                // lines further on.
                m_line = CurrentLine();
                // Clearing the bits is enough to forget the last waypoint; its texts stay in the
                // buffers but Given no longer returns them.
                m_given = 0;
                const char* lat = Attribute(attributes, "lat");
                const char* lon = Attribute(attributes, "lon");
                m_latitude = lat ? ParseSourceNumber(lat) : std::nullopt;
                m_longitude = lon ? ParseSourceNumber(lon) : std::nullopt;
            }
            return;
        }
        // Raised before FieldOf is asked, and lowered in EndElement after it was asked, so both
        // see the same depth for the same element. A direct child of the waypoint is at depth 1.
        ++m_depth;
        // Only the point's own fields and its extensions' rq: fields are of interest.
        if (FieldOf(name) != kNone)
            StartText();
    }

    void EndElement(std::string_view name) override
    {
        if (!m_inPoint)
            return;
        // Nothing is open below the waypoint, so this end tag is its own and its fields are
        // complete.
        if (m_depth == 0) {
            if (LocalName(name) == "wpt")
                Finish();
            m_inPoint = false;
            return;
        }
        if (const int field = FieldOf(name); field != kNone) {
            // If a field comes twice in a waypoint, the last one holds.
            m_texts[field] = Text();
            m_given |= 1u << field;
        }
        --m_depth;
    }

private:
    // The values are indexes into m_texts and bit numbers in m_given. kFields, after the last
    // field, is their count.
    enum Field {
        kName,
        kType,
        kCourse,
        kRqType,
        kRqSpeed,
        kRqDirType,
        kRqDirection,
        kRqName,
        kFields,
        kNone = -1
    };

    // The field an element of the waypoint (at the current depth) fills, kNone for none.
    int FieldOf(std::string_view name) const
    {
        const std::string_view local = LocalName(name);
        // The camera namespace is matched at any depth, as its elements lie inside the extensions.
        // The plain names count at depth 1 only; otherwise the name of some nested element would
        // replace the waypoint's own.
        if (NamespaceOf(name) == kRadarquillCameraNamespace) {
            if (local == "type")
                return kRqType;
            if (local == "speed")
                return kRqSpeed;
            if (local == "dirtype")
                return kRqDirType;
            if (local == "direction")
                return kRqDirection;
            if (local == "name")
                return kRqName;
            return kNone;
        }
        if (m_depth != 1)
            return kNone;
        if (local == "name")
            return kName;
        if (local == "type")
            return kType;
        if (local == "course")
            return kCourse;
        return kNone;
    }

    // The field's text, or nullptr when this waypoint has no such element. The pointer leads into
    // a reused buffer, so it is good only until the next waypoint fills it.
    const std::string* Given(int field) const
    {
        return (m_given & (1u << field)) != 0 ? &m_texts[field] : nullptr;
    }

    void Finish()
    {
        // The two empty checks must come first, since the values are dereferenced after them. A
        // missing or unreadable attribute ends up here as well as one out of range.
        if (!m_latitude || !m_longitude || !AreSourceCoordinatesValid(*m_longitude, *m_latitude)) {
            m_result.passedOver.Add(m_request.displayName, m_line, "coordinates", "<wpt>");
            return;
        }
        CameraRecord camera;
        camera.longitude = *m_longitude;
        camera.latitude = *m_latitude;
        camera.file = m_file;
        camera.line = m_line;
        // The extension's type goes first and must be a number from 1 to 5; "7" gives 0, and then
        // the plain type element is tried.
        if (const std::string* rqType = Given(kRqType))
            camera.type = ParseSourceWholeNumber(*rqType, 1, 5).value_or(0);
        if (const std::string* type = Given(kType); camera.type == 0 && type)
            camera.type = TypeOfTypeText(*type);
        // GPX 1.0's course is the direction of travel, unless the extensions say otherwise.
        if (const std::string* course = Given(kCourse); course && !Given(kRqDirType)) {
            if (const auto degrees = ParseSourceNumber(*course)) {
                camera.dirType = CameraRecord::kOneDirection;
                camera.direction = NormalisedDirection(*degrees);
            }
        }
        const std::string* name = Given(kName);
        // Gets what is still open: the plain name and the extension's name, speed, dirtype and
        // direction, with nullptr for those the waypoint lacks. The texts are views and pointers
        // into m_texts.
        FinishXmlCamera(camera,
                        XmlCameraTexts{name ? std::string_view(*name) : std::string_view(),
                                       Given(kRqName), Given(kRqSpeed), Given(kRqDirType),
                                       Given(kRqDirection)},
                        m_request, m_result);
    }

    const SourceReadRequest& m_request;
    SourceReadResult& m_result;
    bool m_inPoint = false;
    int m_depth = 0;
    std::uint64_t m_line = 0;
    std::optional<double> m_latitude, m_longitude;
    std::array<std::string, kFields> m_texts;
    unsigned m_given = 0;
    std::shared_ptr<const std::string> m_file =
        std::make_shared<const std::string>(m_request.displayName);
};

// Reads from a stream it does not own; the caller keeps it open for as long as this object is
// used. Size is 0 when fstat cannot tell it.
class FileInput : public XmlChunkInput
{
public:
    explicit FileInput(std::FILE* file) : m_file(file) {}
    std::size_t Read(char* to, std::size_t most) override
    {
        return std::fread(to, 1, most, m_file);
    }
    bool Failed() const override { return std::ferror(m_file) != 0; }
    std::uint64_t Size() const override
    {
        struct stat status
        {
        };
        return ::fstat(fileno(m_file), &status) == 0 ? static_cast<std::uint64_t>(status.st_size)
                                                     : 0;
    }

private:
    std::FILE* m_file;
};

class BytesInput : public XmlChunkInput
{
public:
    // The size is kept apart because Read shortens m_bytes as it goes. Read returns 0 when nothing
    // is left, as fread does at the end of a file.
    explicit BytesInput(std::string_view bytes) : m_bytes(bytes), m_size(bytes.size()) {}
    std::size_t Read(char* to, std::size_t most) override
    {
        const std::size_t size = std::min(most, m_bytes.size());
        std::copy_n(m_bytes.data(), size, to);
        m_bytes.remove_prefix(size);
        return size;
    }
    bool Failed() const override { return false; }
    std::uint64_t Size() const override { return m_size; }

private:
    std::string_view m_bytes;
    std::uint64_t m_size;
};

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Joins a parse's status and its result. After a failure the cameras read so far are dropped and
// the error text is kept.
SourceReadResult Finished(SourceReadResult result, SourceReadResult::Status status,
                          const std::string& error)
{
    if (status == SourceReadResult::Status::Failed)
        return SourceReadResult::NotRead(error);
    result.status = status;
    return result;
}

// Reads the input in pieces on several threads. nullopt means that this way was not taken or gave
// up, and the caller then reads everything again in one stream.
std::optional<SourceReadResult> ReadInChunks(XmlChunkInput& input, const SourceReadRequest& request,
                                             const GpxReadOptions& options)
{
    XmlChunkOptions chunking;
    chunking.chunkBytes = options.chunkBytes;
    // GpxStream must see a waypoint's start and end tag in the same parse, so the cuts are placed
    // after a closing tag.
    chunking.cutAfter = "</wpt>";
    // Zero or more is the caller's own number of workers; a negative one lets the processors
    // decide.
    if (options.workers >= 0) {
        chunking.workers = static_cast<std::size_t>(options.workers);
    } else {
        // On one processor the chunks would only add work.
        // Chunks of a megabyte on eight threads: the buffers freed by one chunk are reused
        // by the next (larger ones were mapped afresh, page by page), and a busy machine
        // still gives eight threads their share.
        constexpr unsigned kMostWorkers = 8;
        const unsigned processors = std::thread::hardware_concurrency();
        // hardware_concurrency may return 0 when the number is not known, and that also leads to
        // the single stream. Otherwise 4 processors give 4 workers and 32 give 8.
        if (processors < 2)
            return std::nullopt;
        chunking.workers = std::min(processors, kMostWorkers);
    }
    // Every call has a result and a stream of its own, so parses of different chunks share no
    // parser state, only the request.
    const XmlChunkParser parse = [&request](const XmlChunk& chunk, const std::stop_token& stop) {
        SourceReadResult result;
        // Room for as many waypoints as the shortest ones would fill the chunk with: pages
        // not used are never touched, and the list is not copied as it grows.
        constexpr std::size_t kShortestWaypoint = 64;
        // A chunk of 1,048,576 bytes reserves room for 16,384 cameras.
        result.cameras.reserve(chunk.bytes.size() / kShortestWaypoint);
        GpxStream stream(request, result);
        // Makes reported lines count from the start of the whole file rather than of the chunk.
        stream.SetLinesBefore(chunk.linesBefore);
        std::string error;
        // The prefix and suffix go around the chunk's bytes, and the three pieces are parsed as
        // one document.
        const auto status =
            stream.ParseBytes({chunk.prefix, chunk.bytes, chunk.suffix}, stop, error);
        // With batches wanted, the cameras go on in prepared form and the plain list is emptied,
        // so the result does not carry them twice.
        if (status == SourceReadResult::Status::Read && request.batches) {
            result.batch = request.batches->Prepare(result.cameras);
            result.cameras = {};
        }
        return Finished(std::move(result), status, error);
    };
    return ReadXmlInChunks(input, chunking, request, parse);
}

// stat follows links, so a link to an ordinary file counts too. A pipe, a device or a missing path
// does not.
bool IsOrdinaryFile(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

SourceReadResult ReadGpxFile(const SourceReadRequest& request)
{
    return ReadGpxFile(request, GpxReadOptions{});
}

SourceReadResult ReadGpxFile(const SourceReadRequest& request, const GpxReadOptions& options)
{
    // Only an ordinary file can be read again in one stream when the chunks give up.
    if (options.chunkBytes > 0 && IsOrdinaryFile(request.path)) {
        if (std::unique_ptr<std::FILE, FileCloser> file{std::fopen(request.path.c_str(), "rb")}) {
            FileInput input(file.get());
            if (auto chunked = ReadInChunks(input, request, options))
                return std::move(*chunked);
            // The attempt may already have prepared batches from some chunks, so they are told to
            // start over before the file is read again from its first byte.
            if (request.batches)
                request.batches->Restart();
        }
    }
    // Starts with an empty result, so nothing of an abandoned attempt gets in. The cameras stay in
    // the plain list here; no batch is prepared.
    SourceReadResult result;
    GpxStream stream(request, result);
    std::string error;
    const auto status = stream.Parse(request, error);
    return Finished(std::move(result), status, error);
}

SourceReadResult ReadGpxBytes(std::string_view bytes, const SourceReadRequest& request,
                              const GpxReadOptions& options)
{
    if (options.chunkBytes > 0) {
        // Read moves on only the input's own view; `bytes` still covers the whole text for the
        // single stream below.
        BytesInput input(bytes);
        if (auto chunked = ReadInChunks(input, request, options))
            return std::move(*chunked);
        if (request.batches)
            request.batches->Restart();
    }
    SourceReadResult result;
    GpxStream stream(request, result);
    std::string error;
    const auto status = stream.ParseBytes({bytes}, request.stop, error);
    return Finished(std::move(result), status, error);
}

} // namespace rq
