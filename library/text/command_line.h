// command_line
#pragma once
