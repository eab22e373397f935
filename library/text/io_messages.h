// io_messages
#pragma once
