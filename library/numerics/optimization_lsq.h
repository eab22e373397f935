// optimization_lsq
#pragma once
