// The compiled SQL text of a task file: any bytes, translated in every dialect and scanned for a
// fetch's receiving fields, against a small field and file table. Nothing may be read or written
// outside the SQL text, the tables or the statement buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pm/os/beep.h"
#include "sql/sql_translate.h"
#include "task/task_tables.h"
#include "values/message_request.h"
#include "values/value_conversions.h"

namespace {

// Builds the tables once and points the task globals into its own vectors. The object must
// therefore outlive every translation, and no vector may grow after the pointers are taken.
struct Tables {
    std::vector<task::_FldStruct> fields;
    std::vector<task::_FilStruct> files;
    std::vector<unsigned char> pool;
    Tables() {
        const struct {
            char type, sub;
            std::uint16_t length, display, rep;
        } kFields[] = {{'X', '0', 10, 10, 0}, {'X', 'H', 5, 5, 0}, {'D', 'D', 4, 10, 0}, {'T', '0', 3, 8, 0},
                       {'T', '0', 3, 5, 0},   {'I', '0', 2, 6, 0}, {'F', '2', 8, 10, 0}, {'B', '0', 1, 4, 0},
                       {'X', '0', 4, 4, 3},   {'?', '0', 2, 2, 0}};
        for (const auto& k : kFields) {
            task::_FldStruct f;
            f.Format = {k.type, k.sub, k.display};
            // Taken before the pool grows, so fields lie end to end: the first three start at 0,
            // 10 and 15.
            f.lBufPtr = static_cast<std::int32_t>(pool.size());
            f.sLength = k.length;
            f.sRepFactor = k.rep;
            // A repeated field has four bytes in front of its elements: 3 elements of 4 bytes take
            // 4 + 3 * 4 = 16.
            pool.resize(pool.size() + (k.rep >= 2 ? 4 + k.rep * k.length : k.length), 'A');
            fields.push_back(f);
        }
        // Two 16-bit values, low byte first. Index 8 is the one row above with a repeat factor, so
        // it must follow that row if the list is reordered.
        pool[fields[8].lBufPtr] = 2;  // the vector: two elements, current 1
        pool[fields[8].lBufPtr + 1] = 0;
        pool[fields[8].lBufPtr + 2] = 1;
        pool[fields[8].lBufPtr + 3] = 0;
        for (int i = 0; i < 3; ++i) {
            task::_FilStruct f;
            std::memcpy(f.cFile, "TABLE", 5);
            std::memcpy(f.cDBaseName, "DBNAME  ", 8);
            files.push_back(f);
        }
        // One default entry ends each table and is left out of the counts below: 10 of 11 fields
        // and 3 of 4 files are counted.
        fields.emplace_back();
        files.emplace_back();
        task::Directory[task::SLOT_FIELDS].usTimes = static_cast<std::uint16_t>(fields.size() - 1);
        task::Directory[task::SLOT_FILES].usTimes = static_cast<std::uint16_t>(files.size() - 1);
        task::pFldStruct = fields.data();
        task::pFilStruct = files.data();
        task::pVarPool = pool.data();
        task::ulVarPoolSize = pool.size();
        // Empty handlers keep beeps and messages raised by odd input out of the run.
        pm::setBeepSink([](unsigned, unsigned) {});
        values::setMessageHandler([](const values::MessageRequest&) {});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Tables tables;
    static char buffer[sql::kSqlBufferSize];
    // A heap copy of just the input's size, so that a read past the text leaves the allocation.
    std::vector<char> text(data, data + size);
    task::pBinarySQLBuff = text.data();
    task::ulSQLBuffSize = text.size();
    // Translation starts at the front and in the middle: 101 bytes give offsets 0 and 50.
    for (std::size_t offset : {std::size_t{0}, size / 2}) {
        for (char server : {'\0', 'I', 'O', 'Q'}) {
            sql::SqlStatement st;
            sql::SQLTranslate(offset, st, buffer, server);
        }
        sql::FetchTargets targets;
        sql::SQLFetchTranslate(offset, targets);
    }
    // The text dies on return, so the globals must not keep pointing at it.
    task::pBinarySQLBuff = nullptr;
    task::ulSQLBuffSize = 0;
    return 0;
}
