// Written by tools/gen_dunsolo_tables.py; do not edit. Rerun and diff to check.
#include "map_workbench/dunsolo_parametros.h"

namespace dunsolo {

// Packed red + 256 green + 65536 blue, levels 1 to 20.
const std::array<int, n_levels_max> colour_set_1 = {{
    16777088, 16777015, 16776960, 16767669, 16754253,
    16745222, 16751001, 16735838, 16318464, 11141120,
    1069543, 3304433, 33023, 3250431, 633318,
    2407927, 5885433, 180174, 190715, 4845822,
}};
const std::array<int, n_levels_max> colour_set_2 = {{
    3766340, 3774025, 3586636, 261164, 4760486,
    3654343, 2218720, 62202, 405624, 934814,
    1268694, 5411066, 15902702, 15098847, 15413986,
    16712690, 7560991, 10585125, 13410578, 16763907,
}};

}  // namespace dunsolo
