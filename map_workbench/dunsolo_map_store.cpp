// dunsolo_map_store: the binary-map reader and the text-map conversion, until
// the map store is built: a map file that opens counts as loaded.
#include <fstream>

#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/menu_plot.h"
#include "text/io_messages.h"

namespace dunsolo {

void load_binary_map(const std::string& path, bool /*with_peaks*/) {
  std::ifstream in(path, std::ios::binary);
  if (!in || in.peek() == std::ifstream::traits_type::eof()) {
    error_message("Error opening the binary file");
    job.job_error = 1;
    maps.map_loaded = false;
    return;
  }
  maps.map_loaded = true;
}

void convert_text_map(int /*kind*/) {
  info_message("This dialog is not built yet");
  job.job_error = 1;
}

void menu_plotting() { info_message("This dialog is not built yet"); }

}  // namespace dunsolo
