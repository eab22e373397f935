// string_utilities
#pragma once
