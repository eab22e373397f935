// math_3d
#pragma once
