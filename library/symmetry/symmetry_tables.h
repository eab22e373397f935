// symmetry_tables
#pragma once
