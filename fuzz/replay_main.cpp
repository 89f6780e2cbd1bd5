// The replay driver linked with each fuzz target where libFuzzer is not used:
// runs LLVMFuzzerTestOneInput over every file given, or every file of every
// folder given (names starting with '.' skipped), in name order.
//
//   TARGET_replay [--mutate N] [--seed S] [--max-len BYTES] [--last FILE] PATH...
//
// --mutate N then runs N inputs made by random mutation of the inputs read
// (bit flips, interesting integers, inserted, removed and copied bytes, and
// splices of two inputs): a search without coverage feedback for compilers
// that lack libFuzzer. Before each mutated input runs it is written to FILE
// (default ./replay-last-input), so the input of a crash is at hand.
// Exit status: 0 when every input ran, 2 for bad usage or no input at all; a
// failed check or a crash ends the process as it would under libFuzzer.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

struct Input {
    std::string name;
    std::vector<uint8_t> bytes;
};

bool IsDirectory(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadFile(const std::string &path, std::vector<uint8_t> &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The files of `folder` in name order, folders inside it included.
bool CollectFolder(const std::string &folder, std::vector<std::string> &paths) {
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    std::vector<std::string> names;
    while (dirent *entry = readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto &name : names) {
        std::string path = folder + "/" + name;
        if (IsDirectory(path)) {
            if (!CollectFolder(path, paths)) return false;
        } else {
            paths.push_back(path);
        }
    }
    return true;
}

void RunOne(const std::vector<uint8_t> &bytes) {
    // A copy of exactly the input's size, so reading past it is caught by the
    // sanitizers as it would be under libFuzzer.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}

// One random change of `bytes`, kept at most `maxLength` long.
void Mutate(std::vector<uint8_t> &bytes, const std::vector<Input> &inputs, std::mt19937_64 &rng,
            size_t maxLength) {
    auto below = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
    static const int64_t kInteresting[] = {
        0,          1,       -1,    2,    7,    8,          16,
        20,         31,      32,    33,   40,   48,         64,
        100,        127,     128,   255,  256,  4096,       32767,
        32768,      65535,   65536, -128, -256, 0x7fffffff, -0x7fffffff - 1,
        0x40000000, 0xffffff};
    switch (rng() % 8) {
        case 0:  // flip one bit
            if (!bytes.empty())
                bytes[below(bytes.size())] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:  // set one byte
            if (!bytes.empty()) bytes[below(bytes.size())] = static_cast<uint8_t>(rng());
            break;
        case 2: {  // an interesting integer, 1, 2 or 4 bytes, either byte order
            if (bytes.empty()) break;
            int64_t v = kInteresting[below(std::size(kInteresting))];
            size_t width = size_t{1} << (rng() % 3);
            bool big = rng() % 2;
            size_t at = below(bytes.size());
            for (size_t i = 0; i < width && at + i < bytes.size(); ++i) {
                size_t shift = 8 * (big ? width - 1 - i : i);
                bytes[at + i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> shift);
            }
            break;
        }
        case 3: {  // insert random bytes
            size_t n = 1 + below(8);
            size_t at = below(bytes.size() + 1);
            std::vector<uint8_t> fresh(n);
            for (auto &b : fresh) b = static_cast<uint8_t>(rng());
            bytes.insert(bytes.begin() + static_cast<long>(at), fresh.begin(), fresh.end());
            break;
        }
        case 4: {  // remove a run of bytes
            if (bytes.empty()) break;
            size_t at = below(bytes.size());
            size_t n = 1 + below(std::min<size_t>(16, bytes.size() - at));
            bytes.erase(bytes.begin() + static_cast<long>(at),
                        bytes.begin() + static_cast<long>(at + n));
            break;
        }
        case 5: {  // copy a run of bytes within the input
            if (bytes.size() < 2) break;
            size_t from = below(bytes.size());
            size_t to = below(bytes.size());
            size_t n = 1 + below(std::min<size_t>(32, bytes.size() - std::max(from, to)));
            std::memmove(&bytes[to], &bytes[from], n);
            break;
        }
        case 6: {  // splice: the head of this input and the tail of another
            const auto &other = inputs[below(inputs.size())].bytes;
            size_t keep = below(bytes.size() + 1);
            size_t from = below(other.size() + 1);
            bytes.resize(keep);
            bytes.insert(bytes.end(), other.begin() + static_cast<long>(from), other.end());
            break;
        }
        default:  // cut the end off
            bytes.resize(below(bytes.size() + 1));
            break;
    }
    if (bytes.size() > maxLength) bytes.resize(maxLength);
}

void WriteLast(int fd, const std::vector<uint8_t> &bytes) {
    if (fd < 0) return;
    if (ftruncate(fd, 0) != 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

int Usage(const char *program) {
    std::fprintf(
        stderr,
        "usage: %s [--mutate N] [--seed S] [--max-len BYTES] [--last FILE] PATH...\n"
        "Runs the fuzz target over every file given and every file of every folder given.\n",
        program);
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    unsigned long long mutations = 0;
    unsigned long long seed = 1;
    size_t maxLength = 64 * 1024;
    std::string lastPath = "replay-last-input";
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--mutate" || a == "--seed" || a == "--max-len" || a == "--last") {
            const char *v = value();
            if (v == nullptr) return Usage(argv[0]);
            if (a == "--last") {
                lastPath = v;
                continue;
            }
            char *end = nullptr;
            unsigned long long n = std::strtoull(v, &end, 10);
            if (*v == '\0' || *end != '\0') return Usage(argv[0]);
            if (a == "--mutate")
                mutations = n;
            else if (a == "--seed")
                seed = n;
            else
                maxLength = static_cast<size_t>(n);
        } else if (a == "-h" || a == "--help" || (a.size() > 1 && a[0] == '-')) {
            return Usage(argv[0]);
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty()) return Usage(argv[0]);

    std::vector<std::string> files;
    for (const auto &path : paths) {
        if (IsDirectory(path)) {
            if (!CollectFolder(path, files)) {
                std::fprintf(stderr, "%s: cannot read the folder\n", path.c_str());
                return 2;
            }
        } else {
            files.push_back(path);
        }
    }
    std::vector<Input> inputs;
    for (const auto &file : files) {
        Input input{file, {}};
        if (!ReadFile(file, input.bytes)) {
            std::fprintf(stderr, "%s: cannot read\n", file.c_str());
            return 2;
        }
        inputs.push_back(std::move(input));
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "no input found in the paths given\n");
        return 2;
    }

    for (const auto &input : inputs) {
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", input.name.c_str(), input.bytes.size());
        RunOne(input.bytes);
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    if (mutations == 0) return 0;

    int lastFd = open(lastPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (lastFd < 0)
        std::fprintf(stderr, "%s: cannot write; crashing inputs will not be kept\n",
                     lastPath.c_str());
    std::mt19937_64 rng(seed);
    auto start = std::chrono::steady_clock::now();
    unsigned long long reportEvery = std::max<unsigned long long>(1, mutations / 10);
    for (unsigned long long n = 1; n <= mutations; ++n) {
        std::vector<uint8_t> bytes = inputs[rng() % inputs.size()].bytes;
        int rounds = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < rounds; ++k) Mutate(bytes, inputs, rng, maxLength);
        WriteLast(lastFd, bytes);
        RunOne(bytes);
        if (n % reportEvery == 0 || n == mutations) {
            double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "mutated %llu of %llu (%.0f/s)\n", n, mutations,
                         seconds > 0 ? static_cast<double>(n) / seconds : 0.0);
        }
    }
    if (lastFd >= 0) {
        close(lastFd);
        unlink(lastPath.c_str());
    }
    std::printf("ran %llu mutated inputs (seed %llu)\n", mutations, seed);
    return 0;
}
