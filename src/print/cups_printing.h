// Printing through CUPS's own client programs: the queues `lpstat` knows (the default first) and a
// file handed to one of them with `lp`. The programs find the server the usual way (CUPS_SERVER,
// the client configuration); nothing of a queue or file name passes through a shell.
#pragma once

#include <string>
#include <vector>

namespace print {

// The queue names, the default queue first; empty with a message when lpstat cannot tell.
std::vector<std::string> printerQueues(std::string& error);

// Prints `file` on `queue` with the job title `title`; false with lp's message when it refuses.
bool printOnQueue(const std::string& queue, const std::string& file, const std::string& title,
                  std::string& error);

}  // namespace print
