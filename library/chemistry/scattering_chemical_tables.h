// scattering_chemical_tables
#pragma once
