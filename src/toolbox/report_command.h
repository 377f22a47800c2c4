// `zephon report FILE.PRN --pdf OUT.pdf [--detail DETAIL] [--lines N]`: a kept printer report as
// PDF, with the printer detail file's escapes shown as bold, underline and condensed text.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace toolbox {

// words[0] is "report". Exit code: 0 done, 1 failed, 2 a usage error.
int runReportCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace toolbox
