// driver: runs a fuzz target without libFuzzer (the compilers of the ordinary
// builds have none), so that every target is exercised by the tests.
//
//   fuzz_<name> [-max_total_time=S] [-seed=N] <file or folder>...
//
// Every file given (and every file of a folder given) is run once; then, for S
// seconds, mutated copies of them (bytes flipped, inserted, removed, repeated,
// numbers and line ends put in, two inputs spliced). There is no coverage
// feedback: this keeps the targets alive and catches shallow faults; the
// libFuzzer build (./suite fuzz) does the searching.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::string> corpus;

void add_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A seed that cannot be read would leave the target fuzzing nothing.
  if (!in) {
    std::fprintf(stderr, "fuzz driver: cannot read %s\n", p.string().c_str());
    std::exit(2);
  }
  corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run(const std::string& s) {
  // A copy of exactly the input's size, so that a read past its end is seen.
  std::vector<std::uint8_t> bytes(s.begin(), s.end());
  LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

const char* const tokens[] = {"\n", "\r\n", " ", ",", "0", "-1", "2147483647", "2147483648", "-2147483648",
                              "1e38", "1e39", "-1e30", "nan", "inf", "9999999", "100000000", "(", ")",
                              "'", "\"", "*", "/", "\t", "#", "!", "end", "x", "y", "z", "1/2"};

std::string mutate(std::string s, std::mt19937_64& rng) {
  const auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
  const int steps = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < steps; ++k) {
    switch (rng() % 7) {
      case 0:
        if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << (rng() % 8));
        break;
      case 1:
        s.insert(pick(s.size() + 1), 1, static_cast<char>(rng() % 256));
        break;
      case 2:
        if (!s.empty()) {
          const std::size_t a = pick(s.size());
          s.erase(a, 1 + pick(std::min<std::size_t>(16, s.size() - a)));
        }
        break;
      case 3:
        if (!s.empty() && s.size() < 65536) {
          const std::size_t a = pick(s.size());
          const std::size_t n = 1 + pick(std::min<std::size_t>(64, s.size() - a));
          s.insert(pick(s.size() + 1), s.substr(a, n));
        }
        break;
      case 4:
        s.insert(pick(s.size() + 1), tokens[pick(std::size(tokens))]);
        break;
      case 5: {
        const std::string& o = corpus[pick(corpus.size())];
        if (!o.empty()) s = s.substr(0, pick(s.size() + 1)) + o.substr(pick(o.size()));
        break;
      }
      default:
        if (!s.empty()) s[pick(s.size())] = "0123456789.-+eE "[pick(16)];
        break;
    }
  }
  if (s.size() > 65536) s.resize(65536);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0;
  std::uint64_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("-max_total_time=", 0) == 0) {
      seconds = std::stod(a.substr(16));
    } else if (a.rfind("-seed=", 0) == 0) {
      seed = std::stoull(a.substr(6));
    } else if (a[0] == '-') {
      continue;  // a libFuzzer option this driver does not know
    } else if (std::filesystem::is_directory(a)) {
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::directory_iterator(a))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) add_file(f);
    } else {
      add_file(a);
    }
  }
  if (corpus.empty()) corpus.emplace_back();
  for (const auto& s : corpus) run(s);
  std::mt19937_64 rng(seed);
  const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long runs = static_cast<long>(corpus.size());
  while (std::chrono::steady_clock::now() < stop) {
    for (int k = 0; k < 16; ++k) {
      run(mutate(corpus[static_cast<std::size_t>(rng() % corpus.size())], rng));
      ++runs;
    }
  }
  std::printf("fuzz driver: %ld runs, %zu inputs, no fault\n", runs, corpus.size());
  return 0;
}
