// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/OrderedExportWorkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace rq {
namespace {

using Workers = OrderedExportWorkers;

// The bytes file f writes: records of a size that varies with the file, some longer than a
// chunk, each tagged with the file and its place.
std::string FileBytes(std::size_t f)
{
    std::string bytes;
    const std::size_t records = f * 37 % 300;
    for (std::size_t r = 0; r < records; ++r) {
        std::string record = std::to_string(f) + ":" + std::to_string(r) + ";";
        record.resize(record.size() + (f * 131 + r * 17) % 900, static_cast<char>('a' + f % 26));
        bytes += record;
    }
    if (f % 9 == 4)
        bytes += std::string(Workers::kChunkSize * 2 + 3, '#');
    return bytes;
}

void WriteRecords(const std::string& bytes, Workers::Sink& sink)
{
    // A record at a time, through BeginWrite / EndWrite as the record building does.
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find(';', start);
        end = end == std::string::npos ? bytes.size() : end + 1;
        char* out = sink.BeginWrite(end - start + 64);
        std::memcpy(out, bytes.data() + start, end - start);
        sink.EndWrite(out + (end - start));
        start = end;
    }
}

// However the workers and the caller are paced, the caller gets every file's bytes in order,
// and each file's outcome.
TEST(OrderedExportWorkersTest, OutputInFileOrder)
{
    constexpr std::size_t kFiles = 120;
    std::string expected;
    for (std::size_t f = 0; f < kFiles; ++f)
        expected += FileBytes(f);
    for (const std::size_t workers : {1u, 2u, 4u, 6u}) {
        SCOPED_TRACE(workers);
        Workers pool(
            kFiles, [](std::size_t, std::size_t f, Workers::Sink& sink, Workers::Outcome& outcome) {
                if (f % 5 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(f % 3 * 200));
                WriteRecords(FileBytes(f), sink);
                outcome.opened = true;
                outcome.counts.camerasExported[1] = static_cast<std::int32_t>(f);
            });
        ASSERT_EQ(pool.Start(workers), workers);
        std::string got;
        for (std::size_t f = 0; f < kFiles; ++f) {
            const Workers::Outcome outcome = pool.Take(f, [&](std::string_view bytes) {
                got += bytes;
                if (f % 7 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
            });
            EXPECT_TRUE(outcome.opened);
            EXPECT_EQ(outcome.counts.camerasExported[1], static_cast<std::int32_t>(f));
        }
        EXPECT_TRUE(got == expected) << "the bytes differ";
    }
}

// Workers far faster than the caller stop within their window: the bytes made and not yet
// taken stay within the window's chunks.
TEST(OrderedExportWorkersTest, WorkersWaitWithinTheirWindow)
{
    constexpr std::size_t kFiles = 60;
    constexpr std::size_t kWorkers = 4;
    std::atomic<std::int64_t> held{0};
    std::atomic<std::int64_t> peak{0};
    Workers pool(kFiles, [&](std::size_t, std::size_t, Workers::Sink& sink, Workers::Outcome&) {
        for (int r = 0; r < 1000; ++r) {
            char* out = sink.BeginWrite(1000);
            std::memset(out, 'x', 1000);
            sink.EndWrite(out + 1000);
            const std::int64_t now = held += 1000;
            std::int64_t before = peak.load();
            while (now > before && !peak.compare_exchange_weak(before, now)) {
            }
        }
    });
    ASSERT_EQ(pool.Start(kWorkers), kWorkers);
    std::size_t taken = 0;
    for (std::size_t f = 0; f < kFiles; ++f) {
        pool.Take(f, [&](std::string_view bytes) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            held -= static_cast<std::int64_t>(bytes.size());
            taken += bytes.size();
        });
    }
    EXPECT_EQ(taken, kFiles * 1000 * 1000);
    // Each of the window's 2 x kWorkers files: its full chunks and the one being filled, and
    // the chunk the caller is writing.
    const std::int64_t bound = static_cast<std::int64_t>(
        (2 * kWorkers * (Workers::kChunksPerFile + 1) + 1) * Workers::kChunkSize);
    EXPECT_LE(peak.load(), bound);
    EXPECT_GT(peak.load(), static_cast<std::int64_t>(Workers::kChunkSize));
}

// An exception ends the work on its file only: the caller meets it at that file, after the
// files before it.
TEST(OrderedExportWorkersTest, ExceptionReachesTheCallerAtItsFile)
{
    Workers pool(20, [](std::size_t, std::size_t f, Workers::Sink& sink, Workers::Outcome&) {
        WriteRecords(FileBytes(f), sink);
        if (f == 7)
            throw std::runtime_error("file 7");
    });
    ASSERT_GT(pool.Start(3), 0u);
    for (std::size_t f = 0; f < 7; ++f)
        EXPECT_FALSE(pool.Take(f, [](std::string_view) {}).error);
    const Workers::Outcome outcome = pool.Take(7, [](std::string_view) {});
    ASSERT_TRUE(outcome.error);
    EXPECT_THROW(std::rethrow_exception(outcome.error), std::runtime_error);
}

// A caller that stops early (a failed file) finds its workers waiting for room or for their
// window, and the end of the workers still joins them all.
TEST(OrderedExportWorkersTest, StoppingEarlyEndsWaitingWorkers)
{
    for (const std::size_t taken : {0u, 1u, 5u}) {
        SCOPED_TRACE(taken);
        Workers pool(50, [](std::size_t, std::size_t, Workers::Sink& sink, Workers::Outcome&) {
            for (int r = 0; r < 2000 && !sink.Stopped(); ++r) {
                char* out = sink.BeginWrite(500);
                sink.EndWrite(out + 500);
            }
        });
        ASSERT_GT(pool.Start(4), 0u);
        for (std::size_t f = 0; f < taken; ++f)
            pool.Take(f, [](std::string_view) {});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pool.Stop();
    }
}

} // namespace
} // namespace rq
