// SPDX-License-Identifier: GPL-3.0-or-later
// The file work of an export with none of its reading rules: every camera file read in the
// export's chunk size, a given share of its bytes written through a buffer of the export's
// size to a temporary file beside the target, and that file renamed over the target, all on one
// thread. It shows what the file work costs on its own; the export does its reads and writes on
// threads of their own while it parses, so it can come close to this figure.
//
// Usage: export_io_floor TARGET PERCENT FILE...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: export_io_floor TARGET PERCENT FILE...\n");
        return 2;
    }
    constexpr std::size_t kChunk = 256 * 1024;
    const std::string target = argv[1];
    const std::size_t percent = std::strtoul(argv[2], nullptr, 10);
    const std::string temporary = target + ".partial";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return 1;
    std::vector<char> in(kChunk);
    std::vector<char> buffer(kChunk);
    std::size_t used = 0;
    // Touches the bytes read, as any reader does.
    unsigned checksum = 0;
    bool ok = true;
    for (int i = 3; i < argc; ++i) {
        std::FILE* file = std::fopen(argv[i], "rb");
        if (!file)
            return 1;
        std::size_t got;
        while ((got = std::fread(in.data(), 1, kChunk, file)) > 0) {
            for (std::size_t k = 0; k < got; k += 64)
                checksum += static_cast<unsigned char>(in[k]);
            const std::size_t keep = got * percent / 100;
            for (std::size_t done = 0; done < keep;) {
                const std::size_t n = std::min(keep - done, buffer.size() - used);
                std::memcpy(buffer.data() + used, in.data() + done, n);
                used += n;
                done += n;
                if (used == buffer.size()) {
                    ok = ok && std::fwrite(buffer.data(), 1, used, out) == used;
                    used = 0;
                }
            }
        }
        std::fclose(file);
    }
    ok = ok && std::fwrite(buffer.data(), 1, used, out) == used;
    ok = std::fclose(out) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    volatile unsigned sink = checksum;
    (void)sink;
    return ok ? 0 : 1;
}
