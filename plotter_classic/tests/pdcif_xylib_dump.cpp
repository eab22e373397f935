// Prints the columns xylib's powder CIF reader gives for a file, one line a
// column: "column", the block's name, the column's name, then its values.
// For cif_profiles_oracle_check.py.
#include <xylib/xylib.h>

#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexmira_pdcif_xylib <file>\n");
    return 2;
  }
  try {
    std::unique_ptr<xylib::DataSet> ds(xylib::load_file(argv[1], "pdcif"));
    for (int b = 0; b < ds->get_block_count(); ++b) {
      const xylib::Block* block = ds->get_block(b);
      for (int c = 1; c <= block->get_column_count(); ++c) {
        const xylib::Column& col = block->get_column(c);
        std::printf("column\t%s\t%s", block->get_name().c_str(), col.get_name().c_str());
        for (int i = 0; i < col.get_point_count(); ++i) std::printf("\t%.17g", col.get_value(i));
        std::printf("\n");
      }
    }
  } catch (const std::exception& e) {
    std::printf("error\t%s\n", e.what());
    return 1;
  }
  return 0;
}
