// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceExport.h"
#include "devices/DeviceFile.h"
#include "export/OrderedExportWorkers.h"
#include "import/Ov2Conversion.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace rq {

namespace {

// OV2, little-endian throughout:
// - point (type 2): type byte, int32 length = 13 + name bytes + 1, int32 longitude, int32
//   latitude (degrees times 100,000), the name, a zero byte;
// - skipper (type 1): type byte, int32 length of the block it opens (itself included), then
//   the block's rectangle as int32 east, north, west, south. A device skips a block whose
//   rectangle is far away, so the points go into nested blocks of nearby points.
constexpr std::size_t kPointHeaderSize = 13;
constexpr std::size_t kSkipperSize = 21;
// Points gathered per type before they are sorted into blocks: memory stays bounded.
constexpr std::size_t kPointsPerTree = 65536;
// The most points of a block that holds no block.
constexpr std::size_t kPointsPerLeaf = 16;
// The most trees handed to the builder threads and not yet written: the memory they hold.
constexpr std::size_t kTreesInFlight = 3;

void PutInt32(char* at, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    at[0] = static_cast<char>(u & 0xFFu);
    at[1] = static_cast<char>((u >> 8) & 0xFFu);
    at[2] = static_cast<char>((u >> 16) & 0xFFu);
    at[3] = static_cast<char>(u >> 24);
}

std::int32_t GetInt32(const char* at)
{
    const auto byte = [at](int i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(at[i]));
    };
    return static_cast<std::int32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
}

// A point record of records.
struct Point
{
    std::int32_t lon = 0;
    std::int32_t lat = 0;
    std::uint32_t start = 0;
    std::uint32_t size = 0;
};

// The points of one type not written yet: their records one after the other.
struct PendingPoints
{
    std::vector<Point> points;
    std::string records;
};

// Writes points [begin, end) as a block at out: a skipper with their rectangle, then the
// points' records, or two blocks of halves split across the longer side. Returns the end.
char* WriteBlock(std::vector<Point>::iterator begin, std::vector<Point>::iterator end,
                 const std::string& records, char* out)
{
    std::int32_t east = begin->lon;
    std::int32_t west = begin->lon;
    std::int32_t north = begin->lat;
    std::int32_t south = begin->lat;
    for (auto p = begin; p != end; ++p) {
        east = std::max(east, p->lon);
        west = std::min(west, p->lon);
        north = std::max(north, p->lat);
        south = std::min(south, p->lat);
    }
    char* const skipper = out;
    skipper[0] = '\x01';
    PutInt32(skipper + 5, east);
    PutInt32(skipper + 9, north);
    PutInt32(skipper + 13, west);
    PutInt32(skipper + 17, south);
    out += kSkipperSize;
    const auto count = static_cast<std::size_t>(end - begin);
    if (count <= kPointsPerLeaf) {
        // The records lie in the order the cameras came, far apart once the points are sorted
        // into blocks: asked for all at once, their cache misses overlap.
        for (auto p = begin; p != end; ++p)
            __builtin_prefetch(records.data() + p->start);
        for (auto p = begin; p != end; ++p) {
            std::memcpy(out, records.data() + p->start, p->size);
            out += p->size;
        }
    } else {
        const auto middle = begin + static_cast<std::ptrdiff_t>(count / 2);
        const bool byLongitude =
            static_cast<std::int64_t>(east) - west >= static_cast<std::int64_t>(north) - south;
        std::nth_element(begin, middle, end, [byLongitude](const Point& a, const Point& b) {
            return byLongitude ? a.lon < b.lon : a.lat < b.lat;
        });
        out = WriteBlock(begin, middle, records, out);
        out = WriteBlock(middle, end, records, out);
    }
    PutInt32(skipper + 1, static_cast<std::int32_t>(out - skipper));
    return out;
}

// The bytes of a type's points as a tree of blocks; the points' memory is given back.
void BuildTree(PendingPoints& pending, std::string& bytes)
{
    // A block of more than a leaf's points splits into halves until each holds at least half
    // a leaf's: at most 2 n / (leaf / 2) blocks.
    const std::size_t n = pending.points.size();
    const std::size_t blocks = n <= kPointsPerLeaf ? 1 : 4 * n / kPointsPerLeaf + 1;
    bytes.resize(pending.records.size() + blocks * kSkipperSize);
    char* const end =
        WriteBlock(pending.points.begin(), pending.points.end(), pending.records, bytes.data());
    bytes.resize(static_cast<std::size_t>(end - bytes.data()));
    pending = PendingPoints();
}

// A type's points on their way to its file.
struct Tree
{
    int type = 0;
    PendingPoints pending;
    std::string bytes;
    bool built = false;
    std::exception_ptr error;
};

// Builds the trees handed to it on threads of its own while the caller gathers the next
// points; the caller takes them back in the order handed, so each file gets its trees in
// order. Without threads each tree is built as it is handed.
class TreeBuilders
{
public:
    explicit TreeBuilders(std::size_t threads)
    {
        try {
            for (std::size_t i = 0; i < threads; ++i)
                m_threads.emplace_back([this](std::stop_token stop) { Run(stop); });
        } catch (const std::system_error&) {
            // The system refused a thread: those started do the work, or the caller.
        }
    }
    ~TreeBuilders() { Stop(); }
    TreeBuilders(const TreeBuilders&) = delete;
    TreeBuilders& operator=(const TreeBuilders&) = delete;

    std::size_t Handed() const { return m_handed.size(); }

    void Hand(std::unique_ptr<Tree> tree)
    {
        if (m_threads.empty()) {
            BuildTree(tree->pending, tree->bytes);
            tree->built = true;
            m_handed.push_back(std::move(tree));
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_todo.push_back(tree.get());
            m_handed.push_back(std::move(tree));
        }
        m_work.notify_one();
    }

    // The tree handed first once it is built (waiting for it when wait), or nullptr; an
    // exception its building ended in is thrown here.
    std::unique_ptr<Tree> TakeBuilt(bool wait)
    {
        std::unique_lock lock(m_mutex);
        if (m_handed.empty())
            return nullptr;
        if (!m_handed.front()->built) {
            if (!wait)
                return nullptr;
            m_built.wait(lock, [this] { return m_handed.front()->built; });
        }
        std::unique_ptr<Tree> tree = std::move(m_handed.front());
        m_handed.pop_front();
        if (tree->error)
            std::rethrow_exception(tree->error);
        return tree;
    }

    // Ends the threads; trees handed and not taken are dropped.
    void Stop()
    {
        for (std::jthread& thread : m_threads)
            thread.request_stop();
        m_work.notify_all();
        m_threads.clear();
        m_todo.clear();
        m_handed.clear();
    }

private:
    void Run(std::stop_token stop)
    {
        std::unique_lock lock(m_mutex);
        while (m_work.wait(lock, stop, [this] { return !m_todo.empty(); })) {
            Tree* tree = m_todo.front();
            m_todo.pop_front();
            lock.unlock();
            try {
                BuildTree(tree->pending, tree->bytes);
            } catch (...) {
                tree->error = std::current_exception();
            }
            lock.lock();
            tree->built = true;
            m_built.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable_any m_work;
    std::condition_variable m_built;
    std::deque<Tree*> m_todo;
    std::deque<std::unique_ptr<Tree>> m_handed;
    std::vector<std::jthread> m_threads; // last: joined before what they use goes
};

// The point record of a camera, appended to out: the name and the speed, a zero byte inside
// as a blank, cut so that the project's reader takes it whole; a cut keeps the speed.
void AppendRecord(std::string& out, const DecidedCamera& c)
{
    const std::size_t start = out.size();
    std::string_view name = c.Name();
    char suffix[16];
    std::size_t suffixSize = 0;
    if (c.speedValue > 0) {
        if (!name.empty())
            suffix[suffixSize++] = ' ';
        suffixSize = static_cast<std::size_t>(
            std::to_chars(suffix + suffixSize, suffix + sizeof suffix, c.speedValue).ptr - suffix);
    }
    if (name.size() + suffixSize > kMaxPointNameLength)
        name = name.substr(0, kMaxPointNameLength - suffixSize);
    const std::size_t size = kPointHeaderSize + name.size() + suffixSize + 1;
    out.resize(start + size);
    char* const record = out.data() + start;
    record[0] = '\x02';
    PutInt32(record + 1, static_cast<std::int32_t>(size));
    PutInt32(record + 5, ScaledDegrees(c.longitude));
    PutInt32(record + 9, ScaledDegrees(c.latitude));
    char* const text = record + kPointHeaderSize;
    std::memcpy(text, name.data(), name.size());
    std::memcpy(text + name.size(), suffix, suffixSize);
    text[name.size() + suffixSize] = '\0';
    if (name.find('\0') != std::string_view::npos)
        std::replace(text, text + name.size(), '\0', ' ');
}

// One "<caption>.ov2" per type with "<caption>.bmp" beside it (22 x 22). The walk's workers
// build each camera's point record; the caller gathers them per type, and the trees of
// blocks are built on threads of their own.
class Ov2Writer : public DeviceWriter
{
public:
    explicit Ov2Writer(const DeviceWriterContext& context)
        : m_files(context, ".ov2", 22), m_builders(BuilderThreads(context.request))
    {
    }

    bool Open(DeviceExportResult& result) override { return m_files.Open(result); }

    bool Add(const DecidedCamera& c, DeviceExportResult& result) override
    {
        m_record.clear();
        AppendRecord(m_record, c);
        return AddRecord(c.type, m_record, result);
    }

    DecidedCameraFormat Format() const override
    {
        return [](std::span<const DecidedCamera> cameras, std::string& out) {
            for (const DecidedCamera& c : cameras)
                AppendRecord(out, c);
        };
    }

    bool AddFormatted(std::span<const DecidedCamera> cameras, std::string_view bytes,
                      DeviceExportResult& result) override
    {
        for (const DecidedCamera& c : cameras) {
            const auto size = static_cast<std::size_t>(GetInt32(bytes.data() + 1));
            if (!AddRecord(c.type, bytes.substr(0, size), result))
                return false;
            bytes.remove_prefix(size);
        }
        return true;
    }

    bool Finish(DeviceExportResult& result, std::stop_token) override
    {
        for (const int t : CameraTypes()) {
            if (!HandPending(t, result))
                return false;
        }
        while (std::unique_ptr<Tree> tree = m_builders.TakeBuilt(true)) {
            if (!WriteTree(tree, result))
                return false;
        }
        return m_files.Finish(result);
    }

    void Abandon() override
    {
        m_builders.Stop();
        m_files.Abandon();
    }

private:
    static std::size_t BuilderThreads(const DeviceExportRequest& request)
    {
        if (request.workers == 0 || !HelperThreadsAllowed())
            return 0;
        // As many as the walk takes for many files: the trees built at the end, one per
        // type, are built at once.
        return std::max<std::size_t>(1, ExportWorkerCount(SIZE_MAX));
    }

    bool AddRecord(int type, std::string_view record, DeviceExportResult& result)
    {
        const auto t = static_cast<std::size_t>(type);
        if (!m_files.Has(type) && !m_files.FileOf(type, result))
            return false;
        if (!m_pending[t])
            m_pending[t] = NewTree(type);
        PendingPoints& pending = m_pending[t]->pending;
        Point point;
        point.lon = GetInt32(record.data() + 5);
        point.lat = GetInt32(record.data() + 9);
        point.start = static_cast<std::uint32_t>(pending.records.size());
        point.size = static_cast<std::uint32_t>(record.size());
        pending.records.append(record);
        pending.points.push_back(point);
        if (pending.points.size() >= kPointsPerTree || pending.records.size() >= (1u << 30))
            return HandPending(type, result);
        return true;
    }

    static std::unique_ptr<Tree> NewTree(int type)
    {
        auto tree = std::make_unique<Tree>();
        tree->type = type;
        tree->pending.points.reserve(kPointsPerTree);
        return tree;
    }

    // Hands the type's points to the builders, and writes the trees built by now, waiting
    // for the oldest while too many are under way.
    bool HandPending(int type, DeviceExportResult& result)
    {
        std::unique_ptr<Tree>& pending = m_pending[static_cast<std::size_t>(type)];
        if (!pending || pending->pending.points.empty())
            return true;
        m_builders.Hand(std::move(pending));
        while (std::unique_ptr<Tree> tree =
                   m_builders.TakeBuilt(m_builders.Handed() > kTreesInFlight)) {
            if (!WriteTree(tree, result))
                return false;
        }
        return true;
    }

    bool WriteTree(const std::unique_ptr<Tree>& tree, DeviceExportResult& result)
    {
        DeviceFile* file = m_files.FileOf(tree->type, result);
        if (!file)
            return false;
        return file->Write(tree->bytes) || FailWriting(result, file->Target());
    }

    TypeFolderFiles m_files;
    PerType<std::unique_ptr<Tree>> m_pending;
    std::string m_record;
    TreeBuilders m_builders; // last: its threads end before what they build goes
};

} // namespace

std::unique_ptr<DeviceWriter> MakeOv2Writer(const DeviceWriterContext& context)
{
    return std::make_unique<Ov2Writer>(context);
}

} // namespace rq
