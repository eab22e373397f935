// crystal_types
#pragma once
