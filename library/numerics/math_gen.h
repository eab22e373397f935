// math_gen
#pragma once
