// For the oracle script oracle_lzw.py: expands the compressed file
// LZW_ORACLE_INPUT with uncompress_lzw into LZW_ORACLE_OUTPUT; exit status 1
// (and the reason on stderr) when the data do not expand.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "patterns/brenvik_instrm_data.h"

int main() {
  const char* in_path = std::getenv("LZW_ORACLE_INPUT");
  const char* out_path = std::getenv("LZW_ORACLE_OUTPUT");
  if (in_path == nullptr || out_path == nullptr) {
    std::fprintf(stderr, "usage: LZW_ORACLE_INPUT=FILE LZW_ORACLE_OUTPUT=FILE brenvik_instrm_data_dump\n");
    return 2;
  }
  std::ifstream in(in_path, std::ios::binary);
  if (!in) return 1;
  std::ostringstream s;
  s << in.rdbuf();
  std::string plain, why;
  if (!uncompress_lzw(s.str(), plain, &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  std::ofstream out(out_path, std::ios::binary);
  out << plain;
  return out ? 0 : 1;
}
