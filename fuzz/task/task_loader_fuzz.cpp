// The task loader on arbitrary bytes: it must reject or load without reading outside its input, and
// whatever it loads must be safe to reach through field storage. The raw image must rebuild every
// input that has a header, byte for byte, directly and through the typed program.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "task/field_storage.h"
#include "task/task_check.h"
#include "task/task_file_codec.h"
#include "task/task_loader.h"
#include "task/task_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> input(data, data + size);

    task::TaskFileImage image;
    std::vector<task::TaskFileProblem> problems;
    if (task::decodeTaskFileImage(data, size, image, problems)) {
        if (task::encodeTaskFileImage(image) != input) std::abort();
        task::TaskProgram program;
        task::decodeTaskProgram(image, program);
        if (problems.empty()) {
            if (!task::encodeTaskProgram(program, image, problems)) std::abort();
            if (task::encodeTaskFileImage(image) != input) std::abort();
        }
    }
    const bool valid = task::checkTaskFile(data, size).empty();

    const short loaded = task::sVirLoadImage(data, size, "fuzz.tsk");
    if ((loaded == task::kLoadOk) != valid) std::abort();
    if (loaded == task::kLoadOk) {
        std::uint8_t buffer[65536];
        for (short f = 0; f < task::tableCount(task::SLOT_FIELDS); ++f) {
            if (task::VsHighGet(f, buffer) == 0) task::VsHighPut(f, buffer);
            task::VectGetValue(f, 0, buffer);
            task::VectFindValue(f, buffer);
        }
        task::updSubScr();
    }
    task::sVirWipe();
    return 0;
}
