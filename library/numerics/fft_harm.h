// fft_harm
#pragma once
