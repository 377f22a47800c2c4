// One process of the lock tests: `lock_worker DIR` maps DIR as drive C, where the lock file is,
// then reads requests, one a line, and answers each with the result on its own line:
//   X key   exclusive lock     S key   shared lock     U key   unlock
//   END     the task ends (every lock of the process goes)
// A request before the first opens the lock file, as a task's first lock command does.
#include <iostream>
#include <string>

#include "data/record_locks.h"
#include "pm/os/dos_path.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: lock_worker DIR\n";
        return 2;
    }
    pm::setDriveMap({{'C', argv[1]}});
    bool open = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::string verb = line.substr(0, line.find(' '));
        const std::string key = line.size() > verb.size() + 1 ? line.substr(verb.size() + 1) : "";
        short r = 0;
        if (verb == "END") {
            data::rLockExit();
            open = false;
            r = 1;
        } else {
            if (!open) open = data::ShInit(0) == 1;
            const short request = verb == "X"   ? data::kLockExclusive
                                  : verb == "S" ? data::kLockShared
                                                : data::kUnlock;
            r = data::ShrRqt(request, "CUSTOMER", static_cast<short>(key.size()), key.c_str(), 0, "SALES   ");
        }
        std::cout << r << std::endl;
    }
    data::rLockExit();
    return 0;
}
